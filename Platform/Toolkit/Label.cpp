#include "Toolkit/Label.h"

#include "Base/Format.h"

namespace tk {

Label::Label(const Rect& frame) : View(frame), m_font(Font::systemFontOfSize(17)) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    setNeedsDisplay();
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

Button::Button(ButtonType type) : Control(Rect{}), m_type(type), m_titleLabel(Label::create()) {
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

void Button::updateTitleLabel() {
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
