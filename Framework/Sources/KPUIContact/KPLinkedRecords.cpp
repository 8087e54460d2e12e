#include "KPUIContact/KPLinkedRecords.h"

// The database in use links no people and keeps no photos or vCard forms of
// its own yet: the answers of a person linked to no one.

namespace kp_links {

base::Ref<KRRecord> createUnifiedPerson(KRRecordRef person) { return base::Ref<KRRecord>(*person); }

std::vector<base::Ref<KRRecord>> copyAllLinkedPeople(KRRecordRef person) {
    std::vector<base::Ref<KRRecord>> people;
    if (person) people.emplace_back(*person);
    return people;
}

base::RefPtr<KRRecord> copyPreferredLinkedPersonForName(KRRecordRef) { return nullptr; }
base::RefPtr<KRRecord> copyPreferredLinkedPersonForImage(KRRecordRef) { return nullptr; }
bool setPreferredLinkedPersonForName(KRRecordRef) { return false; }
bool setPreferredLinkedPersonForImage(KRRecordRef) { return false; }
bool linkPerson(KRRecordRef, KRRecordRef) { return false; }
bool unlink(KRRecordRef) { return false; }

bool hasImageData(KRRecordRef) { return false; }
std::optional<base::Data> copyImageData(KRRecordRef) { return std::nullopt; }
std::optional<base::Data> copyImageDataWithFormat(KRRecordRef, int) { return std::nullopt; }
std::optional<base::Data> copyImageDataAndCropRect(KRRecordRef, int, CropRect*) { return std::nullopt; }
bool setImageData(KRRecordRef, const base::Data&) { return false; }
bool setImageDataAndCropRect(KRRecordRef, const base::Data&, int, CropRect) { return false; }
bool removeImageData(KRRecordRef) { return false; }

std::optional<base::Data> copyVCardRepresentation(KRRecordRef) { return std::nullopt; }

}  // namespace kp_links
