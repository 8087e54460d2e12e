#pragma once
// The video-call palette. Each call makes a new colour.

#include "KRAppearanceTypes.h"

namespace KRGlimcallColors {
KRColorRef glimcallBabyBlueColor();
KRColorRef glimcallLightBabyBlueColor();
KRColorRef glimcallShadowedGroupBackgroundColor();
KRColorRef glimcallDarkSeparatorColor();
KRColorRef glimcallLightSeparatorColor();
KRColorRef glimcallSectionOutlineColor();
}  // namespace KRGlimcallColors
