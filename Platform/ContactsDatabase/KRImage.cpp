#include "ContactsDatabase/KRImage.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_codecLock;
std::optional<KRImageCodec> g_codec;

std::optional<KRImageCodec> currentCodec() {
    std::lock_guard lock(g_codecLock);
    return g_codec;
}

// A picture's size as {0, 0, width, height}, read as cheaply as the codec can.
std::optional<KRImageRect> measure(const KRImageCodec& codec, const base::Data& data) {
    std::optional<KRImageRect> size;
    if (codec.measure) {
        size = codec.measure(data);
    } else if (codec.decode) {
        if (std::optional<KRImagePixels> pixels = codec.decode(data); pixels && pixels->isValid())
            size = KRImageRect{0, 0, int(pixels->width), int(pixels->height)};
    }
    if (size && (size->width <= 0 || size->height <= 0)) return std::nullopt;
    return size;
}
}  // namespace

bool KRImageHasCodec() {
    std::lock_guard lock(g_codecLock);
    return g_codec.has_value();
}

void KRImageSetCodec(std::optional<KRImageCodec> codec) {
    std::lock_guard lock(g_codecLock);
    g_codec = std::move(codec);
}

KRImageRect KRImageFormatPixelSize(int format) {
    switch (format) {
    case kKRImageFormatThumbnail: return {0, 0, 320, 320};
    case kKRImageFormatFullScreen: return {0, 0, 750, 1334};
    case kKRImageFormatLargeFullScreen: return {0, 0, 1242, 2208};
    default: return {};
    }
}

bool KRPersonImageFormatIsLessThanOrEqualToPixelSize(int format, int width, int height) {
    KRImageRect size = KRImageFormatPixelSize(format);
    if (size.width == 0) return false;  // the original has no bound
    return size.width <= width && size.height <= height;
}

KRImageRect KRImageClampCropRect(KRImageRect crop, uint32_t width, uint32_t height) {
    int64_t left = std::max<int64_t>(crop.x, 0), top = std::max<int64_t>(crop.y, 0);
    int64_t right = std::min<int64_t>(int64_t(crop.x) + std::max(crop.width, 0), width);
    int64_t bottom = std::min<int64_t>(int64_t(crop.y) + std::max(crop.height, 0), height);
    if (right <= left || bottom <= top) return {0, 0, int(width), int(height)};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

KRImagePixels KRImageScaledToFit(const KRImagePixels& source, KRImageRect crop, uint32_t width, uint32_t height) {
    crop = KRImageClampCropRect(crop, source.width, source.height);
    double scale = std::min({1.0, double(width) / crop.width, double(height) / crop.height});
    KRImagePixels out;
    out.width = std::max<uint32_t>(1, uint32_t(crop.width * scale + 0.5));
    out.height = std::max<uint32_t>(1, uint32_t(crop.height * scale + 0.5));
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (uint32_t oy = 0; oy < out.height; ++oy) {
        uint32_t y0 = crop.y + uint32_t(uint64_t(oy) * crop.height / out.height);
        uint32_t y1 = std::max(y0 + 1, crop.y + uint32_t(uint64_t(oy + 1) * crop.height / out.height));
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            uint32_t x0 = crop.x + uint32_t(uint64_t(ox) * crop.width / out.width);
            uint32_t x1 = std::max(x0 + 1, crop.x + uint32_t(uint64_t(ox + 1) * crop.width / out.width));
            uint64_t sum[4] = {};
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += source.rgba[(size_t(y) * source.width + x) * 4 + c];
            uint64_t count = uint64_t(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 4; ++c)
                out.rgba[(size_t(oy) * out.width + ox) * 4 + c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
    return out;
}

void KRImageSet::setOriginal(std::optional<base::Data> data, std::optional<KRImageRect> crop) {
    m_original = std::move(data);
    m_crop = m_original ? crop : std::nullopt;
    if (m_crop)
        if (std::optional<KRImageRect> size = originalSize())
            m_crop = KRImageClampCropRect(*m_crop, uint32_t(size->width), uint32_t(size->height));
    invalidateDerivedFormats();
}

std::optional<KRImageRect> KRImageSet::originalSize() const {
    if (!m_original) return std::nullopt;
    std::optional<KRImageCodec> codec = currentCodec();
    return codec ? measure(*codec, *m_original) : std::nullopt;
}

void KRImageSet::setStoredOriginal(base::Data data, std::optional<KRImageRect> crop) {
    m_original = std::move(data);
    m_crop = crop;
    invalidateDerivedFormats();
}

void KRImageSet::setFormat(int format, std::optional<base::Data> data) {
    if (format == kKRImageFormatOriginal) {
        setOriginal(std::move(data), m_crop);
        return;
    }
    if (format < 0 || format >= int(m_derived.size())) return;
    m_derived[size_t(format)] = std::move(data);
}

void KRImageSet::invalidateDerivedFormats() {
    for (auto& derived : m_derived) derived.reset();
}

std::optional<base::Data> KRImageSet::dataForFormat(int format) {
    if (!m_original) return std::nullopt;
    if (format == kKRImageFormatOriginal) return m_original;
    if (format < 0 || format >= int(m_derived.size()) || KRImageFormatPixelSize(format).width == 0) return std::nullopt;
    derive(std::span<const int>(&format, 1));
    return m_derived[size_t(format)];
}

void KRImageSet::deriveMissingFormats() { derive(kKRImageDerivedFormats); }

void KRImageSet::derive(std::span<const int> formats) {
    std::vector<int> missing;
    for (int format : formats)
        if (!m_derived[size_t(format)]) missing.push_back(format);
    if (!m_original || missing.empty()) return;
    std::optional<KRImageCodec> codec = currentCodec();
    if (!codec || !codec->decode || !codec->encode) return;
    // One decode serves every format: pictures are large and decoding is the dear part.
    std::optional<KRImagePixels> pixels = codec->decode(*m_original);
    if (!pixels || !pixels->isValid()) return;
    const KRImageRect whole{0, 0, int(pixels->width), int(pixels->height)};
    for (int format : missing) {
        KRImageRect crop = m_crop ? KRImageClampCropRect(*m_crop, pixels->width, pixels->height) : whole;
        if (format == kKRImageFormatThumbnail) {
            // The thumbnail is square: the crop's centred square.
            int side = std::min(crop.width, crop.height);
            crop = {crop.x + (crop.width - side) / 2, crop.y + (crop.height - side) / 2, side, side};
        }
        KRImageRect size = KRImageFormatPixelSize(format);
        base::Data encoded =
            codec->encode(KRImageScaledToFit(*pixels, crop, uint32_t(size.width), uint32_t(size.height)));
        if (!encoded.empty()) m_derived[size_t(format)] = std::move(encoded);
    }
}
