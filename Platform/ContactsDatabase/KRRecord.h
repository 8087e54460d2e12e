#pragma once
// Records: persons, groups, sources and accounts, and their values.
//
// A record belongs to at most one handle. A stored record is the handle's one
// object for its identifier; a new record (identifier -1) belongs to no
// handle until KRKinrollAddRecord, and gets its identifier written back by
// the save that stores it.
//
// Values are base::Value: strings, integers (booleans read as integers where
// the property is an integer), reals, dates (base::Date), dictionaries
// (base::Dictionary) and multi-values (a KRMultiValue object reference).
// Writes stay pending on the record's handle until KRKinrollSave and vanish on
// KRKinrollRevert; reads see the pending state first, then the stored state.
//
// Filtered and unfiltered reads: KRRecordCopyValueUnfiltered answers exactly
// what is stored (or pending). KRRecordCopyValue answers the same value as the
// record's source policy lets it be shown: a property whose maximum count is 0
// is absent; entries of a multi-value whose label the policy does not support
// are left out, and at most the maximum count of entries is answered. For a
// record whose source has no policy (every local record) both reads agree.
//
// Read-only sources: setting or removing a value of a record in a read-only
// source fails. Sound slots are the exception: they are settings of the
// device, writable on every record.

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRPolicy.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kr_detail {
struct RecordHeader;
struct SourceAttributes;
}  // namespace kr_detail

class KRRecord final : public base::Object {
public:
    static base::Ref<KRRecord> createNew(KRRecordType type, KRRecord* source);
    static base::Ref<KRRecord> createStored(KRKinroll* kinroll, const kr_detail::RecordHeader& header);
    // A read-only person standing for a link set (see KRLinking.h); `members`
    // starts with the original.
    static base::Ref<KRRecord> createUnified(std::vector<base::Ref<KRRecord>> members, KRRecord* preferredName,
                                             KRRecord* preferredImage);

    KRRecordType recordType() const { return m_type; }
    KRRecordID recordID() const { return m_id; }
    KRKinroll* kinroll() const { return m_unified ? m_unified->members.front()->kinroll() : m_kinroll; }
    bool isUnified() const { return m_unified != nullptr; }
    struct Unified {
        std::vector<base::Ref<KRRecord>> members;  // the original first
        base::Ref<KRRecord> preferredName;
        base::Ref<KRRecord> preferredImage;
    };
    const Unified* unified() const { return m_unified.get(); }
    bool isStored() const { return m_id >= 0; }

    // The record's source: for a stored record by its source identifier, for
    // a new one the source it was created in. Nothing when it has none.
    base::RefPtr<KRRecord> source() const;
    KRRecordID sourceID() const { return m_sourceID; }

    // Current (pending over stored) value; an empty Value when absent.
    base::Value value(KRPropertyID property);
    // Stores a pending change; an empty Value removes.
    void setPendingValue(KRPropertyID property, base::Value value);
    // Before the first pending change of a multi-value property of a stored
    // record: notes the stored list the edit starts from, so that the save
    // applies the edit to the list stored by then (see
    // kr_detail::mergeMultiValueEdit). That is the stored list `edited` was
    // copied from when this record read it, else the list stored now.
    void notePendingListBase(KRPropertyID property, const KRMultiValue* edited);
    // The noted lists by property (nullptr: the property had none).
    const std::map<KRPropertyID, base::RefPtr<KRMultiValue>>& pendingListBases() const { return m_pendingBases; }
    std::optional<std::string> sound(int slot);
    void setPendingSound(int slot, std::optional<std::string> tone);
    // The person's pictures: the pending set when changed, else the stored
    // one (loaded on first use). `pendingImagesForChange` starts a pending set
    // from the current one.
    KRImageSet& images();
    KRImageSet& pendingImagesForChange();
    // Drops the derived pictures kept in memory (they are made or read again).
    void invalidateCachedImages();
    // vCard lines the database has no field for, kept to be written back
    // (pending over stored, like values).
    const std::vector<std::string>& vCardExtras();
    void setPendingVCardExtras(std::vector<std::string> lines);
    const std::optional<std::vector<std::string>>& pendingVCardExtras() const { return m_pendingExtras; }

    // Source records: attributes and policy (loaded with the record).
    const kr_detail::SourceAttributes& sourceAttributes();
    KRPolicy* policy();

    // Handle bookkeeping (KRKinroll only).
    bool hasPendingChanges() const {
        return !m_pending.empty() || !m_pendingSounds.empty() || m_pendingImages || m_pendingExtras;
    }
    KRImageSet* pendingImages() { return m_pendingImages ? &*m_pendingImages : nullptr; }
    const std::map<KRPropertyID, base::Value>& pendingValues() const { return m_pending; }
    const std::map<int, std::optional<std::string>>& pendingSounds() const { return m_pendingSounds; }
    void attach(KRKinroll* kinroll) { m_kinroll = kinroll; }
    void detach() { m_kinroll = nullptr; }
    void assignStored(KRRecordID id, KRRecordID sourceID);
    void setNewSource(KRRecord* source);
    // After a commit: the pending state became the stored state.
    void commitPending();
    // Drops the pending state (revert); a new record keeps its values, which
    // are all it has.
    void discardPending();
    // Forgets the stored snapshot so the next read loads it again.
    void invalidateStored();
    // A person read for a list row: its stored single values (names, kind,
    // sort sections) given with the row, so that the multi-values are read
    // only when something asks for them. Ignored once the stored state is
    // loaded or known.
    bool needsStoredValues() const { return !m_stored && !m_storedSingles; }
    void primeStoredSingleValues(kr_detail::ValueMap values);
    // Set when another connection may have deleted the stored record.
    void setNeedsExistenceCheck(bool needed) { m_needsExistenceCheck = needed; }
    bool needsExistenceCheck() const { return m_needsExistenceCheck; }
    void markDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }

    std::string description() const override;
    ~KRRecord() override;

