/*
 * Converts pictures and crop rectangles between the dictionaries that carry them and the types the
 * cards work with. Reading is lenient: missing or malformed entries become zeros, null or nothing,
 * so callers test the result instead of handling errors.
 */
#include "KRImageAdditions.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRImage.h"
#include "Toolkit/ImagePickerController.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kStoredImageFormats[] = {kKRImageFormatThumbnail, kKRImageFormatFullScreen, kKRImageFormatOriginal,
                                       kKRImageFormatLargeFullScreen};

float number(const base::Dictionary& dictionary, std::string_view key) {
    return float(dictionary.get(key).asReal().value_or(0));
}

}  // namespace

void KRImageAdditions::forEachImageFormat(const std::function<void(int)>& block) {
    for (int format : kStoredImageFormats) block(format);
}

int KRImageAdditions::indexForImageFormat(int format) {
    // The large full screen format, 4, lies outside this range, so a format received from
    // forEachImageFormat cannot be passed on here unchecked.
    KR_ASSERT(format >= 0 && format <= 3, "expected simple index mapping");
    return format;
}

base::Dictionary KRImageAdditions::newDictionaryFromRect(const KRRect& rect) {
    return base::Dictionary{{"x", base::Value(double(rect.origin.x))},
                            {"y", base::Value(double(rect.origin.y))},
                            {"w", base::Value(double(rect.size.width))},
                            {"h", base::Value(double(rect.size.height))}};
}

KRRect KRImageAdditions::rectFromDictionary(const base::Dictionary& dictionary) {
    return tk::makeRect(number(dictionary, "x"), number(dictionary, "y"), number(dictionary, "w"),
                        number(dictionary, "h"));
}

base::RefPtr<tk::Image> KRImageAdditions::pickedImage(const base::Dictionary& info, const char* key) {
    return info.get(key).asObjectOf<tk::Image>();
}

KRRect KRImageAdditions::pickedCropRect(const base::Dictionary& info) {
    const base::Array* values = info.get(tk::ImagePickerControllerCropRect).asArray();
    if (!values || values->size() != 4) return KRRect{};
    float parts[4];
    for (size_t i = 0; i < 4; ++i) {
        const double part = (*values)[i].asReal().value_or(0);
        // The test is written as a negated "less than or equal" so that a NaN, which fails every
        // comparison, is rejected too. It also runs before the cast: 1e39 exceeds the largest
        // float, and converting it would be undefined.
        if (!(std::fabs(part) <= std::numeric_limits<float>::max())) return KRRect{};
        parts[i] = float(part);
    }
    return KRRect(parts[0], parts[1], parts[2], parts[3]);
}

std::optional<base::Data> KRImageAdditions::pickedOriginalData(const base::Dictionary& info) {
    // The file data is preferred because it is returned as it stands, while the fallback encodes
    // the picture again as JPEG with some loss.
    if (const base::Data* data = info.get(tk::ImagePickerControllerOriginalData).asData()) return *data;
    if (base::RefPtr<tk::Image> original = pickedImage(info, tk::ImagePickerControllerOriginalImage))
        return tk::ImageJPEGRepresentation(original.get(), kPickedPictureJPEGQuality);
    return std::nullopt;
}
