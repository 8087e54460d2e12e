/*
 * Lays a hidden text field over a table row's label and swaps the two when the row is edited in
 * place. The caller sets the field's delegate and then calls beginEditing; prepareForReuse undoes
 * both.
 */
#include "KPUIContact/KRPickerItemCell.h"

#include "KRHostSwitches.h"

KRPickerItemCell::KRPickerItemCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)), m_textField(tk::TextField::create()) {
    m_textField->setHidden(true);
    m_textField->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_textField->setClearButtonMode(tk::TextFieldViewModeWhileEditing);
    if (KRUIIsGlimcall()) m_textField->inputTraits().keyboardAppearance = tk::KeyboardAppearanceDark;
    contentView()->addSubview(m_textField.ptr());
}

void KRPickerItemCell::beginEditing() {
    m_textField->setHidden(false);
    textLabel()->setHidden(true);
    m_textField->becomeFirstResponder();
}

// Text left in the field keeps it showing over the hidden label; focus is given up either way.
void KRPickerItemCell::endEditing() {
    if (m_textField->text().empty()) {
        textLabel()->setHidden(false);
        m_textField->setHidden(true);
    }
    if (m_textField->isFirstResponder()) m_textField->resignFirstResponder();
}

void KRPickerItemCell::layoutSubviews() {
    // The base class goes first because it places the label whose frame the field copies.
    tk::TableViewCell::layoutSubviews();
    m_textField->setFrame(textLabel()->frame());
}

void KRPickerItemCell::prepareForReuse() {
    tk::TableViewCell::prepareForReuse();
    // Focus is given up while the delegate is still attached, so it can hear that editing ended.
    if (m_textField->isFirstResponder()) m_textField->resignFirstResponder();
    m_textField->setDelegate(nullptr);
    m_textField->setText("");
    m_textField->setHidden(true);
    textLabel()->setHidden(false);
}
