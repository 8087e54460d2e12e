#pragma once
// The contacts database's operations on linked people, their unified person,
// their photos and their vCard form, as the contact model uses them, in one
// place.

#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRRecord.h"

#include <optional>
#include <vector>

namespace kp_links {

struct CropRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// A new unified person of `person` (the person itself when nothing is linked).
base::Ref<KRRecord> createUnifiedPerson(KRRecordRef person);
// The people linked with `person`, the person included.
std::vector<base::Ref<KRRecord>> copyAllLinkedPeople(KRRecordRef person);
base::RefPtr<KRRecord> copyPreferredLinkedPersonForName(KRRecordRef person);
base::RefPtr<KRRecord> copyPreferredLinkedPersonForImage(KRRecordRef person);
bool setPreferredLinkedPersonForName(KRRecordRef person);
bool setPreferredLinkedPersonForImage(KRRecordRef person);
bool linkPerson(KRRecordRef person, KRRecordRef other);
bool unlink(KRRecordRef person);

bool hasImageData(KRRecordRef person);
std::optional<base::Data> copyImageData(KRRecordRef person);
std::optional<base::Data> copyImageDataWithFormat(KRRecordRef person, int format);
std::optional<base::Data> copyImageDataAndCropRect(KRRecordRef person, int format, CropRect* crop);
bool setImageData(KRRecordRef person, const base::Data& data);
bool setImageDataAndCropRect(KRRecordRef person, const base::Data& data, int format, CropRect crop);
bool removeImageData(KRRecordRef person);

// The vCard data of one person.
std::optional<base::Data> copyVCardRepresentation(KRRecordRef person);

}  // namespace kp_links
