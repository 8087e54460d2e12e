#pragma once
// A person's pictures through the database (formats and sizes in KRImage.h).
//
// Changes are pending on the person's handle like its values: KRKinrollSave
// writes the original with its crop rectangle and the derived formats to the
// database (the missing ones made from one decode of the original),
// KRKinrollRevert drops them. A new original (or a new crop) drops the derived
// formats, which are made again from it; crop rectangles are clamped to the
// picture's size, read from its header. Pictures decode and encode through
// the base layer's PNG and JPEG codec, installed on first use unless another
// codec is. Derived formats are JPEG when the picture is opaque, PNG when it
// has transparency.
//
// A unified person answers the pictures of its preferred person for the image
// and refuses changes. Records of read-only sources refuse changes.

#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>

[[nodiscard]] std::optional<base::Data> KRPersonCopyImageDataWithFormat(KRRecordRef person, int format);
// The data of `format` and the crop rectangle of the original (the whole
// picture when it has none; zeros when there is no picture).
[[nodiscard]] std::optional<base::Data> KRPersonCopyImageDataAndCropRect(KRRecordRef person, int format, int* x, int* y,
                                                                         int* width, int* height);
// The original.
[[nodiscard]] std::optional<base::Data> KRPersonCopyImageData(KRRecordRef person);
bool KRPersonHasImageData(KRRecordRef person);
// A new original without a crop; empty data fails.
bool KRPersonSetImageData(KRRecordRef person, const base::Data& data, KRErrorOut error = nullptr);
// Format 2 sets the original with this crop (nothing removes every format);
// another format stores its data as given (nothing drops it).
bool KRPersonSetImageDataAndCropRect(KRRecordRef person, int format, const std::optional<base::Data>& data, int x, int y,
                                     int width, int height, KRErrorOut error = nullptr);
bool KRPersonRemoveImageData(KRRecordRef person, KRErrorOut error = nullptr);
// Drops the pictures cached in memory; the next read loads them again.
void KRCPersonInvalidateAllImageData(KRRecordRef person);

namespace kr_detail {
class Store;
// Fills `images` with a person's stored pictures.
void loadImageSet(Store& store, KRRecordID personID, KRImageSet& images);
// Writes the pictures of `images` (deriving the missing formats) as a person's.
bool writeImageSet(Store& store, KRRecordID personID, KRImageSet& images, KRErrorOut error);
}  // namespace kr_detail
