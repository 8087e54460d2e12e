#pragma once
// Helpers the style providers write their answers with. Internal to the
// providers' source files.

#include "KRAppearanceTypes.h"

#include "Base/Once.h"

// Colours: red, green and blue over 255; a white level; both with alpha.
KRColorRef krRGB(float red, float green, float blue, float alpha);
KRColorRef krWhite(float white, float alpha);
KRFontRef krSystemFont(float size);
KRFontRef krBoldSystemFont(float size);
float krPointSize(const KRFontRef& font);
float krLineHeight(const KRFontRef& font);
const std::string& krBodyTextStyle();
// An image of the framework bundle (owned by the caller), or nothing.
KRImageRef krFrameworkImage(const char* name);
// An image of the framework bundle, else of the host's bundle, or nothing.
KRImageRef krImageNamed(const char* name);
KRImageRef krToolkitNextArrowImage(bool selected);
KRImageRef krToolkitSectionListHeaderImage();
KRImageRef krToolkitDarkDeleteButtonImage(bool pressed);
KRColorRef krToolkitTableSeparatorDarkColor();
// A new image view showing `image`, highlighted `highlighted`.
KRViewRef krImageViewWithImages(KRImageRef image, KRImageRef highlighted);
KRButtonRef krRelatedNamesButton();
bool krIsTabletIdiom();
inline KRInsets krInsets(float top, float left, float bottom, float right) { return KRInsets{top, left, bottom, right}; }
inline KROffset krOffset(float width, float height) { return KROffset{width, height}; }
template <typename... T> void krIgnore(const T&...) {}
