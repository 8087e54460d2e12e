#pragma once
// A one-field row of the postal-address editor: a cell of the editable-text
// style (1000) whose text field fills the content view, inset 12 points on
// both sides. Registered for the card's pools as "KRTextFieldCell", the reuse
// identifier the editor asks for.

#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

inline constexpr const char* kKRTextFieldCellReuseIdentifier = "KRTextFieldCell";

class KRTextFieldCell : public tk::TableViewCell {
public:
    // Always of the editable-text style, whatever style is asked for.
    static base::Ref<KRTextFieldCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                    std::string reuseIdentifier);

    tk::TextField* editableTextField() const { return m_editableTextField.ptr(); }
    float textFieldOffset() const { return m_textFieldOffset; }
    void setTextFieldOffset(float offset);

    void layoutSubviews() override;

protected:
    explicit KRTextFieldCell(std::string reuseIdentifier);

private:
    base::Ref<tk::TextField> m_editableTextField;
    float m_textFieldOffset = 12;
};
