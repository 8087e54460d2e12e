#include "ContactsDatabase/KRImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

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

namespace {
// The size a crop (clamped already) is scaled to so that it fits, never enlarged.
KRImageRect sizeToFit(KRImageRect crop, uint32_t width, uint32_t height) {
    double scale = std::min({1.0, double(width) / crop.width, double(height) / crop.height});
    return {0, 0, std::max(1, int(crop.width * scale + 0.5)), std::max(1, int(crop.height * scale + 0.5))};
}

// A crop (clamped already) scaled (area average) to exactly `size`. Each
// output row first sums its block of source rows column by column, then each
// output pixel sums its columns of that; the average is rounded to nearest.
KRImagePixels scaledToSize(const KRImagePixels& source, KRImageRect crop, KRImageRect size) {
    KRImagePixels out;
    out.width = uint32_t(size.width);
    out.height = uint32_t(size.height);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    const uint32_t cropWidth = uint32_t(crop.width), cropHeight = uint32_t(crop.height);
    // The source columns of each output column, counted from the crop's left edge.
    std::vector<uint32_t> left(out.width), right(out.width);
    for (uint32_t ox = 0; ox < out.width; ++ox) {
        left[ox] = uint32_t(uint64_t(ox) * cropWidth / out.width);
        right[ox] = std::max(left[ox] + 1, uint32_t(uint64_t(ox + 1) * cropWidth / out.width));
    }
    // How many output columns from each on take one source column each, the
    // next after the other (0 where a column takes several).
    std::vector<uint32_t> single(out.width + 1, 0);
    for (uint32_t ox = out.width; ox-- > 0;)
        if (right[ox] - left[ox] == 1)
            single[ox] =
                ox + 1 < out.width && single[ox + 1] > 0 && left[ox + 1] == left[ox] + 1 ? single[ox + 1] + 1 : 1;
    // One output row from its block's column sums (the source row itself
    // when the block is one row high).
    const auto writeRow = [&](uint32_t oy, uint32_t rows, const auto* columns) {
        uint8_t* target = out.rgba.data() + size_t(oy) * out.width * 4;
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            if (rows == 1 && single[ox] > 0) {  // source pixels as they are
                if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(columns)>>, uint8_t>) {
                    std::memcpy(target + size_t(ox) * 4, columns + size_t(left[ox]) * 4, size_t(single[ox]) * 4);
                    ox += single[ox] - 1;
                } else {
                    for (int c = 0; c < 4; ++c) target[size_t(ox) * 4 + c] = uint8_t(columns[size_t(left[ox]) * 4 + c]);
                }
                continue;
            }
            uint64_t sum[4] = {};
            for (uint32_t x = left[ox]; x < right[ox]; ++x)
                for (int c = 0; c < 4; ++c) sum[c] += columns[size_t(x) * 4 + c];
            // Exact for blocks of fewer than 10^9 pixels: the quotient is at
            // most 256 and a double misses it by far less than the margin.
            const uint64_t count = uint64_t(rows) * (right[ox] - left[ox]);
            const double inverse = 1.0 / double(count);
            for (int c = 0; c < 4; ++c) target[size_t(ox) * 4 + c] = uint8_t(double(sum[c] + count / 2) * inverse + 1e-9);
        }
    };
    std::vector<uint32_t> columns(size_t(cropWidth) * 4);
    for (uint32_t oy = 0; oy < out.height; ++oy) {
        const uint32_t y0 = crop.y + uint32_t(uint64_t(oy) * cropHeight / out.height);
        const uint32_t y1 = std::max(y0 + 1, crop.y + uint32_t(uint64_t(oy + 1) * cropHeight / out.height));
        const auto rowAt = [&](uint32_t y) {
            return source.rgba.data() + (size_t(y) * source.width + uint32_t(crop.x)) * 4;
        };
        if (y1 - y0 == 1) {
            writeRow(oy, 1, rowAt(y0));
            continue;
        }
        // In runs of 16, so that the compiler makes each run a few vector
        // instructions.
        const auto addRow = [&](const uint8_t* __restrict row, uint32_t* __restrict sums, bool first) {
            const size_t n = columns.size();
            size_t i = 0;
            for (; i + 16 <= n; i += 16) {
                if (first)
                    for (size_t k = 0; k < 16; ++k) sums[i + k] = row[i + k];
                else
                    for (size_t k = 0; k < 16; ++k) sums[i + k] += row[i + k];
            }
            for (; i < n; ++i) sums[i] = (first ? 0 : sums[i]) + row[i];
        };
        for (uint32_t y = y0; y < y1; ++y) addRow(rowAt(y), columns.data(), y == y0);
        writeRow(oy, y1 - y0, columns.data());
    }
    return out;
}

