/*
 * Forwards the contact model's requests about linked people, photos and vCards to the database
 * library. Where a null person is checked, the answer is a null pointer, false or nullopt and the
 * library is not called. Creating the unified person, listing linked people, linking and unlinking
 * pass their arguments straight on, so there the library decides what null means.
 */
#include "KPUIContact/KPLinkedRecords.h"

#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRVCardExporter.h"

// Linking, pictures and vCard forms go to the database library.

namespace kp_links {

base::Ref<KRRecord> createUnifiedPerson(KRRecordRef person) { return KRPersonCreateUnifiedPerson(person); }

std::vector<base::Ref<KRRecord>> copyAllLinkedPeople(KRRecordRef person) {
    return KRPersonCopyArrayOfAllLinkedPeople(person);
}

base::RefPtr<KRRecord> copyPreferredLinkedPersonForName(KRRecordRef person) {
    if (!person) return nullptr;
    return KRPersonCopyPreferredLinkedPersonForName(person);
}
base::RefPtr<KRRecord> copyPreferredLinkedPersonForImage(KRRecordRef person) {
    if (!person) return nullptr;
    return KRPersonCopyPreferredLinkedPersonForImage(person);
}
bool setPreferredLinkedPersonForName(KRRecordRef person) {
    // True says only that there was a person to pass on; the library call's outcome is not
    // reported.
    if (!person) return false;
    KRPersonSetPreferredLinkedPersonForName(person);
    return true;
}
bool setPreferredLinkedPersonForImage(KRRecordRef person) {
    if (!person) return false;
    KRPersonSetPreferredLinkedPersonForImage(person);
    return true;
}
bool linkPerson(KRRecordRef person, KRRecordRef other) { return KRPersonLinkPerson(person, other); }
bool unlink(KRRecordRef person) { return KRPersonUnlink(person); }

bool hasImageData(KRRecordRef person) { return person && KRPersonHasImageData(person); }
std::optional<base::Data> copyImageData(KRRecordRef person) {
    return person ? KRPersonCopyImageData(person) : std::nullopt;
}
std::optional<base::Data> copyImageDataWithFormat(KRRecordRef person, int format) {
    return person ? KRPersonCopyImageDataWithFormat(person, format) : std::nullopt;
}
std::optional<base::Data> copyImageDataAndCropRect(KRRecordRef person, int format, CropRect* crop) {
    if (!person) return std::nullopt;
    // Reading into a local lets callers pass a null crop. The rectangle starts as zeros and is
    // copied out even when no image data comes back, while a null person leaves the caller's crop
    // untouched.
    CropRect read;
    std::optional<base::Data> data =
        KRPersonCopyImageDataAndCropRect(person, format, &read.x, &read.y, &read.width, &read.height);
    if (crop) *crop = read;
    return data;
}
bool setImageData(KRRecordRef person, const base::Data& data) { return person && KRPersonSetImageData(person, data); }
bool setImageDataAndCropRect(KRRecordRef person, const base::Data& data, int format, CropRect crop) {
    // The library takes the format before the data, the reverse of this function's order.
    return person && KRPersonSetImageDataAndCropRect(person, format, data, crop.x, crop.y, crop.width, crop.height);
}
bool removeImageData(KRRecordRef person) { return person && KRPersonRemoveImageData(person); }

std::optional<base::Data> copyVCardRepresentation(KRRecordRef person) {
    if (!person) return std::nullopt;
    // The library call works on a list, so the one person is wrapped in a counted reference. Empty
    // output becomes nullopt, so a caller that gets data has at least one byte.
    base::Data data = KRPersonCreateVCardRepresentationWithPeople({base::Ref<KRRecord>(*person)});
    if (data.empty()) return std::nullopt;
    return data;
}

}  // namespace kp_links
