/*
 * Stores titles, colours and images by control state and shows the ones for the current state
 * through a label and an image view. Setters for titles, colours and images, and changes of state,
 * go through updateTitleLabel, which copies the current values into the two subviews and asks for
 * layout. layoutSubviews then places them and settles the final title colour. The background image
 * is no subview: drawRect paints it.
 */
#include "Toolkit/Button.h"

#include "Toolkit/GraphicsContext.h"

#include <algorithm>

namespace tk {

Button::Button(ButtonType type)
    : Control(Rect{}), m_type(type), m_titleLabel(Label::create()), m_imageView(ImageView::create()) {
    addSubview(m_imageView.ptr());
    addSubview(m_titleLabel.ptr());
}

base::Ref<Button> Button::buttonWithType(ButtonType type) { return base::adoptRef(new Button(type)); }

namespace {
// An exact entry wins even when its value is null or empty, so storing an empty title for a state
// hides the title there instead of falling back.
template <typename Map> auto lookUpState(const Map& map, unsigned state) -> typename Map::mapped_type {
    if (auto it = map.find(state); it != map.end()) return it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if (state & ControlStateSelected)
        if (auto it = map.find(ControlStateSelected); it != map.end()) return it->second;
    // Highlighted alone lands here. Selected with highlighted tries its own entry, then selected,
    // then normal, and never the highlighted entry.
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

Size Button::intrinsicContentSize() const {
    Size content;
    if (base::RefPtr<Image> image = currentImage()) content = image->size();
    const std::string title = currentTitle();
    if (!title.empty()) {
        // Measured from the label, so it relies on updateTitleLabel having already given the label
        // the current title.
        const Size text = m_titleLabel->intrinsicContentSize();
        content.width += text.width;
        content.height = std::max(content.height, text.height);
    }
    // The background sets a minimum before the insets are added. A 20x20 image and a 50x18 title
    // make 70x20; a 100x40 background raises that to 100x40, and insets of 10 on all sides give
    // 120x60.
    if (base::RefPtr<Image> background = currentBackgroundImage()) {
        content.width = std::max(content.width, background->size().width);
        content.height = std::max(content.height, background->size().height);
    }
    return Size(content.width + m_contentInsets.left + m_contentInsets.right,
                content.height + m_contentInsets.top + m_contentInsets.bottom);
}

void Button::layoutSubviews() {
    const Rect b = bounds();
    const Rect inner(b.minX() + m_contentInsets.left, b.minY() + m_contentInsets.top,
                     b.width() - m_contentInsets.left - m_contentInsets.right,
                     b.height() - m_contentInsets.top - m_contentInsets.bottom);
    Size image;
    if (base::RefPtr<Image> current = currentImage()) image = current->size();
    Size title = currentTitle().empty() ? Size() : m_titleLabel->intrinsicContentSize();
    // The image keeps its full width and the title gives way, down to zero. With an inner width of
    // 80 and a 20 wide image, a 70 wide title is cut to 60.
    title.width = std::min(title.width, std::max(0.0f, inner.width() - image.width));
    // Centres the pair as one block. With an inner area starting at 10 and 80 wide, a 20 wide
    // image and a 40 wide title start at 20 and 40.
    float x = inner.minX() + (inner.width() - image.width - title.width) / 2;
    // Image and title insets only shift their view, by left minus right and top minus bottom; its
    // size stays the same. The shift isn't added to x, so moving the image leaves the title in
    // place.
    m_imageView->setFrame(
        Rect(x + m_imageInsets.left - m_imageInsets.right,
             inner.minY() + (inner.height() - image.height) / 2 + m_imageInsets.top - m_imageInsets.bottom, image.width,
             image.height));
    x += image.width;
    m_titleLabel->setFrame(
        Rect(x + m_titleInsets.left - m_titleInsets.right,
             inner.minY() + (inner.height() - title.height) / 2 + m_titleInsets.top - m_titleInsets.bottom, title.width,
             title.height));
    // A system button's title takes the tint colour unless the state names another.
    if (!titleColorForState(state()))
        m_titleLabel->setTextColor(m_type == ButtonTypeSystem ? base::RefPtr<Color>(tintColor()) : nullptr);
}

void Button::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    // The passed rect is ignored. The image is fitted to the whole bounds, or to what a subclass
    // returns from backgroundRectForBounds, so a partial redraw wouldn't change its scale.
    if (base::RefPtr<Image> background = currentBackgroundImage())
        context->drawImage(background->CGImage(), backgroundRectForBounds(bounds()));
}

// Must run after each change to the stored values or the state that affects the subviews. The
// colour set here may be null; the layout requested at the end replaces it with the tint colour
// for system buttons.
void Button::updateTitleLabel() {
    m_imageView->setImage(currentImage());
    invalidateIntrinsicContentSize();
    m_titleLabel->setText(currentTitle());
    m_titleLabel->setTextColor(titleColorForState(state()));
    m_titleLabel->setShadowColor(titleShadowColorForState(state()));
    setNeedsLayout();
}

void Button::setEnabled(bool e) {
    // Control takes the new flag first, because updateTitleLabel chooses its values through
    // state(). The highlighted and selected setters keep the same order.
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
