#pragma once
// A row of a card picker: a text label, and a text field over it that shows
// only while the row is edited inline (the add row of custom items).

#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

class KRPickerItemCell : public tk::TableViewCell {
public:
    static base::Ref<KRPickerItemCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                     std::string reuseIdentifier) {
        return base::adoptRef(new KRPickerItemCell(style, std::move(reuseIdentifier)));
    }

    tk::TextField* textField() const { return m_textField.ptr(); }
    // Shows the field in place of the label and makes it first responder.
    void beginEditing();
    // An empty field gives its place back to the label; the field resigns.
    void endEditing();

    // The field takes the text label's frame.
    void layoutSubviews() override;
    // A reused row starts as a plain label again, its field empty and unattached.
    void prepareForReuse() override;

protected:
    KRPickerItemCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

private:
    base::Ref<tk::TextField> m_textField;
};
