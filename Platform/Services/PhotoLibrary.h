#pragma once
// The photo library's cropping services: a proposed square crop for an image
// size, and a cropped picture scaled to a square side (bilinear).

#include "Services/ServiceRegistry.h"

#include <cstdint>
#include <vector>

namespace svc {

struct PixelRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Premultiplied RGBA, 8 bits a channel, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class PhotoLibraryService {
public:
    static constexpr std::string_view kFramework = base::framework::kPhotoLibrary;
    virtual ~PhotoLibraryService() = default;
    virtual PixelRect proposedSquareCrop(double width, double height) const = 0;
    // The part of `picture` inside `crop` (clipped to the picture), scaled to
    // side x side. An empty picture when nothing is left to draw.
    virtual Picture croppedPicture(const Picture& picture, const PixelRect& crop, int side) const = 0;
};

class LocalPhotoLibraryService final : public PhotoLibraryService {
public:
    PixelRect proposedSquareCrop(double width, double height) const override;
    Picture croppedPicture(const Picture& picture, const PixelRect& crop, int side) const override;
};

using PhotoLibrary = ServiceSlot<PhotoLibraryService, LocalPhotoLibraryService>;

}  // namespace svc
