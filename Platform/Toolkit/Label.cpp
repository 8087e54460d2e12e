#include "Toolkit/Label.h"

#include "Base/Format.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace tk {

Label::Label(const Rect& frame) : View(frame), m_font(Font::systemFontOfSize(17)) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void Label::setFont(base::Ref<Font> font) {
    m_font = std::move(font);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void Label::setNumberOfLines(int n) {
    if (n == m_lines) return;
    m_lines = n;
    invalidateIntrinsicContentSize();
}

void Label::setLineSpacing(float spacing) {
    if (spacing == m_lineSpacing) return;
    m_lineSpacing = spacing;
    setNeedsDisplay();
}

namespace {
Size measureLabelText(const std::string& text, const Font& font, float width, int lines, LineBreakMode mode,
                      float lineSpacing) {
    if (text.empty()) return Size{};
    gfx::TextStyle style;
    style.lineSpacing = lineSpacing;
    // Without a line limit the text wraps; truncation only shortens a last line.
    bool truncates = mode >= LineBreakByTruncatingHead;
    style.lineBreak = lines == 0 && truncates ? gfx::LineBreakMode::WordWrap : gfx::LineBreakMode(int(mode));
    style.numberOfLines = lines;
    Size s = gfx::measureText(text, font.drawingFont(), width, style);
    return Size(std::ceil(s.width), std::ceil(s.height));
}
}  // namespace

Rect Label::textRectForBounds_limitedToNumberOfLines(const Rect& bounds, int lines) const {
    Size s = measureLabelText(m_text, *m_font, bounds.width(), lines, m_lineBreak, m_lineSpacing);
    return Rect(bounds.origin, Size(std::min(s.width, bounds.width()), std::min(s.height, bounds.height())));
}

Size Label::sizeThatFits(const Size& size) const {
    return measureLabelText(m_text, *m_font, size.width, m_lines, m_lineBreak, m_lineSpacing);
}

Size Label::intrinsicContentSize() const {
    return measureLabelText(m_text, *m_font, 0, m_lines, m_lineBreak, m_lineSpacing);
}

View::BaselineOffsets Label::baselineOffsets() const {
    // The text stands centred in the bounds; its first line's baseline is an ascender below its top.
    const Size text = intrinsicContentSize();
    const float textHeight = std::max(text.height, m_font->lineHeight());
    const float lastLineTop = textHeight - m_font->lineHeight();
    return {0.5f, -textHeight / 2 + m_font->ascender(), -textHeight / 2 + lastLineTop + m_font->ascender()};
}

void Label::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context || m_text.empty()) return;
    const Rect b = bounds();
    base::Ref<Font> font = m_font;
    if (m_adjusts && m_lines == 1) {
        float actual = font->pointSize();
        font->sizeOfString_minFontSize_actualFontSize_forWidth(m_text, m_minimumFontSize, &actual, b.width());
        if (actual < font->pointSize()) font = font->fontWithSize(actual);
    }
    TextDrawing text;
    text.font = font.ptr();
    text.color = m_highlighted && m_highlightedColor ? m_highlightedColor.get() : m_textColor.get();
    text.alpha = m_enabled ? 1 : 0.45f;
    text.alignment = m_alignment;
    text.lineBreak = m_lineBreak;
    text.numberOfLines = m_lines;
    text.lineSpacing = m_lineSpacing;
    text.rightToLeftLayout = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft;
    if (m_shadowColor) {
        TextDrawing shadow = text;
        shadow.color = m_shadowColor.get();
        drawTextCentredVertically(
            *context, m_text,
            Rect(b.minX() + m_shadowOffset.width, b.minY() + m_shadowOffset.height, b.width(), b.height()), shadow);
    }
    drawTextCentredVertically(*context, m_text, b, text);
}

std::vector<std::string> Label::displayedTexts() const {
    if (m_text.empty()) return {};
    return {m_text};
}

std::string Label::debugState() const {
    std::string out = View::debugState();
    if (!m_text.empty()) out += base::format(" text='%@'", m_text);
    if (m_highlighted) out += " highlighted";
    return out;
}

}  // namespace tk
