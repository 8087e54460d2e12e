#pragma once
// The value kinds the style providers hand out. Colours, fonts, images and
// views are toolkit objects, handed out for immediate use (or kept, where an
// operation says so); lengths, insets and offsets are plain values.

#include "Base/Ref.h"
#include "Base/Value.h"

#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/Image.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/View.h"

#include <cstdint>
#include <optional>
#include <string>

using KRInt = int64_t;
using KRPropertyID = int32_t;
using KRColorRef = base::RefPtr<tk::Color>;
using KRFontRef = base::RefPtr<tk::Font>;
using KRImageRef = base::RefPtr<tk::Image>;
using KRViewRef = base::RefPtr<tk::View>;
using KRButtonRef = base::RefPtr<tk::Button>;
using KRInsets = tk::EdgeInsets;
using KROffset = tk::Size;
using KRRect = tk::Rect;
// A string the caller owns, or none.
using KRStringRef = std::optional<std::string>;
// A class by its registered name (base::ClassRegistry); empty for none.
using KRClassName = std::string;
