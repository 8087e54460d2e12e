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

Size Label::intrinsicContentSize() const { return measureLabelText(m_text, *m_font, 0, m_lines, m_lineBreak, m_lineSpacing); }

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

Button::Button(ButtonType type)
    : Control(Rect{}), m_type(type), m_titleLabel(Label::create()), m_imageView(ImageView::create()) {
    addSubview(m_imageView.ptr());
    addSubview(m_titleLabel.ptr());
}

base::Ref<Button> Button::buttonWithType(ButtonType type) { return base::adoptRef(new Button(type)); }

namespace {
template <typename Map> auto lookUpState(const Map& map, unsigned state) -> typename Map::mapped_type {
    if (auto it = map.find(state); it != map.end()) return it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if (state & ControlStateSelected)
        if (auto it = map.find(ControlStateSelected); it != map.end()) return it->second;
    if (auto it = map.find(ControlStateNormal); it != map.end()) return it->second;
    return {};
}
}  // namespace

std::string Button::titleForState(unsigned state) const { return lookUpState(m_titles, state); }

void Button::setTitle_forState(std::string title, unsigned state) {
    m_titles[state] = std::move(title);
    updateTitleLabel();
}

base::RefPtr<Color> Button::titleColorForState(unsigned state) const { return lookUpState(m_titleColors, state); }

void Button::setTitleColor_forState(base::RefPtr<Color> color, unsigned state) {
    m_titleColors[state] = std::move(color);
    updateTitleLabel();
}

base::RefPtr<Color> Button::titleShadowColorForState(unsigned state) const { return lookUpState(m_shadowColors, state); }

void Button::setTitleShadowColor_forState(base::RefPtr<Color> color, unsigned state) {
    m_shadowColors[state] = std::move(color);
    updateTitleLabel();
}

base::RefPtr<Image> Button::imageForState(unsigned state) const { return lookUpState(m_images, state); }

void Button::setImage_forState(base::RefPtr<Image> image, unsigned state) {
    m_images[state] = std::move(image);
    updateTitleLabel();
}

base::RefPtr<Image> Button::backgroundImageForState(unsigned state) const {
    return lookUpState(m_backgroundImages, state);
}

void Button::setBackgroundImage_forState(base::RefPtr<Image> image, unsigned state) {
    m_backgroundImages[state] = std::move(image);
    setNeedsDisplay();
}

void Button::updateTitleLabel() {
    m_imageView->setImage(currentImage());
    m_titleLabel->setText(currentTitle());
    m_titleLabel->setTextColor(titleColorForState(state()));
    m_titleLabel->setShadowColor(titleShadowColorForState(state()));
}

void Button::setEnabled(bool e) {
    Control::setEnabled(e);
    updateTitleLabel();
}
void Button::setHighlighted(bool h) {
    Control::setHighlighted(h);
    updateTitleLabel();
}
void Button::setSelected(bool s) {
    Control::setSelected(s);
    updateTitleLabel();
}

std::vector<std::string> Button::displayedTexts() const {
    std::string t = currentTitle();
    if (t.empty()) return {};
    return {t};
}

}  // namespace tk
