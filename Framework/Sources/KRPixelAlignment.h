#pragma once
// Rounding to the screen's pixel grid, in 32-bit floats, halves away from
// zero. A view on no screen uses the main screen's scale, read once for the
// process.

#include "Toolkit/Geometry.h"
#include "Toolkit/View.h"

float KRUIRoundToViewScale(float value, const tk::View* view);
tk::Point KRUIPixelAlignedPoint(tk::Point point, const tk::View* view);
tk::Size KRUIPixelAlignedSize(tk::Size size, const tk::View* view);
tk::Rect KRUIPixelAlignedRect(tk::Rect rect, const tk::View* view);
// The rule itself: `scale` 0 means the main screen's scale.
float KRUIRoundToScale(float value, float scale);
