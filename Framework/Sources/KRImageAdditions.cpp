#include "KRImageAdditions.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRImage.h"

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
