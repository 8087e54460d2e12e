/*
 * Turns toolkit text settings into drawing-layer fonts, colours and styles, and draws with them.
 * The centring functions measure with the same style and width they draw with, so the measured
 * height matches the lines drawn.
 */
#include "Toolkit/TextDrawing.h"

#include <algorithm>

namespace tk {

gfx::Color drawingColorOf(const Color& color) {
    return gfx::Color(color.red(), color.green(), color.blue(), color.alpha());
}

gfx::TextStyle TextDrawing::style() const {
    gfx::TextStyle s;
    switch (alignment) {
    case TextAlignmentLeft: s.alignment = gfx::TextAlignment::Left; break;
    case TextAlignmentCenter: s.alignment = gfx::TextAlignment::Center; break;
    case TextAlignmentRight: s.alignment = gfx::TextAlignment::Right; break;
    case TextAlignmentNatural:
        // A right-to-left layout turns natural alignment into right; otherwise the drawing layer
        // decides.
        s.alignment = rightToLeftLayout ? gfx::TextAlignment::Right : gfx::TextAlignment::Natural;
        break;
    }
    // Without a line limit the text wraps; truncation only shortens a last line.
    const bool truncates = lineBreak >= LineBreakByTruncatingHead;
    s.lineBreak = numberOfLines == 0 && truncates ? gfx::LineBreakMode::WordWrap : gfx::LineBreakMode(int(lineBreak));
    s.numberOfLines = numberOfLines;
    s.lineSpacing = lineSpacing;
    return s;
}

gfx::Font TextDrawing::drawingFont() const { return font ? font->drawingFont() : gfx::Font::system(17); }

gfx::Color TextDrawing::drawingColor() const {
    gfx::Color c = color ? drawingColorOf(*color) : gfx::Color::black();
    // The two alphas multiply: a half-transparent colour drawn at alpha 0.5 ends at 0.25.
    return c.withAlpha(c.alpha * alpha);
}

void drawText(gfx::BitmapContext& context, const std::string& text, const Rect& rect, const TextDrawing& drawing) {
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    context.drawTextInRect(text, rect, drawing.drawingFont(), drawing.drawingColor(), drawing.style());
}

void drawTextCentredVertically(gfx::BitmapContext& context, const std::string& text, const Rect& rect,
                               const TextDrawing& drawing) {
    if (text.empty()) return;
    const gfx::Size size = gfx::measureText(text, drawing.drawingFont(), rect.width(), drawing.style());
    // Text 20 high in a 44 high rect starts 12 down. Text taller than the rect is held to its
    // height and starts at the top.
    const float height = std::min(size.height, rect.height());
    drawText(context, text, Rect(rect.minX(), rect.minY() + (rect.height() - height) / 2, rect.width(), height), drawing);
}

// Only the style is taken from the drawing settings; its font, colour and alpha are not applied to
// the runs.
void drawTextRunsCentredVertically(gfx::BitmapContext& context, const std::vector<gfx::TextRun>& runs, const Rect& rect,
                                   const TextDrawing& drawing) {
    if (runs.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    const gfx::TextStyle style = drawing.style();
    const gfx::Size size = gfx::measureTextRuns(runs, rect.width(), style);
    const float height = std::min(size.height, rect.height());
    context.drawTextRunsInRect(runs, Rect(rect.minX(), rect.minY() + (rect.height() - height) / 2, rect.width(), height),
                               style);
}

}  // namespace tk
