#pragma once
// A one-line label that shows a light placeholder while its real text is
// empty. The inner label has a clear background and fills the view; while the
// placeholder shows it is moved right by labelLeftEdgeInset.

#include "Toolkit/Label.h"

#include <string>

class KRUILabelWithPlaceholder : public tk::View {
public:
    static base::Ref<KRUILabelWithPlaceholder> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRUILabelWithPlaceholder(frame));
    }

    // The real text; empty shows the placeholder.
    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    // The colour of the real text (the placeholder has its own).
    tk::Color* textColor() const { return m_textColor.get(); }
    void setTextColor(base::RefPtr<tk::Color> color);
    bool isPlaceholderActive() const { return m_placeholderActive; }

    // Passed to the inner label as they are.
    tk::Color* highlightedTextColor() const { return m_label->highlightedTextColor(); }
    void setHighlightedTextColor(base::RefPtr<tk::Color> color) { m_label->setHighlightedTextColor(std::move(color)); }
    tk::Color* shadowColor() const { return m_label->shadowColor(); }
    void setShadowColor(base::RefPtr<tk::Color> color) { m_label->setShadowColor(std::move(color)); }
    tk::Size shadowOffset() const { return m_label->shadowOffset(); }
    void setShadowOffset(tk::Size offset) { m_label->setShadowOffset(offset); }
    tk::Font* font() const { return m_label->font(); }
    void setFont(base::Ref<tk::Font> font) { m_label->setFont(std::move(font)); }

    tk::Label* label() const { return m_label.ptr(); }
    float labelLeftEdgeInset() const { return 2.0f; }

    // The view takes the inner label's fitting size, keeping its origin.
    void sizeToFit();
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

protected:
    explicit KRUILabelWithPlaceholder(const tk::Rect& frame);

private:
    // Shows the real text or the placeholder, whichever is due.
    void applyText();

    base::Ref<tk::Label> m_label;
    std::string m_text, m_placeholder;
    base::RefPtr<tk::Color> m_textColor;
    bool m_placeholderActive = false;
};
