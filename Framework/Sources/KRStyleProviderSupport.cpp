/*
 * Wraps toolkit calls in short functions that return the shared appearance types, so that a
 * provider's answer can be a single expression. The functions keep no state apart from the body
 * style's name, and the objects they return come straight from the toolkit, the framework's image
 * lookups or a view built on the spot.
 */
#include "KRStyleProviderSupport.h"

#include "KRPersonImageView.h"
#include "Categories/Image+KRUIBundle.h"

#include "Toolkit/Application.h"
#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Device.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"


// Only the colour components are scaled; alpha is already between 0 and 1. krRGB(255, 51, 0, 1)
// gives red 1, green 0.2 and blue 0.
KRColorRef krRGB(float red, float green, float blue, float alpha) {
    return tk::Color::colorWithRed_green_blue_alpha(red / 255, green / 255, blue / 255, alpha);
}
KRColorRef krWhite(float white, float alpha) { return tk::Color::colorWithWhite_alpha(white, alpha); }
KRFontRef krSystemFont(float size) { return tk::Font::systemFontOfSize(size); }
KRFontRef krBoldSystemFont(float size) { return tk::Font::boldSystemFontOfSize(size); }
// A missing font measures 0, here and in krLineHeight, so a provider's optional font answer can be
// passed in unchecked.
float krPointSize(const KRFontRef& font) { return font ? font->pointSize() : 0; }
float krLineHeight(const KRFontRef& font) { return font ? font->lineHeight() : 0; }

const std::string& krBodyTextStyle() {
    // Static because callers receive a reference, which must outlive the call.
    static const std::string body = tk::FontTextStyleBody;
    return body;
}

KRImageRef krFrameworkImage(const char* name) { return KRPersonImageView::newImageWithName(name); }
KRImageRef krImageNamed(const char* name) { return KRUIBundle::krImageNamed(name); }
KRImageRef krToolkitNextArrowImage(bool selected) {
    return tk::Image::toolkitImageNamed(selected ? tk::ToolkitImageTableNextArrowSelected
                                                 : tk::ToolkitImageTableNextArrow);
}
KRImageRef krToolkitSectionListHeaderImage() {
    return tk::Image::toolkitImageNamed(tk::ToolkitImageSectionListHeaderBackground);
}
KRImageRef krToolkitDarkDeleteButtonImage(bool pressed) {
    return tk::Image::toolkitImageNamed(pressed ? tk::ToolkitImageDeleteButtonDarkPressed
                                                : tk::ToolkitImageDeleteButtonDark);
}
KRColorRef krToolkitTableSeparatorDarkColor() { return tk::Color::tableSeparatorDarkColor(); }

KRViewRef krImageViewWithImages(KRImageRef image, KRImageRef highlighted) {
    base::Ref<tk::ImageView> view = tk::ImageView::initWithImage(std::move(image));
    view->setHighlightedImage(std::move(highlighted));
    return view;
}

KRButtonRef krRelatedNamesButton() {
    base::Ref<tk::Button> button = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    KRImageRef normal = krImageNamed("KRTableNextButton");
    button->setImage_forState(normal, tk::ControlStateNormal);
    button->setImage_forState(krImageNamed("KRTableNextButtonPressed"), tk::ControlStateHighlighted);
    // If the image is missing the button gets an empty frame; its size is otherwise exactly that
    // of the normal image.
    const tk::Size size = normal ? normal->size() : tk::Size{};
    button->setFrame(tk::makeRect(0, 0, size.width, size.height));
    return button;
}

// Asks the device on each call. The choice of provider class, the text-size category and the
// text-style fonts all branch on this answer.
bool krIsTabletIdiom() { return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet; }