private:
    KRRecord(KRRecordType type);
    const kr_detail::ValueMap& stored();
    void loadSourceAttributes();

    KRRecordType m_type;
    KRRecordID m_id = kKRRecordInvalidID;
    KRRecordID m_sourceID = kKRRecordInvalidID;
    KRKinroll* m_kinroll = nullptr;      // cleared by the handle when it goes
    base::RefPtr<KRRecord> m_newSource;  // source of a new record
    std::optional<kr_detail::ValueMap> m_stored;
    std::optional<kr_detail::ValueMap> m_storedSingles;  // a person's single values, without its multi-values
    std::map<KRPropertyID, base::Value> m_pending;
    std::map<KRPropertyID, base::RefPtr<KRMultiValue>> m_pendingBases;
    // The multi-values of stored snapshots read before the current one.
    std::map<KRPropertyID, base::RefPtr<KRMultiValue>> m_earlierLists;
    std::optional<std::map<int, std::string>> m_storedSounds;
    std::map<int, std::optional<std::string>> m_pendingSounds;
    std::optional<KRImageSet> m_storedImages;
    std::optional<KRImageSet> m_pendingImages;
    std::optional<std::vector<std::string>> m_storedExtras;
    std::optional<std::vector<std::string>> m_pendingExtras;
    std::unique_ptr<kr_detail::SourceAttributes> m_sourceAttributes;
    base::RefPtr<KRPolicy> m_policy;
    bool m_dirty = false;
    bool m_needsExistenceCheck = false;
    std::unique_ptr<Unified> m_unified;
};

// Generic record access.
KRRecordID KRRecordGetRecordID(KRRecordRef record);
KRRecordType KRRecordGetRecordType(KRRecordRef record);
// The handle of a stored (or added) record; nullptr for a record in no database.
KRKinrollRef KRRecordGetKinroll(KRRecordRef record);
KRKinrollRef KRCGetKinrollForRecord(KRRecordRef record);
[[nodiscard]] base::Value KRRecordCopyValue(KRRecordRef record, KRPropertyID property);
[[nodiscard]] base::Value KRRecordCopyValueUnfiltered(KRRecordRef record, KRPropertyID property);
// An absent value (Value() or Value::null()) removes. The value must match the
// property's type; a multi-value is copied (its identifiers are kept).
bool KRRecordSetValue(KRRecordRef record, KRPropertyID property, const base::Value& value, KRErrorOut error = nullptr);
bool KRRecordRemoveValue(KRRecordRef record, KRPropertyID property, KRErrorOut error = nullptr);
// Integer value, 0 when absent (the link property answers -1 when absent).
int64_t KRRecordGetIntValue(KRRecordRef record, KRPropertyID property);
// Composite name of a person, the name of a group or source; nothing when empty.
[[nodiscard]] std::optional<std::string> KRRecordCopyCompositeName(KRRecordRef record);

// Persons.
[[nodiscard]] base::Ref<KRRecord> KRPersonCreate();
[[nodiscard]] base::Ref<KRRecord> KRPersonCreateInSource(KRRecordRef source);
// The person's source (owned reference), nullptr when it has none.
[[nodiscard]] base::RefPtr<KRRecord> KRPersonCopySource(KRRecordRef person);
// Sound slots (kKRPersonRingtoneSoundSlot, ...). Nothing clears.
[[nodiscard]] std::optional<std::string> KRPersonCopySoundIdentifierForMultiValueIdentifier(KRRecordRef person,
                                                                                            KRMultiValueIdentifier slot);
bool KRPersonSetSoundIdentifierForMultiValueIdentifier(KRRecordRef person, KRMultiValueIdentifier slot,
                                                       std::optional<std::string_view> tone, KRErrorOut error = nullptr);

// Groups.
[[nodiscard]] base::Ref<KRRecord> KRGroupCreate();
[[nodiscard]] base::Ref<KRRecord> KRGroupCreateInSource(KRRecordRef source);
[[nodiscard]] base::RefPtr<KRRecord> KRGroupCopySource(KRRecordRef group);
// Pending until save; both must be in the same database.
bool KRGroupAddMember(KRRecordRef group, KRRecordRef person, KRErrorOut error = nullptr);
// Stored and pending members, by identifier (pending new members last).
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRGroupCopyArrayOfAllMembers(KRRecordRef group);

// Sources and accounts.
bool KRSourceIsContentReadonly(KRRecordRef source);
bool KRSourceIsRemote(KRRecordRef source);
bool KRAccountSourceIsFacebook(KRRecordRef source);
bool KRAccountRecordIsFromFacebookSource(KRRecordRef record);
[[nodiscard]] std::optional<std::string> KRAccountCopyIdentifier(KRRecordRef account);
// Borrowed from the source; nullptr when the source has no policy.
KRPolicyRef KRSourceGetPolicy(KRRecordRef source);

namespace kr_detail {
// Whether a record's source is read-only (false for a record without one).
bool isInReadOnlySource(KRRecordRef record);
}  // namespace kr_detail