// A format's crop of a width x height picture: the original's crop, made
// square (centred) for the thumbnail.
KRImageRect formatCrop(int format, std::optional<KRImageRect> crop, uint32_t width, uint32_t height) {
    KRImageRect rect = crop ? KRImageClampCropRect(*crop, width, height) : KRImageRect{0, 0, int(width), int(height)};
    if (format == kKRImageFormatThumbnail) {
        int side = std::min(rect.width, rect.height);
        rect = {rect.x + (rect.width - side) / 2, rect.y + (rect.height - side) / 2, side, side};
    }
    return rect;
}
}  // namespace

KRImagePixels KRImageScaledToFit(const KRImagePixels& source, KRImageRect crop, uint32_t width, uint32_t height) {
    crop = KRImageClampCropRect(crop, source.width, source.height);
    return scaledToSize(source, crop, sizeToFit(crop, width, height));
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
    // One decode serves every format: pictures are large and decoding is the
    // dear part. A codec that scales as it decodes is asked for the least
    // size the formats need; each format keeps the size it has when made
    // from the whole picture.
    std::optional<KRImageRect> size =
        codec->decodeAtLeast && codec->measure ? measure(*codec, *m_original) : std::nullopt;
    std::optional<KRImagePixels> pixels;
    if (size) {
        double needed = 0;
        for (int format : missing) {
            KRImageRect crop = formatCrop(format, m_crop, uint32_t(size->width), uint32_t(size->height));
            KRImageRect fit = KRImageFormatPixelSize(format);
            needed =
                std::max({needed, std::min({1.0, double(fit.width) / crop.width, double(fit.height) / crop.height})});
        }
        pixels = codec->decodeAtLeast(*m_original, uint32_t(std::ceil(size->width * needed)),
                                      uint32_t(std::ceil(size->height * needed)));
    } else {
        pixels = codec->decode(*m_original);
    }
    if (!pixels || !pixels->isValid()) return;
    // The size formats are measured in: the picture's own.
    if (!size || pixels->width > uint32_t(size->width) || pixels->height > uint32_t(size->height))
        size = KRImageRect{0, 0, int(pixels->width), int(pixels->height)};
    const double scaleX = double(pixels->width) / size->width, scaleY = double(pixels->height) / size->height;
    for (int format : missing) {
        KRImageRect crop = formatCrop(format, m_crop, uint32_t(size->width), uint32_t(size->height));
        KRImageRect fit = KRImageFormatPixelSize(format);
        KRImageRect outSize = sizeToFit(crop, uint32_t(fit.width), uint32_t(fit.height));
        // The crop in the decoded pixels.
        int left = int(std::lround(crop.x * scaleX)), top = int(std::lround(crop.y * scaleY));
        int right = int(std::lround((crop.x + crop.width) * scaleX));
        int bottom = int(std::lround((crop.y + crop.height) * scaleY));
        KRImageRect decoded = KRImageClampCropRect({left, top, std::max(1, right - left), std::max(1, bottom - top)},
                                                   pixels->width, pixels->height);
        base::Data encoded = codec->encode(scaledToSize(*pixels, decoded, outSize));
        if (!encoded.empty()) m_derived[size_t(format)] = std::move(encoded);
    }
}
