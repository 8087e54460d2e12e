/*
 * Builds each colour from fixed numbers, either red, green and blue out of 255 or a white level,
 * each followed by an alpha.
 */
#include "Categories/Color+KRGlimcallColors.h"

#include "KRStyleProviderSupport.h"

namespace KRGlimcallColors {
KRColorRef glimcallBabyBlueColor() { return krRGB(88, 138, 189, 1); }
KRColorRef glimcallLightBabyBlueColor() { return krRGB(99, 170, 234, 1); }
// Black at 20 percent opacity.
KRColorRef glimcallShadowedGroupBackgroundColor() { return krWhite(0, 0.2f); }
KRColorRef glimcallDarkSeparatorColor() { return krWhite(1, 0.15f); }
KRColorRef glimcallLightSeparatorColor() { return krRGB(133, 133, 133, 1); }
KRColorRef glimcallSectionOutlineColor() { return krWhite(0, 0.7f); }
}  // namespace KRGlimcallColors
