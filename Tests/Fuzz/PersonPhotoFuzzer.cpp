// A picture and its crop rectangle handed to a card's photo (picked, pasted,
// from a host or a vCard): setting and saving them never crashes, the crop
// read back lies inside the picture, and each derived format decodes, fits
// its bounds and (the thumbnail) is square.
//
// Input: the crop rectangle as four 32-bit floats (x, y, width, height, in
// the machine's byte order), then the picture's bytes.

#include "FuzzSupport.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLinkedRecords.h"

#include <cstring>

namespace {

KRKinrollRef g_kinroll = nullptr;
KRRecordRef g_person = nullptr;

std::string describe(const kp_links::CropRect& crop) {
    return std::to_string(crop.x) + ", " + std::to_string(crop.y) + ", " + std::to_string(crop.width) + " x " +
           std::to_string(crop.height);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    // Every input gives the same person a new photo.
    g_kinroll = fuzz::openKeptDatabase("photo");
    base::Ref<KRRecord> person = KRPersonCreate();
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(std::string("Ann")));
    fuzz::check(KRKinrollAddRecord(g_kinroll, person.ptr()) && KRKinrollSave(g_kinroll), "cannot add a person");
    g_person = person.ptr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float parts[4];
    if (size < sizeof parts) return 0;
    std::memcpy(parts, data, sizeof parts);
    const base::Data picture(data + sizeof parts, data + size);

    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(g_person);
    fuzz::check(contact != nullptr, "the person makes no contact");
    contact->removePhoto();
    contact->setImageData_forFormat_cropRect(picture, kKRImageFormatOriginal,
                                             gfx::Rect(parts[0], parts[1], parts[2], parts[3]));
    fuzz::check(KRKinrollSave(g_kinroll), "a photo cannot be saved");
    KRCPersonInvalidateAllImageData(g_person);

    kp_links::CropRect crop;
    std::optional<base::Data> original = kp_links::copyImageDataAndCropRect(g_person, kKRImageFormatOriginal, &crop);
    if (picture.empty()) {
        fuzz::check(!original, "an empty picture was kept");
        return 0;
    }
    fuzz::check(original == picture, "the original is not kept as given");
    base::ImageDecodeResult header = base::ImageCodec::decodeHeader(picture);
    if (!header) return 0;
    const int64_t width = header.image->width, height = header.image->height;
    fuzz::check(crop.x >= 0 && crop.y >= 0 && crop.width > 0 && crop.height > 0 &&
                    crop.x + int64_t(crop.width) <= width && crop.y + int64_t(crop.height) <= height,
                "a crop rectangle lies outside its picture",
                describe(crop) + " in " + std::to_string(width) + " x " + std::to_string(height));

    for (int format : kKRImageDerivedFormats) {
        std::optional<base::Data> derived = kp_links::copyImageDataWithFormat(g_person, format);
        if (!derived) continue;  // the picture's header reads, its pixels do not
        base::ImageDecodeResult decoded = base::ImageCodec::decode(*derived);
        fuzz::check(static_cast<bool>(decoded), "a derived format does not decode", decoded.error);
        const KRImageRect bound = KRImageFormatPixelSize(format);
        const base::RGBAImage& image = *decoded.image;
        fuzz::check(int64_t(image.width) <= bound.width && int64_t(image.height) <= bound.height &&
                        int64_t(image.width) <= crop.width && int64_t(image.height) <= crop.height,
                    "a derived format is larger than its bounds or its crop",
                    std::to_string(format) + ": " + std::to_string(image.width) + " x " + std::to_string(image.height));
        if (format == kKRImageFormatThumbnail)
            fuzz::check(image.width == image.height, "a thumbnail is not square",
                        std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    return 0;
}
