#pragma once
// Labels: one or more lines of text in one font, or attributed text: runs
// of their own fonts and colours laid out as one paragraph.

#include "Base/Value.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/View.h"

#include <vector>

namespace tk {

enum TextAlignment : int {
    TextAlignmentLeft = 0,
    TextAlignmentCenter = 1,
    TextAlignmentRight = 2,
    TextAlignmentNatural = 4
};
enum LineBreakMode : int {
    LineBreakByWordWrapping = 0,
    LineBreakByCharWrapping = 1,
    LineBreakByClipping = 2,
    LineBreakByTruncatingHead = 3,
    LineBreakByTruncatingTail = 4,
    LineBreakByTruncatingMiddle = 5,
};

// A stretch of a label's attributed text; without a font or a colour it
// takes the label's.
struct AttributedTextRun {
    std::string text;
    base::RefPtr<Font> font;
    base::RefPtr<Color> color;
};

class Label : public View {
public:
    static base::Ref<Label> create() { return base::adoptRef(new Label(Rect{})); }
    static base::Ref<Label> initWithFrame(const Rect& frame) { return base::adoptRef(new Label(frame)); }

    const std::string& text() const { return m_text; }
    // Plain text: lets go of any attributed text.
    virtual void setText(std::string text);
    // The runs, or none when the text is plain.
    const std::vector<AttributedTextRun>& attributedText() const { return m_runs; }
    // The text becomes the runs' texts one after another.
    void setAttributedText(std::vector<AttributedTextRun> runs);
    Font* font() const { return m_font.ptr(); }
    void setFont(base::Ref<Font> font);
    Color* textColor() const { return m_textColor.get(); }
    void setTextColor(base::RefPtr<Color> c) { m_textColor = std::move(c); }
    Color* highlightedTextColor() const { return m_highlightedColor.get(); }
    void setHighlightedTextColor(base::RefPtr<Color> c) { m_highlightedColor = std::move(c); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h) { m_highlighted = h; }
    Color* shadowColor() const { return m_shadowColor.get(); }
    void setShadowColor(base::RefPtr<Color> c) { m_shadowColor = std::move(c); }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size s) { m_shadowOffset = s; }
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreakMode m) { m_lineBreak = m; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a) { m_alignment = a; }
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool v) { m_adjusts = v; }
    float minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(float s) { m_minimumFontSize = s; }
    // The engraved look a style provider asks for (none: plain text). Kept; the text draws as it is.
    const base::Value& letterpressStyle() const { return m_letterpressStyle; }
    void setLetterpressStyle(base::Value style) { m_letterpressStyle = std::move(style); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e; }
    // Extra points between the lines of the text (measured and drawn).
    float lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(float spacing);

    // Where the text goes in `bounds` with at most `lines` lines (0: any):
    // the bounds' origin and the laid-out text's size, limited to the bounds.
    virtual Rect textRectForBounds_limitedToNumberOfLines(const Rect& bounds, int lines) const;
    // The text's size at the width of `size` (0: no limit) with this label's lines and line breaks.
    Size sizeThatFits(const Size& size) const override;
    Size intrinsicContentSize() const override;
    BaselineOffsets baselineOffsets() const override;
    // The text centred vertically in the bounds, in its font, colour, alignment and line breaks.
    void drawRect(const Rect& rect) override;

    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;

protected:
    explicit Label(const Rect& frame);

private:
    Size measure(float width, int lines) const;
    std::string m_text;
    std::vector<AttributedTextRun> m_runs;
    base::Ref<Font> m_font;
    base::RefPtr<Color> m_textColor, m_highlightedColor, m_shadowColor;
    bool m_highlighted = false, m_adjusts = false, m_enabled = true;
    Size m_shadowOffset{0, -1};
    int m_lines = 1;
    LineBreakMode m_lineBreak = LineBreakByTruncatingTail;
    TextAlignment m_alignment = TextAlignmentNatural;
    float m_minimumFontSize = 0;
    float m_lineSpacing = 0;
    base::Value m_letterpressStyle;
};

}  // namespace tk
