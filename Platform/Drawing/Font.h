#pragma once
// Fonts and text measurement. Text is shaped and drawn with real glyphs of a
// single family, loaded from its font files by path (the DejaVu Sans files of
// Debian's fonts-dejavu-core), with hinting off, so that sizes are the same on
// every machine and at every scale; emoji come from the colour emoji font of
// Debian's fonts-noto-color-emoji when it is installed. Main thread only.

#include "Drawing/Geometry.h"

#include "Drawing/Color.h"

#include <string>
#include <vector>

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

// Natural aligns a paragraph by its own direction: left, or right for text
// that reads right to left. Text always runs by the bidirectional rules.
enum class TextAlignment { Left, Center, Right, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    int numberOfLines = 0;  // 0: as many as the text needs
    float lineSpacing = 0;  // extra points between lines
};

// A piece of text with its own font and colour, laid out with its neighbours
// as one paragraph (so that a name of right-to-left pieces reads right to left).
struct TextRun {
    std::string text;
    Font font;
    Color color = Color::black();
};

FontMetrics fontMetrics(const Font& font);

// The size of the text on one line (line feeds still break).
Size measureText(const std::string& text, const Font& font);
// The size of the text laid out at most `width` wide (0: no limit) with the
// style's wrapping, truncation and line limit.
Size measureText(const std::string& text, const Font& font, float width, const TextStyle& style);

// The top left of the caret before byte `index` of the text laid out as
// measureText lays it out (the end of the text when past it).
Point caretPosition(const std::string& text, const Font& font, float width, const TextStyle& style, size_t index);

// The size of the runs laid out as one paragraph.
Size measureTextRuns(const std::vector<TextRun>& runs, float width, const TextStyle& style);

// The font file used for regular or bold text.
std::string fontFilePath(bool bold);

}  // namespace gfx
