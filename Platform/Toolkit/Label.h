#pragma once
// Labels and buttons.

#include "Toolkit/Control.h"
#include "Toolkit/Font.h"
#include "Toolkit/ImageView.h"

#include <map>

namespace tk {

enum TextAlignment : int { TextAlignmentLeft = 0, TextAlignmentCenter = 1, TextAlignmentRight = 2, TextAlignmentNatural = 4 };
enum LineBreakMode : int {
    LineBreakByWordWrapping = 0,
    LineBreakByCharWrapping = 1,
    LineBreakByClipping = 2,
    LineBreakByTruncatingHead = 3,
    LineBreakByTruncatingTail = 4,
    LineBreakByTruncatingMiddle = 5,
};

class Label : public View {
public:
    static base::Ref<Label> create() { return base::adoptRef(new Label(Rect{})); }
    static base::Ref<Label> initWithFrame(const Rect& frame) { return base::adoptRef(new Label(frame)); }

    const std::string& text() const { return m_text; }
    virtual void setText(std::string text);
    Font* font() const { return m_font.ptr(); }
    void setFont(base::Ref<Font> font) { m_font = std::move(font); setNeedsDisplay(); }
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
    void setNumberOfLines(int n) { m_lines = n; }
    LineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreakMode m) { m_lineBreak = m; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a) { m_alignment = a; }
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool v) { m_adjusts = v; }
    float minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(float s) { m_minimumFontSize = s; }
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

    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;

protected:
    explicit Label(const Rect& frame);

private:
    std::string m_text;
    base::Ref<Font> m_font;
    base::RefPtr<Color> m_textColor, m_highlightedColor, m_shadowColor;
    bool m_highlighted = false, m_adjusts = false, m_enabled = true;
    Size m_shadowOffset{0, -1};
    int m_lines = 1;
    LineBreakMode m_lineBreak = LineBreakByTruncatingTail;
    TextAlignment m_alignment = TextAlignmentNatural;
    float m_minimumFontSize = 0;
    float m_lineSpacing = 0;
};

// Button types: 0 custom, 1 system; other raw numbers are kept as given.
using ButtonType = int;
enum : int { ButtonTypeCustom = 0, ButtonTypeSystem = 1 };

class Button : public Control {
public:
    static base::Ref<Button> buttonWithType(ButtonType type);

    ButtonType buttonType() const { return m_type; }
    // Per-state values fall back to the normal state's.
    std::string titleForState(unsigned state) const;
    void setTitle_forState(std::string title, unsigned state);
    base::RefPtr<Color> titleColorForState(unsigned state) const;
    void setTitleColor_forState(base::RefPtr<Color> color, unsigned state);
    base::RefPtr<Color> titleShadowColorForState(unsigned state) const;
    void setTitleShadowColor_forState(base::RefPtr<Color> color, unsigned state);
    std::string currentTitle() const { return titleForState(state()); }
    Label* titleLabel() const { return m_titleLabel.ptr(); }
    // Images per state, falling back like the titles; background images are usually stretchable.
    base::RefPtr<Image> imageForState(unsigned state) const;
    void setImage_forState(base::RefPtr<Image> image, unsigned state);
    base::RefPtr<Image> backgroundImageForState(unsigned state) const;
    void setBackgroundImage_forState(base::RefPtr<Image> image, unsigned state);
    base::RefPtr<Image> currentImage() const { return imageForState(state()); }
    base::RefPtr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    // Shows the current image.
    ImageView* imageView() const { return m_imageView.ptr(); }
    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(EdgeInsets i) { m_contentInsets = i; }
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(EdgeInsets i) { m_titleInsets = i; }
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(EdgeInsets i) { m_imageInsets = i; }
    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }

    void setEnabled(bool e) override;
    void setHighlighted(bool h) override;
    void setSelected(bool s) override;
    std::vector<std::string> displayedTexts() const override;

protected:
    explicit Button(ButtonType type);

private:
    void updateTitleLabel();
    ButtonType m_type;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, base::RefPtr<Color>> m_titleColors, m_shadowColors;
    std::map<unsigned, base::RefPtr<Image>> m_images, m_backgroundImages;
    base::Ref<Label> m_titleLabel;
    base::Ref<ImageView> m_imageView;
    EdgeInsets m_contentInsets, m_titleInsets, m_imageInsets;
};

}  // namespace tk
