#pragma once
// A button's image and background image for each control state.

#include "KRAppearanceTypes.h"

namespace tk {
class Button;
}

namespace KRButtonImages {
// The state's image; the normal state's when the state has none set.
KRImageRef imageForState(const tk::Button& button, unsigned state);
void setImage_forState(tk::Button& button, KRImageRef image, unsigned state);
KRImageRef backgroundImageForState(const tk::Button& button, unsigned state);
void setBackgroundImage_forState(tk::Button& button, KRImageRef image, unsigned state);
}  // namespace KRButtonImages
