#pragma once
// Fonts and text measurement. Text is shaped and drawn with real glyphs of a
// single family, loaded from its font files by path (the DejaVu Sans files of
// Debian's fonts-dejavu-core), with hinting off, so that sizes are the same on
// every machine and at every scale. Main thread only.

#include "Drawing/Geometry.h"

#include <string>

namespace gfx {

struct Font {
    float pointSize = 12;
    bool bold = false;

    static Font system(float size) { return {size, false}; }
    static Font boldSystem(float size) { return {size, true}; }
    friend bool operator==(const Font&, const Font&) = default;
};

// In points. `descender` is negative (below the baseline), as the toolkit
// reports it; lineHeight = ascender - descender + leading.
struct FontMetrics {
    float ascender = 0;
    float descender = 0;
    float capHeight = 0;
    float xHeight = 0;
    float leading = 0;
    float lineHeight = 0;
};

enum class TextAlignment { Left, Center, Right };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    int numberOfLines = 0;  // 0: as many as the text needs
    float lineSpacing = 0;  // extra points between lines
};

FontMetrics fontMetrics(const Font& font);

// The size of the text on one line (line feeds still break).
Size measureText(const std::string& text, const Font& font);
// The size of the text laid out at most `width` wide (0: no limit) with the
// style's wrapping, truncation and line limit.
Size measureText(const std::string& text, const Font& font, float width, const TextStyle& style);

// The font file used for regular or bold text.
std::string fontFilePath(bool bold);

}  // namespace gfx
