#include "Toolkit/Button.h"

namespace tk {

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
