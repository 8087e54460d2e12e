#pragma once
// Small pictures made in memory for the tests of views that draw photos.

#include "Drawing/Color.h"
#include "Toolkit/Image.h"

#include <optional>

namespace picture_fixtures {

// A width x height picture at scale 1, transparent except `filled` (all of it
// when none is given), which is painted in `color`.
base::Ref<tk::Image> pictureOf(float width, float height, const gfx::Color& color,
                               std::optional<tk::Rect> filled = std::nullopt);
// The same picture as PNG data.
base::Data pngOf(float width, float height, const gfx::Color& color);

}  // namespace picture_fixtures
