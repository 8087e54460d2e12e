/*
 * Snaps coordinates to whole device pixels: the view helpers pick a scale and pass each number
 * separately to KRUIRoundToScale.
 */
#include "KRPixelAlignment.h"

#include "Base/Once.h"
#include "Toolkit/Screen.h"

#include <cmath>

float KRUIRoundToScale(float value, float scale) {
    if (scale == 0) {
        static base::OnceValue<float> mainScale;
        scale = mainScale.get([] { return tk::Screen::mainScreen().scale(); });
    }
    if (scale == 1) return std::round(value);
    // At scale 2, 10.3 becomes 20.6, rounds to 21 and comes back as 10.5.
    return std::round(value * scale) / scale;
}

float KRUIRoundToViewScale(float value, const tk::View* view) {
    const tk::Screen* screen = view ? view->screen() : nullptr;
    return KRUIRoundToScale(value, screen ? screen->scale() : 0.0f);
}

tk::Point KRUIPixelAlignedPoint(tk::Point point, const tk::View* view) {
    return {KRUIRoundToViewScale(point.x, view), KRUIRoundToViewScale(point.y, view)};
}

tk::Size KRUIPixelAlignedSize(tk::Size size, const tk::View* view) {
    return {KRUIRoundToViewScale(size.width, view), KRUIRoundToViewScale(size.height, view)};
}

tk::Rect KRUIPixelAlignedRect(tk::Rect rect, const tk::View* view) {
    // Origin and size are rounded independently: at scale 1, x 0.4 with width 10.4 gives 0 and 10.
    return {KRUIPixelAlignedPoint(rect.origin, view), KRUIPixelAlignedSize(rect.size, view)};
}
