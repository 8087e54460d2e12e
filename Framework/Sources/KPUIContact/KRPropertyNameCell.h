#pragma once
// A row of the card header's name table: one text field for one name item
// (given name, family name, company, ...). What is typed goes straight to the
// item; the header hears of it through the item's delegate and fills the
// phonetic rows.

#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/TextField.h"

class KRPropertyNameCell final : public KRContactCell {
public:
    static base::Ref<KRPropertyNameCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                       std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyNameCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyNameCell() override;

    tk::TextField* textField() const { return m_textField.ptr(); }
    tk::Responder* firstResponderItem() const { return m_textField.ptr(); }
    // The row's name item: the cell's card group item.
    KRPropertyGroupItem* propertyItem() const { return dynamic_cast<KRPropertyGroupItem*>(cardGroupItem()); }
    void setPropertyItem(base::RefPtr<KRPropertyGroupItem> item) { setCardGroupItem(std::move(item)); }
    // Another item: its value, its placeholder and its keyboard settings.
    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;

    void textFieldChanged();
    void updateConstraints() override;
    void layoutSubviews() override;
    // Also the text field's and the content view's.
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;

    static bool requiresConstraintBasedLayout() { return true; }

private:
    KRPropertyNameCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    base::Ref<tk::TextField> m_textField;
    base::ObserverToken m_textChangeObserver;
};
