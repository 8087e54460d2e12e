#include "Toolkit/Label.h"

#include "Base/Format.h"

#include <cmath>

namespace tk {

Label::Label(const Rect& frame) : View(frame), m_font(Font::systemFontOfSize(17)) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    setNeedsDisplay();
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
