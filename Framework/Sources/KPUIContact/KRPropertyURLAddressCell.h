/*
 * Adds one behaviour to the plain property row, the keyboard chosen in setEditing_animated; the
 * protected constructor leaves creation to the static factory or a subclass.
 */
#pragma once
// A web-address row: edited with the URL keyboard.

#include "KPUIContact/KRPropertySimpleCell.h"

class KRPropertyURLAddressCell : public KRPropertySimpleCell {
public:
    static base::Ref<KRPropertyURLAddressCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                             std::string reuseIdentifier) {
        // The returned Ref takes over the new object's initial reference.
        return base::adoptRef(new KRPropertyURLAddressCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyURLAddressCell() override;

    void setEditing_animated(bool editing, bool animated) override;

protected:
    KRPropertyURLAddressCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {}
};
