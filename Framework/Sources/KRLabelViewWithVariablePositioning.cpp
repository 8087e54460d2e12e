/*
 * Keeps one label inside a padded view. A setter given the value already in force does nothing;
 * otherwise it stores the value and asks for a new layout, in which layoutSubviews places the
 * label. The label's height comes from sizeToFit in the font and text setters, and sizeThatFits
 * and layoutSubviews both read it back from the label's frame.
 */
#include "KRLabelViewWithVariablePositioning.h"

#include "Toolkit/Font.h"

#include <algorithm>

KRLabelViewWithVariablePositioning::KRLabelViewWithVariablePositioning(const tk::Rect& frame)
    : tk::View(frame), m_label(tk::Label::create()) {
    setBackgroundColor(tk::Color::clearColor());
    m_label->setBackgroundColor(tk::Color::clearColor());
    addSubview(m_label.ptr());
}

void KRLabelViewWithVariablePositioning::setLabelFont(base::Ref<tk::Font> font) {
    if (font->isEqual(m_label->font())) return;
    m_label->setFont(std::move(font));
    m_label->sizeToFit();
    setNeedsLayout();
}

void KRLabelViewWithVariablePositioning::setLabelText(std::string text) {
    if (text == m_label->text()) return;
    m_label->setText(std::move(text));
    m_label->sizeToFit();
    setNeedsLayout();
}

void KRLabelViewWithVariablePositioning::setPadding(float& slot, float padding) {
    if (slot == padding) return;
    slot = padding;
    setNeedsLayout();
}

void KRLabelViewWithVariablePositioning::setTopPadding(float padding) { setPadding(m_topPadding, padding); }
void KRLabelViewWithVariablePositioning::setBottomPadding(float padding) { setPadding(m_bottomPadding, padding); }
void KRLabelViewWithVariablePositioning::setHorizontalPadding(float padding) { setPadding(m_horizontalPadding, padding); }

tk::Size KRLabelViewWithVariablePositioning::sizeThatFits(const tk::Size& size) const {
    // A label 20 high with paddings of 10 and 5 gives 35.
    return tk::Size(size.width, m_label->frame().size.height + m_topPadding + m_bottomPadding);
}

void KRLabelViewWithVariablePositioning::layoutSubviews() {
    // Padding wider than the view gives 0, not a negative width: 20 wide with 15 on each side is
    // 20 - 30, raised to 0.
    const float width = std::max(0.0f, bounds().size.width - 2 * m_horizontalPadding);
    m_label->setFrame(tk::makeRect(m_horizontalPadding, m_topPadding, width, m_label->frame().size.height));
}
