#pragma once
// The card's default colours.

#include "KRAppearanceTypes.h"

namespace KRUIDefaultColors {
KRColorRef cardValueTextColor();
KRColorRef cardCellBackgroundColor();
// Grey 200/255 (kept: the same object on every call).
KRColorRef cardCellSeparatorColor();
// 241, 241, 244 over 255 (kept).
KRColorRef cardCellReadonlyBackgroundColor();
// White 0.6 (kept).
KRColorRef cardLabelReadonlyTextColor();
KRColorRef cardValueReadonlyTextColor();
// Clear; green when the host default "ShouldUseGreenPopoverTestBackground"
// is on (read once per process).
KRColorRef cardBackgroundInPopoverColor();
// Red, green and blue over 255; alpha as given.
KRColorRef kr_colorWithR_G_B_A(float red, float green, float blue, float alpha);
}  // namespace KRUIDefaultColors
