/*
 * Switches one inner label between the real text and the placeholder. A changed text or
 * placeholder goes through applyText, which decides by whether the real text is empty and then
 * sets the label's text and colour. Only a switch between the two asks for a new layout, because
 * only the placeholder is shifted.
 */
#include "KRUILabelWithPlaceholder.h"

namespace {
// The placeholder's colour: a light grey.
base::Ref<tk::Color> placeholderColor() { return tk::Color::colorWithWhite_alpha(0.7f, 1); }
}  // namespace

KRUILabelWithPlaceholder::KRUILabelWithPlaceholder(const tk::Rect& frame)
    : tk::View(frame), m_label(tk::Label::initWithFrame(tk::Rect(tk::Point{}, frame.size))) {
    m_label->setNumberOfLines(1);
    m_label->setBackgroundColor(tk::Color::clearColor());
    addSubview(m_label.ptr());
    // The inner label's defaults become the starting colour and text, so real text looks like an
    // ordinary label's until a colour is set.
    m_textColor = m_label->textColor();
    m_text = m_label->text();
    applyText();
}

void KRUILabelWithPlaceholder::setText(const std::string& text) {
    if (text != m_text) m_text = text;
    applyText();
}

void KRUILabelWithPlaceholder::setPlaceholder(const std::string& placeholder) {
    if (placeholder == m_placeholder) return;
    m_placeholder = placeholder;
    applyText();
}

void KRUILabelWithPlaceholder::setTextColor(base::RefPtr<tk::Color> color) {
    m_textColor = std::move(color);
    if (!m_placeholderActive) m_label->setTextColor(m_textColor);
}

void KRUILabelWithPlaceholder::applyText() {
    bool active = m_text.empty();
    m_label->setText(active ? m_placeholder : m_text);
    m_label->setTextColor(active ? base::RefPtr<tk::Color>(placeholderColor()) : m_textColor);
    if (active != m_placeholderActive) {
        m_placeholderActive = active;
        setNeedsLayout();
    }
}

void KRUILabelWithPlaceholder::layoutSubviews() {
    tk::Rect frame = bounds();
    if (m_placeholderActive) frame = tk::rectOffset(frame, labelLeftEdgeInset(), 0);
    m_label->setFrame(frame);
}

void KRUILabelWithPlaceholder::sizeToFit() {
    // The label is measured with whichever text it shows, so the placeholder's size counts while
    // the real text is empty.
    m_label->sizeToFit();
    setFrame(tk::Rect(frame().origin, m_label->frame().size));
}

tk::Size KRUILabelWithPlaceholder::sizeThatFits(const tk::Size& size) const { return m_label->sizeThatFits(size); }
