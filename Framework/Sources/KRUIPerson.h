#pragma once
// One person record of the contacts database with its source and that
// source's database handle, as the contact list, the people picker and the
// legacy card ask about it. Works with the database's integer property
// identifiers; never builds a unified person. Main thread only. Nothing here
// saves the database.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/AccountsService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KRUIPerson : public base::Object {
public:
    // No record gives no wrapper.
    static base::RefPtr<KRUIPerson> initWithKRPerson(KRRecordRef record);
    static base::RefPtr<KRUIPerson> personWithKRPerson(KRRecordRef record) { return initWithKRPerson(record); }
    // The person with that identifier; a database must be given.
    static base::RefPtr<KRUIPerson> initWithKRRecordID_fromKinroll(KRRecordID recordID, KRKinrollRef kinroll);
    static base::RefPtr<KRUIPerson> personWithKRRecordID_fromKinroll(KRRecordID recordID, KRKinrollRef kinroll) {
        return initWithKRRecordID_fromKinroll(recordID, kinroll);
    }
    // A new person outside any database.
    static base::Ref<KRUIPerson> person();
    // A new person in the source; a source must be given.
    static base::Ref<KRUIPerson> personInSource(KRRecordRef source);
    // A new person in the database's default source. The record is not added
    // to the handle: whoever keeps it calls addToKinroll before saving, so a
    // cancelled new contact leaves nothing behind for another save to store.
    static base::Ref<KRUIPerson> personInKinroll(KRKinrollRef kinroll);

    // A new wrapper of the same record, source and database.
    base::Ref<KRUIPerson> copy() const;

    // The accounts store handed to the primary-source-name question (none by default).
    static void setAccountStore(std::shared_ptr<svc::AccountsStore> store);

    KRRecordRef record() const { return m_record.ptr(); }
    KRRecordRef source() const { return m_source.get(); }
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    KRRecordID recordID() const { return KRRecordGetRecordID(record()); }
    KRRecordType recordType() const { return KRRecordGetRecordType(record()); }
    bool hasValidRecordID() const { return recordID() != kKRRecordInvalidID; }
    bool recordWasDeleted() const;

    // Saved records are equal by record identifier, database and source; a
    // record not yet saved is equal only to wrappers of the same record object.
    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

    // The record's link value is set.
    bool hasLinkedPeople() const;
    // One wrapper per person linked with the record (the record itself
    // included), in the database's order. Built on first use and kept for
    // this wrapper's life: later link changes are not seen.
    const std::vector<base::Ref<KRUIPerson>>& linkedPeople() const;
    size_t linkedPeopleCount() const { return linkedPeople().size(); }
    // Links the two records; not saved.
    bool linkToPerson(const KRUIPerson& other);
    // The linked person the database prefers for the name / the photo; this
    // wrapper when there is none.
    base::Ref<KRUIPerson> preferredPersonForName() const;
    base::Ref<KRUIPerson> preferredPersonForPhoto() const;
    // Not saved.
    void setAsPreferredPersonForName();
    void setAsPreferredPersonForPhoto();
    std::optional<std::string> preferredName() const;
    // One of the linked people is linked with the database's me card.
    bool isMeCard() const;
    // This wrapper while its record exists; after a deletion the first other
    // linked person that still exists; nothing when there is none.
    base::RefPtr<KRUIPerson> reloadFromDB() const;
    // YES also when there are no linked people.
    bool areAllLinkedPeopleReadonly() const;
    // In linked-people order; people without a policy are left out.
    std::vector<KRPolicyRef> policiesForAllLinkedPeople() const;

    bool isReadonly() const;
    // NO for a person with linked people; else whether its source is remote.
    bool isRemote() const;
    KRPolicyRef policy() const;
    std::string primarySourceName() const;
    std::string secondarySourceName() const;
    bool isFromFacebook() const;

    std::optional<std::string> name() const;
    std::optional<std::string> phoneticName() const;
    std::optional<std::string> nameIgnoringOrganization(bool ignoringOrganization) const;

    // The record's picture in the thumbnail format.
    std::optional<base::Data> photoThumbnail() const;
    std::optional<base::Data> preferredPhotoThumbnail() const { return preferredPersonForPhoto()->photoThumbnail(); }
    bool hasPhoto() const;
    bool hasPreferredPhoto() const { return preferredPersonForPhoto()->hasPhoto(); }

    // The unfiltered value; the caller keeps it.
    base::Value copyPropertyValue(KRPropertyID property) const;
    // Display text of a string or multi-value property (see the .cpp).
    base::Value valueForProperty(KRPropertyID property) const;
    void setValue_forProperty(const base::Value& value, KRPropertyID property);
    void removePropertyValue(KRPropertyID property);
    // NO when the source's policy limits the property to its own labels.
    bool allowsCustomLabelsForProperty(KRPropertyID property) const;
    // Copies the other person's names into the ones this record lacks; not saved.
    void setNamePropertiesFromPerson(const KRUIPerson& other);
    // Merges the given properties (every one when none are given) of a person
    // read from a vCard into this record, and saves its database when
    // something changed (see KRRecordMerger).
    void mergeProperties_fromRecord(const std::optional<std::vector<KRPropertyID>>& properties, KRRecordRef record);
    void mergeValuesFromRecord(KRRecordRef record);

    // 0 person (also when no kind is stored), 1 any other kind.
    int kind() const;
    bool updatePersonKindFromName();
    bool updateNewPersonKindFromName();

    bool addToKinroll(KRKinrollRef kinroll);
    bool addToGroup(KRRecordRef group);

protected:
    KRUIPerson(KRRecordRef record, base::RefPtr<KRRecord> source, base::RefPtr<KRKinroll> kinroll);

private:
    bool _updatePersonKindFromNamePreserveOrganizationKind(bool preserve);
    bool sameDatabase(const KRUIPerson& other) const;
    // A wrapper of `record`, or this one when it is absent or this wrapper's record.
    base::Ref<KRUIPerson> wrapperOf(base::RefPtr<KRRecord> record) const;

    base::Ref<KRRecord> m_record;
    base::RefPtr<KRRecord> m_source;
    base::RefPtr<KRKinroll> m_kinroll;
    mutable std::optional<std::vector<base::Ref<KRUIPerson>>> m_linkedPeople;
};
