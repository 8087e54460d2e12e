#pragma once
// Toolkit images: a drawing-layer picture with a scale (pixels per point), an
// orientation and, for stretchable images, cap insets. Immutable; every
// derived image is a new object.
//
// Images by name come from the framework's bundle, else from the main bundle.
// A name without an extension is tried as <name>@<screen scale>x.png,
// <name>.png, <name>@2x.png, <name>@3x.png and <name>.jpg; the "@Nx" suffix
// gives the image's scale. A loaded image is kept, so asking again for the
// same name answers the same object; the contents-of forms read the file anew
// and keep nothing. A file that does not decode is logged and counts as
// missing.

#include "Base/Ref.h"
#include "Base/Value.h"
#include "Drawing/BitmapContext.h"
#include "Drawing/Image.h"
#include "Toolkit/Geometry.h"

#include <filesystem>
#include <string>

namespace base {
class Bundle;
}

namespace tk {

class Color;

// How the stored pixels are turned to be shown (raw platform numbers).
enum ImageOrientation : int {
    ImageOrientationUp = 0,
    ImageOrientationDown = 1,
    ImageOrientationLeft = 2,   // turned 90 degrees anticlockwise
    ImageOrientationRight = 3,  // turned 90 degrees clockwise
    ImageOrientationUpMirrored = 4,
    ImageOrientationDownMirrored = 5,
    ImageOrientationLeftMirrored = 6,
    ImageOrientationRightMirrored = 7,
};

// Pictures the toolkit draws itself.
inline constexpr const char* ToolkitImageTableNextArrow = "tkTableNextArrow";
inline constexpr const char* ToolkitImageTableNextArrowSelected = "tkTableNextArrowSelected";
inline constexpr const char* ToolkitImageSectionListHeaderBackground = "tkSectionListHeaderBackground";
inline constexpr const char* ToolkitImageDeleteButtonDark = "tkDeleteButtonDark";
inline constexpr const char* ToolkitImageDeleteButtonDarkPressed = "tkDeleteButtonDarkPressed";

class Image final : public base::Object {
public:
    // Framework bundle, then main bundle; nothing when neither has it.
    static base::RefPtr<Image> imageNamed(const std::string& name);
    static base::RefPtr<Image> imageNamed_inBundle(const std::string& name, const base::Bundle& bundle);
    // The bundle's image of that name, found as imageNamed_inBundle finds it
    // but read anew: every call answers a new image that only the caller holds.
    static base::RefPtr<Image> imageWithContentsOfResource_inBundle(const std::string& name, const base::Bundle& bundle);
    // The PNG or JPEG file, its "@Nx" suffix giving the scale; not kept.
    static base::RefPtr<Image> imageWithContentsOfFile(const std::filesystem::path& path);
    // One of the toolkit's own pictures (the names above), or nothing.
    static base::RefPtr<Image> toolkitImageNamed(const std::string& name);
    // PNG or JPEG data; nothing when it does not decode.
    static base::RefPtr<Image> imageWithData(const base::Data& data) { return imageWithData_scale(data, 1); }
    static base::RefPtr<Image> imageWithData_scale(const base::Data& data, float scale);
    static base::Ref<Image> imageWithCGImage_scale_orientation(base::Ref<gfx::Image> picture, float scale,
                                                               ImageOrientation orientation);

    // In points, as shown (sides swapped for the quarter-turn orientations).
    Size size() const;
    float scale() const { return m_scale; }
    ImageOrientation imageOrientation() const { return m_orientation; }
    // The stored pixels, before the orientation is applied.
    Size pixelSize() const { return Size(float(m_picture->pixelWidth()), float(m_picture->pixelHeight())); }
    gfx::Image& CGImage() const { return *m_picture; }

    // Stretchable images keep their caps and stretch the middle.
    EdgeInsets capInsets() const { return m_capInsets; }
    bool isStretchable() const { return m_capInsets != EdgeInsets::zero(); }
    base::Ref<Image> resizableImageWithCapInsets(const EdgeInsets& insets) const;
    // The old form: the right cap is the left one, the middle a single point wide.
    base::Ref<Image> stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return int(m_capInsets.left); }
    int topCapHeight() const { return int(m_capInsets.top); }

    // Every pixel in the colour, keeping alpha; scale, orientation and caps are kept.
    base::Ref<Image> imageWithTintColor(const Color& color) const;
    // The stored pixels inside `pixelRect` (rounded outwards, limited to the
    // picture), with this image's scale and orientation; nothing when outside.
    base::RefPtr<Image> imageByCroppingToRect(const Rect& pixelRect) const;
    // The shown picture mirrored left to right, upright.
    base::Ref<Image> imageWithHorizontallyFlippedOrientation() const;

    // The shown picture's pixels (orientation applied).
    gfx::Bitmap orientedBitmap() const;

    // Draws the shown picture into the rectangle with an operator and alpha;
    // a stretchable image keeps its caps at their size and stretches the rest.
    void drawInRect_blendMode_alpha(gfx::BitmapContext& context, const Rect& rect,
                                    gfx::CompositeOperator op = gfx::CompositeOperator::SourceOver,
                                    float alpha = 1) const;
    void drawInRect(gfx::BitmapContext& context, const Rect& rect) const { drawInRect_blendMode_alpha(context, rect); }

    std::string description() const override;

private:
    Image(base::Ref<gfx::Image> picture, float scale, ImageOrientation orientation, EdgeInsets caps);
    base::Ref<Image> withCaps(const EdgeInsets& caps) const;
    base::Ref<gfx::Image> orientedPicture() const;

    base::Ref<gfx::Image> m_picture;
    float m_scale;
    ImageOrientation m_orientation;
    EdgeInsets m_capInsets;
};

// Encoded forms of the shown picture; empty when the image is absent.
base::Data ImagePNGRepresentation(const Image* image);
// `quality` 0-1 (0.8 is libjpeg quality 80).
base::Data ImageJPEGRepresentation(const Image* image, float quality);

}  // namespace tk
