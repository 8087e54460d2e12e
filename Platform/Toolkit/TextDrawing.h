#pragma once
// Text as the toolkit's views draw it, through the drawing layer: a font, a
// colour, an alignment, a line-break mode and a line limit. Natural alignment
// follows the view's layout direction, and within it the text's own
// direction; pango lays the text out by the bidirectional rules.

#include "Drawing/BitmapContext.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

#include <string>
#include <vector>

namespace tk {

struct TextDrawing {
    const Font* font = nullptr;    // the system font of 17 points when none
    const Color* color = nullptr;  // black when none
    float alpha = 1;
    TextAlignment alignment = TextAlignmentNatural;
    LineBreakMode lineBreak = LineBreakByTruncatingTail;
    int numberOfLines = 1;  // 0: as many as the text needs
    float lineSpacing = 0;
    bool rightToLeftLayout = false;  // the view's layout direction

    gfx::TextStyle style() const;
    gfx::Font drawingFont() const;
    gfx::Color drawingColor() const;
};

gfx::Color drawingColorOf(const Color& color);

// The text from the top of the rectangle, laid out in its width.
void drawText(gfx::BitmapContext& context, const std::string& text, const Rect& rect, const TextDrawing& drawing);
// The text centred vertically in the rectangle.
void drawTextCentredVertically(gfx::BitmapContext& context, const std::string& text, const Rect& rect,
                               const TextDrawing& drawing);
// Runs of their own fonts and colours, laid out as one paragraph with the
// drawing's alignment, line breaks and lines, centred vertically in the rectangle.
void drawTextRunsCentredVertically(gfx::BitmapContext& context, const std::vector<gfx::TextRun>& runs, const Rect& rect,
                                   const TextDrawing& drawing);

}  // namespace tk
