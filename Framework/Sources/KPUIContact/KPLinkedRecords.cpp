#include "KPUIContact/KPLinkedRecords.h"

#include "ContactsDatabase/KRLinking.h"

// Linking goes to the database library; it keeps no photos or vCard forms of
// its own yet, so those answer as for a person without them.

namespace kp_links {

base::Ref<KRRecord> createUnifiedPerson(KRRecordRef person) { return base::adoptRef(KRPersonCreateUnifiedPerson(person)); }

std::vector<base::Ref<KRRecord>> copyAllLinkedPeople(KRRecordRef person) {
    return KRPersonCopyArrayOfAllLinkedPeople(person);
}

base::RefPtr<KRRecord> copyPreferredLinkedPersonForName(KRRecordRef person) {
    return person ? base::adoptRefPtr(KRPersonCopyPreferredLinkedPersonForName(person)) : nullptr;
}
base::RefPtr<KRRecord> copyPreferredLinkedPersonForImage(KRRecordRef person) {
    return person ? base::adoptRefPtr(KRPersonCopyPreferredLinkedPersonForImage(person)) : nullptr;
}
bool setPreferredLinkedPersonForName(KRRecordRef person) {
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

bool hasImageData(KRRecordRef) { return false; }
std::optional<base::Data> copyImageData(KRRecordRef) { return std::nullopt; }
std::optional<base::Data> copyImageDataWithFormat(KRRecordRef, int) { return std::nullopt; }
std::optional<base::Data> copyImageDataAndCropRect(KRRecordRef, int, CropRect*) { return std::nullopt; }
bool setImageData(KRRecordRef, const base::Data&) { return false; }
bool setImageDataAndCropRect(KRRecordRef, const base::Data&, int, CropRect) { return false; }
bool removeImageData(KRRecordRef) { return false; }

std::optional<base::Data> copyVCardRepresentation(KRRecordRef) { return std::nullopt; }

}  // namespace kp_links
