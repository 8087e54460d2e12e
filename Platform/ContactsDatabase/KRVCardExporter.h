#pragma once
// People as vCards and back, through KRVCardRecord.
//
// A person's card carries every value of the person record (names, kind,
// organisation, note, birthday, each multi-value with its labels), its
// original picture, and the properties of an imported card the database has
// no field for, with the second of any value a person holds one of (kept
// with the record and written back in their order, with their groups, in the
// encoding of the version written). Mode 1 writes vCard 3.0, mode 0 vCard 2.1.

#include "ContactsDatabase/KRTypes.h"
#include "ContactsDatabase/KRVCardRecord.h"

#include <string>
#include <vector>

class KRVCardExporter {
public:
    static base::Data vCardRepresentationOfRecord(KRRecordRef person, int mode);
    static base::Data vCardRepresentationOfRecords(const std::vector<base::Ref<KRRecord>>& people, int mode);
};

// The vCard 3.0 data of several people, one card each; no data when a read of
// them failed (the handle's last read error says why), never cards cut short.
base::Data KRPersonCreateVCardRepresentationWithPeople(const std::vector<base::Ref<KRRecord>>& people);
// The people of vCard data (several cards per data), new and in no database.
// None, and `error` (when given) set to the reader's reason, when the data is
// too large, not text or holds no card.
std::vector<base::Ref<KRRecord>> KRPersonCreatePeopleFromVCardRepresentation(const base::Data& data,
                                                                             std::string* error = nullptr);
// The same, created in `source` (not added to its database yet).
std::vector<base::Ref<KRRecord>> KRPersonCreatePeopleInSourceWithVCardRepresentation(KRRecordRef source,
                                                                                     const base::Data& data,
                                                                                     std::string* error = nullptr);

// The card fields of a person and the person of card fields.
KRVCardFields KRVCardFieldsFromPerson(KRRecordRef person);
// Writes the fields into `person` (pending on its handle); false when a
// value was refused.
bool KRPersonSetVCardFields(KRRecordRef person, const KRVCardFields& fields);
