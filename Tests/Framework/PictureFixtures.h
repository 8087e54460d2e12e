#pragma once
// Small pictures made in memory for the tests of views that draw photos.

#include "ContactsDatabase/KRRecord.h"
#include "Drawing/Color.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "Toolkit/Image.h"

#include <optional>

namespace picture_fixtures {

// A width x height picture at scale 1, transparent except `filled` (all of it
// when none is given), which is painted in `color`.
base::Ref<tk::Image> pictureOf(float width, float height, const gfx::Color& color,
                               std::optional<tk::Rect> filled = std::nullopt);
// The same picture as PNG data.
base::Data pngOf(float width, float height, const gfx::Color& color);
// Gives a person (not saved) a stored photo of its own: a square PNG of that
// width as original under `crop`, and a 40-point PNG thumbnail.
bool storePhoto(KRRecordRef person, float width, kp_links::CropRect crop);

}  // namespace picture_fixtures
