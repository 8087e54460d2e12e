#pragma once
// Text layout shared by Font.cpp and the drawing context. Not for use above
// this layer.

#include "Drawing/Font.h"

#include <cairo.h>

namespace gfx::detail {

// Draws the text with the context's current source and operator, its top
// left at `origin` (user space), laid out `width` wide (0: no limit).
void showText(cairo_t* cr, const std::string& text, const Font& font, Point origin, float width, const TextStyle& style);
// The same for runs of their own fonts and colours, laid out as one paragraph.
void showTextRuns(cairo_t* cr, const std::vector<TextRun>& runs, Point origin, float width, const TextStyle& style);

}  // namespace gfx::detail
