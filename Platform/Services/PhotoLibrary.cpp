/*
 * Proposes a centred square crop and renders a crop of a picture into a square by bilinear
 * sampling. The crop is first clipped to the picture, then each output pixel is mapped back into
 * it and blended from up to four source pixels. Unusable input yields an empty result instead of
 * an error.
 */
#include "Services/PhotoLibrary.h"

#include <algorithm>
#include <cmath>

namespace svc {

PixelRect LocalPhotoLibraryService::proposedSquareCrop(double width, double height) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) return {};
    double side = std::min(width, height);
    // A 400 x 300 image gives x 50, y 0 and a side of 300.
    return {(width - side) / 2, (height - side) / 2, side, side};
}

Picture LocalPhotoLibraryService::croppedPicture(const Picture& picture, const PixelRect& crop, int side) const {
    // The buffer must hold exactly four bytes per pixel, because the sampling below reads it
    // without further bounds checks.
    if (side <= 0 || side > 16384 || picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
        return {};
    double x0 = std::clamp(crop.x, 0.0, double(picture.width));
    double y0 = std::clamp(crop.y, 0.0, double(picture.height));
    // The edges are clipped, not the size: x -10 with width 50 leaves 0 to 40.
    double x1 = std::clamp(crop.x + crop.width, 0.0, double(picture.width));
    double y1 = std::clamp(crop.y + crop.height, 0.0, double(picture.height));
    if (!(x1 > x0) || !(y1 > y0)) return {};

    Picture out{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4)};
    // The axes scale separately, so a crop that is not square is stretched to fill the output.
    double sx = (x1 - x0) / side, sy = (y1 - y0) / side;
    for (int y = 0; y < side; ++y) {
        // Sample at pixel centres, clamped to the centres of the pixels inside
        // the crop, so that nothing outside it bleeds into the edges.
        double fy = std::clamp(y0 + (y + 0.5) * sy - 0.5, y0, std::max(y0, y1 - 1));
        // fy is never negative, so the cast rounds down. The lower neighbour is held to the last
        // row.
        int iy = static_cast<int>(fy);
        int iy1 = std::min(iy + 1, picture.height - 1);
        double ty = fy - iy;
        for (int x = 0; x < side; ++x) {
            // Four source pixels drawn into two put the first sample at 0.5, halfway between
            // pixels 0 and 1.
            double fx = std::clamp(x0 + (x + 0.5) * sx - 0.5, x0, std::max(x0, x1 - 1));
            int ix = static_cast<int>(fx);
            int ix1 = std::min(ix + 1, picture.width - 1);
            double tx = fx - ix;
            const uint8_t *a = picture.pixel(ix, iy), *b = picture.pixel(ix1, iy);
            const uint8_t *c = picture.pixel(ix, iy1), *d = picture.pixel(ix1, iy1);
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * side + x) * 4];
            for (int ch = 0; ch < 4; ++ch) {
                double top = a[ch] + (b[ch] - a[ch]) * tx;
                double bottom = c[ch] + (d[ch] - c[ch]) * tx;
                o[ch] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
            }
        }
    }
    return out;
}

}  // namespace svc
