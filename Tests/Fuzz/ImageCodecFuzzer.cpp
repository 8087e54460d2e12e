// Pictures from outside (a card's photo, a picked image): decoding never
// crashes and stays within its size limits, a decoded picture is whole, and
// its PNG encoding decodes to the same pixels.

#include "FuzzSupport.h"

#include "Base/ImageCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::ImageDecodeLimits limits;
    base::ImageDecodeResult result = base::ImageCodec::decode(data, size, limits);
    if (!result) {
        fuzz::check(!result.error.empty(), "a refused picture gives no reason");
        return 0;
    }
    fuzz::check(result.error.empty(), "a decoded picture carries an error", result.error);
    fuzz::check(base::ImageCodec::sniffFormat(data, size).has_value(), "a picture decoded from unknown data");
    const base::RGBAImage& image = *result.image;
    fuzz::check(image.isValid(), "a decoded picture is not whole");
    fuzz::check(image.width <= limits.maxDimension && image.height <= limits.maxDimension &&
                    uint64_t(image.width) * image.height <= limits.maxPixelCount,
                "a decoded picture is larger than the limits",
                std::to_string(image.width) + " x " + std::to_string(image.height));

    // The trip through PNG costs more than the decoding: only for pictures
    // small enough that the fuzzer keeps its pace.
    if (uint64_t(image.width) * image.height > (1u << 20)) return 0;
    std::vector<uint8_t> png = base::ImageCodec::encodePNG(image);
    fuzz::check(!png.empty(), "a decoded picture cannot be encoded as PNG");
    base::ImageDecodeResult again = base::ImageCodec::decode(png, limits);
    fuzz::check(static_cast<bool>(again), "the PNG of a decoded picture does not decode", again.error);
    fuzz::check(again.image->width == image.width && again.image->height == image.height &&
                    again.image->pixels == image.pixels,
                "the PNG of a decoded picture decodes to other pixels");
    return 0;
}
