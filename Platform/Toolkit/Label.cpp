/*
 * Measures and draws text that is either plain or made of runs. m_text holds the full string in
 * both cases, and a non-empty m_runs switches measuring and drawing to the run versions. The size
 * methods share one measuring routine, which passes the same line break, line count and spacing
 * settings as drawing does. Drawing picks the font and colours first, then paints the shadow, then
 * the text over it.
 */
#include "Toolkit/Label.h"

#include "Base/Format.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace tk {

Label::Label(const Rect& frame) : View(frame), m_font(Font::systemFontOfSize(17)) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    // Equal text may be skipped only when it is already plain; otherwise the runs must still be
    // dropped.
    if (text == m_text && m_runs.empty()) return;
    m_runs.clear();
    m_text = std::move(text);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void Label::setAttributedText(std::vector<AttributedTextRun> runs) {
    std::string text;
    for (const AttributedTextRun& run : runs) text += run.text;
    // Goes first because setText clears m_runs; storing the runs before this call would lose them.
    setText(std::move(text));
    m_runs = std::move(runs);
    // Repeated here because setText returns early when a plain label already holds the same
    // string, though the runs may change its look and size.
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

// The runs in the drawing layer's terms: each in its own font and colour, else
// in the label's; `color`, when given, stands for every run's colour.
std::vector<gfx::TextRun> drawingRuns(const std::vector<AttributedTextRun>& runs, const Font& font,
                                      const Color* labelColor, const Color* color, float alpha) {
    std::vector<gfx::TextRun> out;
    out.reserve(runs.size());
    for (const AttributedTextRun& run : runs) {
        // A given override wins, then the run's own colour, then the label's; with none of them
        // the text is black.
        const Color* c = color ? color : run.color ? run.color.get() : labelColor;
        gfx::Color drawn = c ? drawingColorOf(*c) : gfx::Color::black();
        // Alphas multiply: a colour at 0.5 in a disabled label (0.45) draws at 0.225.
        out.push_back(
            gfx::TextRun{run.text, (run.font ? *run.font : font).drawingFont(), drawn.withAlpha(drawn.alpha * alpha)});
    }
    return out;
}

}  // namespace

Size Label::measure(float width, int lines) const {
    if (m_text.empty()) return Size{};
    TextDrawing measured;
    measured.lineBreak = m_lineBreak;
    measured.numberOfLines = lines;
    measured.lineSpacing = m_lineSpacing;
    const gfx::TextStyle style = measured.style();
    // The runs get no colours and full alpha, since only their texts and fonts matter for
    // measuring.
    const Size s = m_runs.empty() ? gfx::measureText(m_text, m_font->drawingFont(), width, style)
                                  : gfx::measureTextRuns(drawingRuns(m_runs, *m_font, nullptr, nullptr, 1), width, style);
    // Rounded up so that a frame of this size still holds the text: 40.2 becomes 41.
    return Size(std::ceil(s.width), std::ceil(s.height));
}

Rect Label::textRectForBounds_limitedToNumberOfLines(const Rect& bounds, int lines) const {
    Size s = measure(bounds.width(), lines);
    return Rect(bounds.origin, Size(std::min(s.width, bounds.width()), std::min(s.height, bounds.height())));
}

Size Label::sizeThatFits(const Size& size) const { return measure(size.width, m_lines); }

Size Label::intrinsicContentSize() const { return measure(0, m_lines); }

View::BaselineOffsets Label::baselineOffsets() const {
    // The text stands centred in the bounds; its first line's baseline is an ascender below its top.
    const Size text = intrinsicContentSize();
    // Empty text measures zero high, so at least one line height is used and the baselines stay
    // meaningful.
    const float textHeight = std::max(text.height, m_font->lineHeight());
    const float lastLineTop = textHeight - m_font->lineHeight();
    // Offsets count from the text's vertical middle. With line height 20, ascender 15 and text 40
    // high, the first baseline is -20 + 15 = -5 and the last is -20 + 20 + 15 = 15.
    return {0.5f, -textHeight / 2 + m_font->ascender(), -textHeight / 2 + lastLineTop + m_font->ascender()};
}

void Label::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context || m_text.empty()) return;
    const Rect b = bounds();
    base::Ref<Font> font = m_font;
    if (m_adjusts && m_lines == 1) {
        float actual = font->pointSize();
        // Called for the size it writes to `actual`; the returned size isn't needed.
        font->sizeOfString_minFontSize_actualFontSize_forWidth(m_text, m_minimumFontSize, &actual, b.width());
        // Replaces only the local font, so m_font keeps its full size for the next draw. Runs with
        // their own font don't shrink.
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
    // The default offset of (0, -1) puts the shadow one point above the text.
    const Rect shadowRect(b.minX() + m_shadowOffset.width, b.minY() + m_shadowOffset.height, b.width(), b.height());
    if (!m_runs.empty()) {
        // When set, this replaces the colour of each run; null lets the runs keep theirs.
        const Color* highlighted = m_highlighted ? m_highlightedColor.get() : nullptr;
        // Drawn before the text so that the text covers it; the shadow colour stands for all run
        // colours.
        if (m_shadowColor)
            drawTextRunsCentredVertically(*context,
                                          drawingRuns(m_runs, *font, m_textColor.get(), m_shadowColor.get(), text.alpha),
                                          shadowRect, text);
        drawTextRunsCentredVertically(*context, drawingRuns(m_runs, *font, m_textColor.get(), highlighted, text.alpha), b,
                                      text);
        return;
    }
    if (m_shadowColor) {
        // A copy, so the shadow differs from the text in colour and rectangle alone.
        TextDrawing shadow = text;
        shadow.color = m_shadowColor.get();
        drawTextCentredVertically(*context, m_text, shadowRect, shadow);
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
