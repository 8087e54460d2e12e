#pragma once
// Which contacts a list shows: all contacts (every source that is not a
// searchable directory), a set of groups and sources, or one searchable
// directory source. Immutable after creation, except for the source list an
// all-contacts filter computes on first use. Main thread only.
//
// Stored form (copyDictionaryRepresentation): an empty dictionary for all
// contacts; "kKRContactsFilter_DirectorySourceID" for a directory; otherwise
// the identifiers of every source and group left out
// ("kKRContactsFilter_ExcludedSourceIDs", "kKRContactsFilter_ExcludedGroupIDs"),
// so that sources and groups made later are shown. The group wrappers' older
// form ("StoreID", "GroupID", "AccountIdentifier", "Global") is read too.
// Stored dictionaries come from outside: values of the wrong type count as
// absent, identifiers that name nothing are ignored.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRKinroll.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kKRContactsFilterDirectorySourceIDKey = "kKRContactsFilter_DirectorySourceID";
inline constexpr const char* kKRContactsFilterExcludedSourceIDsKey = "kKRContactsFilter_ExcludedSourceIDs";
inline constexpr const char* kKRContactsFilterExcludedGroupIDsKey = "kKRContactsFilter_ExcludedGroupIDs";

class KRContactsFilter final : public base::Object {
public:
    using Records = std::vector<base::Ref<KRRecord>>;

    // Groups sorted by name (none when empty), sources sorted by name (none
    // when empty); shows all contacts when the sources include every
    // non-searchable source of the database.
    static base::Ref<KRContactsFilter> initWithGroups_sources_kinroll(const Records& groups, const Records& sources,
                                                                      KRKinrollRef kinroll);
    static base::Ref<KRContactsFilter> initWithKinroll(KRKinrollRef kinroll);
    static base::Ref<KRContactsFilter> initWithDirectorySource_kinroll(KRRecordRef source, KRKinrollRef kinroll);
    // Never none: a form that names nothing shows all contacts.
    static base::Ref<KRContactsFilter> newContactsFilterFromDictionaryRepresentation_withKinroll(
        const base::Dictionary* representation, KRKinrollRef kinroll);

    base::Dictionary copyDictionaryRepresentation() const;

    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    const std::optional<Records>& groups() const { return m_groups; }
    // For an all-contacts filter: every non-searchable source of the database,
    // computed on first use and kept until invalidateSourcesForAllContacts.
    const std::optional<Records>& sources();
    KRRecordRef directorySource() const { return m_directorySource.get(); }
    bool showsAllContacts() const { return m_showsAllContacts; }
    bool isDirectory() const { return static_cast<bool>(m_directorySource); }
    bool shouldChangeModelSelectionWhenDisplayed() const { return !isDirectory(); }
    void invalidateSourcesForAllContacts();

    // A record identifier read from a stored form: anything but an integer in
    // the identifiers' range counts as absent.
    static std::optional<KRRecordID> storedRecordID(const base::Dictionary& form, std::string_view key);

    std::string name() const;
    bool isEditable();
    KRRecordRef sourceForNewRecords();
    KRRecordRef groupForNewRecords();

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

    static bool sourceIsSearchable(KRRecordRef source);
    static Records sortedSourcesForSources(const Records& sources);
    static Records sortedGroupsForGroups(const Records& groups);

private:
    KRContactsFilter(KRKinrollRef kinroll) : m_kinroll(kinroll) {}
    static Records _sortedRecordsForRecords_byNameProperty(const Records& records, KRPropertyID property);
    void _getWritableSource_andGroup(KRRecordRef* source, KRRecordRef* group);
    static KRRecordRef _defaultSourceForAccountContainingSource(KRRecordRef source);
    static base::RefPtr<KRContactsFilter> _newContactsFilterFromGroupWrapperRepresentation_withKinroll(
        const base::Dictionary& representation, KRKinrollRef kinroll);

    base::RefPtr<KRKinroll> m_kinroll;
    bool m_showsAllContacts = false;
    std::optional<Records> m_groups;
    std::optional<Records> m_sources;
    base::RefPtr<KRRecord> m_directorySource;
};
