#pragma once
// Linked people: records of one person in several sources, shown as one.
//
// A link set is a set of persons of one database; an unlinked person is a set
// of one. Every change (link, unlink, preferred persons) is pending on the
// handle until KRKinrollSave and dropped by KRKinrollRevert. Removing a person
// takes it out of its set first.
//
// - kKRPersonLinkProperty: -1 when unlinked; the stored set's identifier when
//   linked (0 while the set exists only in pending changes).
// - KRPersonCopyArrayOfAllLinkedPeople always includes the person itself;
//   stored members come in identifier order, pending ones in linking order.
// - The preferred persons for name and image are the person itself when
//   unlinked. Linking keeps the preferred persons of the first person's set.
//
// The unified person (KRPersonCreateUnifiedPerson) is a read-only record that
// answers every read of a contact:
// - names (prefix, first, middle, last, suffix, nickname, phonetic names) and
//   the sort-section values come from the preferred person for the name;
// - another single value comes from the first member that has it, the
//   original first, then the others in link order;
// - a multi-value joins the entries of every member in that order. Entries
//   keep their member's identifiers, except that an identifier already taken
//   by an earlier entry gets the next free one; so the original's identifiers
//   are always its own;
// - the filtered read joins each member's filtered values (its own source's
//   policy);
// - source, record identifier and sound slots are the original's; setting a
//   sound sets the original's; setting or removing a value fails;
// - images are those of the preferred person for the image.
// It is a snapshot of the link set: build it again after the set changes.
//
// KRPersonLinker links a newly added person with the people the database
// considers the same one: persons of another source, of the same kind, whose
// names are equal ignoring case and accents (first, middle and last name for a
// person; the organisation for an organisation). A person without such a name
// is linked with nobody.

#include "ContactsDatabase/KRTypes.h"

#include <vector>

bool KRPersonLinkPerson(KRRecordRef person, KRRecordRef other, KRErrorOut error = nullptr);
bool KRPersonUnlink(KRRecordRef person, KRErrorOut error = nullptr);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRPersonCopyArrayOfAllLinkedPeople(KRRecordRef person);
[[nodiscard]] base::Ref<KRRecord> KRPersonCreateUnifiedPerson(KRRecordRef person);
[[nodiscard]] base::Ref<KRRecord> KRPersonCopyPreferredLinkedPersonForName(KRRecordRef person);
[[nodiscard]] base::Ref<KRRecord> KRPersonCopyPreferredLinkedPersonForImage(KRRecordRef person);
void KRPersonSetPreferredLinkedPersonForName(KRRecordRef person);
void KRPersonSetPreferredLinkedPersonForImage(KRRecordRef person);

class KRPersonLinker : public base::Object {
public:
    static base::Ref<KRPersonLinker> initWithKinroll(KRKinrollRef kinroll);
    // Links `person` (added to the handle, not necessarily saved) with the
    // people the rule above finds; answers the people it linked it with.
    std::vector<base::Ref<KRRecord>> linkNewlyAddedPerson(KRRecordRef person);

protected:
    explicit KRPersonLinker(KRKinrollRef kinroll);

private:
    base::Ref<KRKinroll> m_kinroll;
};

namespace kr_detail {
base::Value unifiedValue(KRRecord& unified, KRPropertyID property, bool filtered);
}  // namespace kr_detail
