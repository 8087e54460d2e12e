#pragma once
// A person's pictures: the original as given with its crop rectangle, and the
// formats derived from it.
//
//   format 0  thumbnail          at most 320 x 320, the crop made square
//   format 1  full screen        fits in 750 x 1334
//   format 4  large full screen  fits in 1242 x 2208
//   format 2  the original, as given, with its crop rectangle
//
// Derived formats are made from the original on first read (a save makes all
// the missing ones from one decode) and dropped when the original or its crop
// changes, so an old thumbnail never outlives a new picture. Crop rectangles
// come from outside (pasteboard, vCards, hosts) and are clamped to the picture
// before use; its size comes from its header. Pictures are never enlarged.
//
// Decoding and encoding go through a codec given to this module (the process
// codec is installed by the layer that owns image coding).

#include "Base/Value.h"

#include <array>
#include <functional>
#include <optional>
#include <span>

enum : int {
    kKRImageFormatThumbnail = 0,
    kKRImageFormatFullScreen = 1,
    kKRImageFormatOriginal = 2,
    kKRImageFormatLargeFullScreen = 4
};
inline constexpr int kKRImageDerivedFormats[] = {kKRImageFormatThumbnail, kKRImageFormatFullScreen,
                                                 kKRImageFormatLargeFullScreen};

struct KRImagePixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    bool isValid() const { return width > 0 && height > 0 && rgba.size() == size_t(width) * height * 4; }
};

struct KRImageRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const KRImageRect&, const KRImageRect&) = default;
};

struct KRImageCodec {
    std::function<std::optional<KRImagePixels>(const base::Data&)> decode;
    std::function<base::Data(const KRImagePixels&)> encode;  // empty data on failure
    // The picture's size as {0, 0, width, height} from its header alone;
    // without it a size is read by decoding.
    std::function<std::optional<KRImageRect>(const base::Data&)> measure;
    // A decode at a size of at least width x height, for codecs that scale
    // down as they decode (any size from that up to the picture's own); with
    // `measure`, derived formats are made from it, else from `decode`.
    std::function<std::optional<KRImagePixels>(const base::Data&, uint32_t width, uint32_t height)> decodeAtLeast =
        nullptr;
};
// The codec every KRImageSet uses; nothing installed means no derived formats.
void KRImageSetCodec(std::optional<KRImageCodec> codec);
bool KRImageHasCodec();

// The largest size of a derived format (the original has none: 0 x 0).
KRImageRect KRImageFormatPixelSize(int format);
// YES when format `format` fits in width x height.
bool KRPersonImageFormatIsLessThanOrEqualToPixelSize(int format, int width, int height);
// The part of the rectangle inside a width x height picture; the whole picture
// when nothing of it is inside.
KRImageRect KRImageClampCropRect(KRImageRect crop, uint32_t width, uint32_t height);
// `source`'s crop scaled (area average) to fit width x height, never enlarged.
KRImagePixels KRImageScaledToFit(const KRImagePixels& source, KRImageRect crop, uint32_t width, uint32_t height);

class KRImageSet {
public:
    // A new original (nothing removes all formats); the crop is clamped when
    // the picture can be read, else kept as given.
    void setOriginal(std::optional<base::Data> data, std::optional<KRImageRect> crop = std::nullopt);
    // Stores data for one format as given (an imported derived picture); a new
    // original drops it.
    void setFormat(int format, std::optional<base::Data> data);
    // An original read back from storage, whose crop was clamped when it was set.
    void setStoredOriginal(base::Data data, std::optional<KRImageRect> crop);
    // The data of a format, derived from the original when not stored.
    std::optional<base::Data> dataForFormat(int format);
    // Makes every derived format not stored yet, from one decode of the original.
    void deriveMissingFormats();
    std::optional<KRImageRect> cropRect() const { return m_crop; }
    // The original's size as {0, 0, width, height}; nothing when there is no
    // original or it cannot be read.
    std::optional<KRImageRect> originalSize() const;
    bool hasImage() const { return m_original.has_value(); }
    // Drops every derived format (they are made again on the next read).
    void invalidateDerivedFormats();

private:
    void derive(std::span<const int> formats);

    std::optional<base::Data> m_original;
    std::optional<KRImageRect> m_crop;
    std::array<std::optional<base::Data>, 5> m_derived;
};
