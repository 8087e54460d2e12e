#pragma once
// The optional banner row on top of the contact list: a title and a value,
// the value in bold and always laid out left to right.

#include "Toolkit/TableViewCell.h"

#include <string>

class KRBannerView : public tk::TableViewCell {
public:
    static base::Ref<KRBannerView> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                 std::string reuseIdentifier);
    static float defaultHeight() { return 43.0f; }

    const std::string& title() const { return m_title; }
    const std::string& value() const { return m_value; }
    void setTitle(std::string title) { m_title = std::move(title); }
    void setValue(std::string value) { m_value = std::move(value); }
    void setTitle_value(std::string title, std::string value);
    // The label's attributed text: the title and a space in the body font,
    // then the value in its bold variant. Empty until both are set.
    const std::vector<tk::AttributedTextRun>& attributedText() { return textLabel()->attributedText(); }

    void _updateLabel();

protected:
    KRBannerView(tk::TableViewCellStyle style, std::string reuseIdentifier);

private:
    std::string m_title;
    std::string m_value;
};
