/*
 * Serves and changes a person's pictures, which each record keeps as a KRImageSet. Picture reads
 * go to the set of the record that imageOwner picks. A change passes checkWritable first, then
 * edits the person's pending set, then calls noteChanged so that the handle knows of it. The codec
 * is installed before calls that may need pixels or a picture's size. At the bottom, loadImageSet
 * and writeImageSet carry a set between the store's rows and memory.
 */
#include "ContactsDatabase/KRPersonImage.h"

#include "Base/Assert.h"
#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRStore.h"

#include <algorithm>

namespace {

using kr_detail::fail;

constexpr int kJPEGQuality = 90;

KRImageCodec baseCodec() {
    KRImageCodec codec;
    codec.decode = [](const base::Data& data) -> std::optional<KRImagePixels> {
        base::ImageDecodeResult result = base::ImageCodec::decode(data);
        if (!result) return std::nullopt;
        return KRImagePixels{result.image->width, result.image->height, std::move(result.image->pixels)};
    };
    codec.encode = [](const KRImagePixels& pixels) -> base::Data {
        base::RGBAImage image{pixels.width, pixels.height, pixels.rgba};
        bool opaque = true;
        // Alpha is every fourth byte from index 3, so a 2 by 1 picture is tested at 3 and 7. The
        // scan ends at the first value other than 255, and one such pixel is enough to choose PNG,
        // because JPEG would lose the transparency.
        for (size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
        return opaque ? base::ImageCodec::encodeJPEG(image, kJPEGQuality) : base::ImageCodec::encodePNG(image);
    };
    // The pixels come back with the decoder's own width and height, which need not equal the ones
    // asked for, so callers must take the size from the result.
    codec.decodeAtLeast = [](const base::Data& data, uint32_t width, uint32_t height) -> std::optional<KRImagePixels> {
        base::ImageDecodeResult result = base::ImageCodec::decodeAtLeast(data, width, height);
        if (!result) return std::nullopt;
        return KRImagePixels{result.image->width, result.image->height, std::move(result.image->pixels)};
    };
    codec.measure = [](const base::Data& data) -> std::optional<KRImageRect> {
        base::ImageDecodeResult result = base::ImageCodec::decodeHeader(data);
        if (!result) return std::nullopt;
        return KRImageRect{0, 0, int(result.image->width), int(result.image->height)};
    };
    return codec;
}

void installCodecIfNone() {
    if (!KRImageHasCodec()) KRImageSetCodec(baseCodec());
}

// The record whose pictures a read answers: a unified person's preferred
// person for the image, else the person itself.
base::Ref<KRRecord> imageOwner(KRRecordRef person) {
    if (person->isUnified()) return person->unified()->preferredImage;
    return base::Ref<KRRecord>(*person);
}

// Runs before pendingImagesForChange in each setter, so a refused call leaves no pending pictures
// behind. The person is the one passed in, not its imageOwner: a unified person is refused rather
// than redirected.
bool checkWritable(KRRecordRef person, KRErrorOut error) {
    if (person->recordType() != kKRPersonType)
        return fail(error, KRErrorCode::InvalidArgument, "only persons have pictures");
    if (person->isUnified()) return fail(error, KRErrorCode::InvalidArgument, "a unified person is read-only");
    if (kr_detail::isInReadOnlySource(person))
        return fail(error, KRErrorCode::ReadOnlySource, "the record's source does not accept changes");
    return true;
}

// A person outside any handle still keeps its pending pictures; there is just no handle to tell.
void noteChanged(KRRecordRef person) {
    if (KRKinroll* kinroll = person->kinroll()) kinroll->noteChanged(person);
}

}  // namespace

std::optional<base::Data> KRPersonCopyImageDataWithFormat(KRRecordRef person, int format) {
    KR_ASSERT(person, "no person");
    installCodecIfNone();
    return imageOwner(person)->images().dataForFormat(format);
}

std::optional<base::Data> KRPersonCopyImageDataAndCropRect(KRRecordRef person, int format, int* x, int* y, int* width,
                                                           int* height) {
    KR_ASSERT(person, "no person");
    installCodecIfNone();
    // The temporary Ref ends with this statement, so the reference relies on the person, or its
    // unified data, still holding the owner. The caller must keep the person alive during the
    // call.
    KRImageSet& images = imageOwner(person)->images();
    std::optional<base::Data> data = images.dataForFormat(format);
    KRImageRect crop;
    // The rectangle describes the original even when `format` names a smaller picture: an
    // uncropped original of 640 by 480 answers 0, 0, 640, 480 for every format. It is filled
    // independently of the data, so it can be set when the result is nothing.
    if (images.cropRect()) {
        crop = *images.cropRect();
    } else if (std::optional<KRImageRect> size = images.originalSize()) {
        crop = *size;
    }
    if (x) *x = crop.x;
    if (y) *y = crop.y;
    if (width) *width = crop.width;
    if (height) *height = crop.height;
    return data;
}

std::optional<base::Data> KRPersonCopyImageData(KRRecordRef person) {
    return KRPersonCopyImageDataWithFormat(person, kKRImageFormatOriginal);
}

// Asks only whether a picture exists, so no codec is installed here.
bool KRPersonHasImageData(KRRecordRef person) {
    KR_ASSERT(person, "no person");
    return imageOwner(person)->images().hasImage();
}

bool KRPersonSetImageData(KRRecordRef person, const base::Data& data, KRErrorOut error) {
    KR_ASSERT(person, "no person");
    if (!checkWritable(person, error)) return false;
    if (data.empty()) return fail(error, KRErrorCode::InvalidArgument, "no picture data");
    installCodecIfNone();
    person->pendingImagesForChange().setOriginal(data);
    noteChanged(person);
    return true;
}

bool KRPersonSetImageDataAndCropRect(KRRecordRef person, int format, const std::optional<base::Data>& data, int x, int y,
                                     int width, int height, KRErrorOut error) {
    KR_ASSERT(person, "no person");
    if (!checkWritable(person, error)) return false;
    if (format != kKRImageFormatOriginal && KRImageFormatPixelSize(format).width == 0)
        return fail(error, KRErrorCode::InvalidArgument, "no such picture format");
    // Missing data is a request to remove, while present but empty data is an error; the two must
    // stay apart. The crop arguments count only for the original and are ignored for other
    // formats.
    if (data && data->empty()) return fail(error, KRErrorCode::InvalidArgument, "no picture data");
    installCodecIfNone();
    KRImageSet& images = person->pendingImagesForChange();
    if (format == kKRImageFormatOriginal)
        images.setOriginal(data, data ? std::optional<KRImageRect>(KRImageRect{x, y, width, height}) : std::nullopt);
    else images.setFormat(format, data);
    noteChanged(person);
    return true;
}

// Succeeds and notes a change even when the person has no picture.
bool KRPersonRemoveImageData(KRRecordRef person, KRErrorOut error) {
    KR_ASSERT(person, "no person");
    if (!checkWritable(person, error)) return false;
    person->pendingImagesForChange().setOriginal(std::nullopt);
    noteChanged(person);
    return true;
}

// Skips checkWritable because only memory is affected, so unified persons and those of read-only
// sources are accepted too.
void KRCPersonInvalidateAllImageData(KRRecordRef person) {
    KR_ASSERT(person, "no person");
    imageOwner(person)->invalidateCachedImages();
}

namespace kr_detail {

// Without a stored original the set is left as it was, and any derived rows are ignored. The
// original must go in before the others, since setting an original drops the derived formats.
void loadImageSet(Store& store, KRRecordID personID, KRImageSet& images) {
    std::vector<StoredImage> stored = store.loadImages(personID);
    auto original = std::find_if(stored.begin(), stored.end(),
                                 [](const StoredImage& image) { return image.format == kKRImageFormatOriginal; });
    if (original == stored.end()) return;
    std::optional<KRImageRect> crop;
    if (original->crop)
        crop = KRImageRect{(*original->crop)[0], (*original->crop)[1], (*original->crop)[2], (*original->crop)[3]};
    // Stored crops were clamped when they were set.
    images.setStoredOriginal(std::move(original->data), crop);
    // The original's data has been moved out by now; the format test keeps this loop from using it
    // again.
    for (StoredImage& image : stored)
        if (image.format != kKRImageFormatOriginal) images.setFormat(image.format, std::move(image.data));
}

// A set without an original passes an empty list to the store. Otherwise the original comes first
// and is the only entry with a crop, in the order x, y, width, height that loadImageSet reads
// back.
bool writeImageSet(Store& store, KRRecordID personID, KRImageSet& images, KRErrorOut error) {
    std::vector<StoredImage> stored;
    if (std::optional<base::Data> original = images.dataForFormat(kKRImageFormatOriginal)) {
        installCodecIfNone();
        StoredImage image{kKRImageFormatOriginal, std::move(*original), std::nullopt};
        if (auto crop = images.cropRect()) image.crop = std::array<int, 4>{crop->x, crop->y, crop->width, crop->height};
        stored.push_back(std::move(image));
        // Must come before the loop, so that the missing formats are made together. A format that
        // still has no data afterwards is left out of the list.
        images.deriveMissingFormats();
        for (int format : kKRImageDerivedFormats)
            if (std::optional<base::Data> data = images.dataForFormat(format))
                stored.push_back({format, std::move(*data), std::nullopt});
    }
    return store.writeImages(personID, stored, error);
}

}  // namespace kr_detail
