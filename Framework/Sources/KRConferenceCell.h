#pragma once
// The legacy card's action cell of a video call: with an icon, its text and
// the icon form one centred row, text first, 5 points apart.

#include "Toolkit/TableViewCell.h"

class KRConferenceCell : public tk::TableViewCell {
public:
    static base::Ref<KRConferenceCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                     std::string reuseIdentifier) {
        return base::adoptRef(new KRConferenceCell(style, std::move(reuseIdentifier)));
    }

    void layoutSubviews() override;

protected:
    KRConferenceCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}
};
