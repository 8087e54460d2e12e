#pragma once
// The data model behind every contact list: a database handle, the displayed,
// selected and last selected contacts filters, the alphabetical sections of
// the displayed filter and a cache of lightweight rows filled on demand.
//
// Rows are addressed by their global index (0 to the row count - 1) in the
// database's name sort. For all contacts the sections come from the
// database's section offsets (no row is read) and rows are read in pages: the
// first request takes the rows asked for with 56 more on each side, later
// requests outside the cache at least 75 rows from the cache's edge, and a
// background loader prefetches 75 rows when 36 or fewer cached rows remain
// in the direction of reading. For any other filter every member is read at
// once. The cache is always one contiguous range of rows and only grows until
// invalidateDisplayedMembers.
//
// Threads: every public operation runs on the main thread. The loader runs on
// a detached thread of normal scheduling, one at a time, reading through a
// handle of its own on the same database directory. The member lock guards
// the cache, its range and the row count; the loading lock is held by the
// loader for its whole run. The main thread never waits for the loader while
// holding the member lock. Sections are stamped with the data generation they
// were read at; rows read at another generation are never merged: the loader
// drops them, and the main thread invalidates the rows and reads again.
//
// Changes: with automatic invalidation on, a change saved through this
// process's handles is only passed on to the change delegates (they decide);
// a change made elsewhere reconciles the filters, the selection and the me
// card with the database and then tells the delegates. Delegates hear every
// message last registered first; a delegate may ask for its messages to be
// held while it is busy (local changes queue each time, database changes
// once). The sort ordering is process-wide: changing it rebuilds every live
// model's rows and sections.
//
// Sort data depends on the collation locale. When the database's was made for
// another locale than the current one (at creation, at setKinroll and at each
// change of the current locale), the model has it made again on a worker
// started like the loader; until that is done the list keeps the order and
// sections it has, then it reads them again and tells the change delegates
// (modelDatabaseChange), as for a change made elsewhere.

#include "Base/NotificationCenter.h"
#include "Base/Object.h"
#include "Base/Ref.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRContactsFilter.h"
#include "KRModelDatabaseChangeDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRDelayedNotificationSender;

inline constexpr uint32_t kKRModelNotFound = 0x7FFFFFFF;
inline constexpr const char* kKRDisplayedGroupRepresentationKey = "displayedGroupRepresentation";
inline constexpr const char* kKRPersonNameOrderingKey = "personNameOrdering";
inline constexpr const char* kKRContactsSortOrderKey = "contactsSortOrder";
inline constexpr const char* kKRPeoplePickerPreferencesSavedNotification = "PeoplePickerPreferencesSaved";

// One row of a list. Holds no database record: the person is looked up again
// by identifier when needed.
class KRModelRecord final : public base::Object {
public:
    static base::Ref<KRModelRecord> initWithRecordID_highlightIndex_group_namePieces_sortKey(
        KRRecordID recordID, long highlightIndex, bool isGroup, std::vector<std::string> namePieces,
        std::optional<std::string> sortKey);

    KRRecordID recordID() const { return m_recordID; }
    const std::optional<std::string>& sortKey() const { return m_sortKey; }
    long highlightIndex() const { return m_highlightIndex; }
    bool isGroup() const { return m_isGroup; }
    const std::vector<std::string>& namePieces() const { return m_namePieces; }

private:
    KRModelRecord() = default;
    KRRecordID m_recordID = kKRRecordInvalidID;
    std::optional<std::string> m_sortKey;
    long m_highlightIndex = -1;
    bool m_isGroup = false;
    std::vector<std::string> m_namePieces;
};

struct KRModelRange {
    uint32_t location = 0;
    uint32_t length = 0;
    uint32_t end() const { return location + length; }
    friend bool operator==(const KRModelRange&, const KRModelRange&) = default;
};

struct KRModelSectionEntry {
    std::string header;  // title of the section and its index entry
    uint32_t firstRow = 0;
    uint32_t rowCount = 0;
};

// The section list: `count` entries in use out of `capacity` allocated.
struct KRModelSectionList {
    std::vector<KRModelSectionEntry> entries;  // size() is the capacity
    uint32_t count = 0;
    uint32_t capacity() const { return static_cast<uint32_t>(entries.size()); }
};
// Clears every entry; grows the storage to `needed` when it holds fewer.
void resetSectionStorage(KRModelSectionList& list, uint32_t needed);
// Drops every entry and the storage.
void freeSectionListEntries(KRModelSectionList& list);

// The database's change callbacks of a model with automatic invalidation;
// the context is the model.
void KRModelDatabaseChangedLocallyCallback(KRKinrollRef kinroll, const base::Dictionary* info, void* context);
void KRModelDatabaseChangedExternallyCallback(KRKinrollRef kinroll, const base::Dictionary* info, void* context);

class KRModel final : public base::Object {
public:
    using Rows = std::vector<base::Ref<KRModelRecord>>;

    static base::Ref<KRModel> initWithKinroll(KRKinrollRef kinroll);
    ~KRModel() override;

    // The process-wide sort ordering (0 first name, else last name), read
    // once from the database library until setSortOrdering changes it.
    static unsigned sortOrdering();
    // A stored ordering preference of the people-picker domain
    // ("contactsSortOrder", "personNameOrdering"), clamped to 0 or 1; nothing
    // when none is stored or the stored value is not an integer.
    static std::optional<unsigned> storedOrderingPreference(std::string_view key);
    // Stores a new sort ordering for every model of the process and rebuilds
    // the rows and sections of every live model.
    void setSortOrdering(unsigned ordering);
    void setDisplayNameOrdering(unsigned ordering);

    KRKinrollRef kinroll() const { return m_kinroll.ptr(); }
    // Moves the model to another handle on the same or another database: the
    // filters are rebuilt there from their stored form, the rows and sections
    // are read again and automatic invalidation follows the new handle.
    void setKinroll(KRKinrollRef kinroll);

    // Database changes.
    void setAutoInvalidateOnDatabaseChange(bool autoInvalidate);
    bool autoInvalidateOnDatabaseChange() const { return m_autoInvalidateOnDatabaseChange; }
    // The reconciliation of a change made elsewhere, without telling the delegates.
    void updateForMajorKinrollChange() { _updateForMajorKinrollChange(false); }
    // Delegates are not retained; the same delegate may be added twice, and
    // removing drops its first entry and every message held back for it.
    void addDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate);
    void removeDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate);
    std::vector<KRModelDatabaseChangeDelegate*> _databaseChangeDelegates() const;
    // Holds back a registered delegate's messages until the hold ends, when
    // they are delivered in the order they came, or dropped.
    void startDelayingNotificationsForDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate);
    void stopDelayingNotificationsForDatabaseChangeDelegate_andDeliverDelayedNotifications(
        KRModelDatabaseChangeDelegate* delegate, bool deliver);
    void _modelDatabaseChangedLocally(const base::Dictionary* info);
    void _modelDatabaseChangedExternally() { _updateForMajorKinrollChange(true); }
    void _updateForMajorKinrollChange(bool notifyDelegates);

    // Filters and selection.
    KRContactsFilter* displayedContactsFilter() const { return m_displayedContactsFilter.get(); }
    KRContactsFilter* selectedContactsFilter() const { return m_selectedContactsFilter.get(); }
    void setDisplayedContactsFilter(KRContactsFilter* filter);
    void setSelectedContactsFilter(KRContactsFilter* filter);
    // Read from the people-picker preferences on first use; all contacts
    // when nothing usable is stored.
    KRContactsFilter* lastSelectedContactsFilter();
    // Keeps the filter and stores it (then posts the preferences-saved notice),
    // except while the model is on the handle given below.
    void setLastSelectedContactsFilter(KRContactsFilter* filter);
    // A handle (a test harness's database) on which the model keeps its choice
    // of filter without storing it over the user's; none stores on every handle.
    void setKinrollNotStoringSelection(KRKinrollRef kinroll) { m_kinrollNotStoringSelection = kinroll; }
    void invalidateLastSelectedContactsFilter();
    KRRecordRef groupForNewRecords() const;
    KRRecordRef sourceForNewRecords() const;
    const std::vector<base::Ref<KRRecord>>& allSources() const { return m_lastSeenSources; }
    const std::vector<base::Ref<KRRecord>>& allGroups() const { return m_lastSeenGroups; }
    KRRecordRef selectedPerson() const { return m_selectedPerson.get(); }
    void setSelectedPerson(KRRecordRef person);
    KRRecordID meID() const { return m_meID; }
    unsigned displayOrdering() const { return m_displayOrdering; }

    // Sections and rows.
    const KRModelSectionList& displayedMemberSectionLists() const { return m_sectionLists; }
    uint32_t displayedMemberSectionListsCount() const { return m_sectionLists.count; }
    uint32_t numberOfDisplayedMembers() const;
    // Whether a read of the list since its sections were last computed could
    // not be made (a damaged file): the rows and counts may be short, and the
    // list shows its error message instead.
    bool didFailToRead() const;
    Rows displayedMembersInRange(KRModelRange range);
    void prepareDisplayedMembersInRange(KRModelRange range) { (void)displayedMembersInRange(range); }
    Rows allCachedModelRecords();
    KRRecordRef displayedMemberAtIndex(uint32_t index);
    void copyDisplayedNamePieces_isGroup_highlightIndex_forMemberID_atindex(std::vector<std::string>* namePieces,
                                                                            bool* isGroup, long* highlightIndex,
                                                                            KRRecordID* memberID, uint32_t index);
    uint32_t indexForDisplayedMember(KRRecordRef person);
    void invalidateDisplayedMembers();
    // Before a jump to `rows` (the list's section index): when they lie more
    // than the first read's margin (56 rows) outside the cached rows of all
    // contacts, drops the cache with invalidateDisplayedMembers, so that the
    // next read takes only the rows around them rather than every row
    // between. Answers whether it dropped the cache.
    bool invalidateDisplayedMembersBeforeJumpToRange(KRModelRange rows);
    void resetSectionList();
    // Outside rows (a search result), or none to go back to the filter's rows.
    void setFilteredDisplayedMembers(const std::vector<base::Ref<KRRecord>>* people);
    bool displayedMembersAreSearchResults() const { return m_displayedMembersAreSearchResults; }
    const std::map<std::string, std::string>& headerSortKeyToHeaderStringDictionary();
    void resetSortKeyToHeaderStringDictionary();
    static bool shouldUsePartialLoadingForContactsFilter(const KRContactsFilter* filter);

    // What the cache holds now (tests and diagnostics).
    KRModelRange displayedMemberPreparedRange() const;
    bool isLoadingInBackground() const;

    // How the loader is started: by default a detached thread of normal
    // scheduling. Tests replace it to run the loader when they choose.
    using ThreadStarter = std::function<bool(std::function<void()> task)>;
    static void setBackgroundThreadStarter(ThreadStarter starter);

    struct State;  // shared with the loader, which may outlive the model

private:
    explicit KRModel(KRKinrollRef kinroll);
    struct DelegateEntry;
    void _cacheMeID();
    // Visits each delegate, last registered first, from the list as it was
    // when the walk began; an entry removed meanwhile is skipped.
    bool _databaseChangeDelegatesContains(KRModelDatabaseChangeDelegate* delegate) const;
    void _forEachDatabaseChangeDelegate(const std::function<void(base::Object& delegate)>& visit);
    void _waitUntilBackgroundThreadFinished();
    Rows _partialDisplayedGroupMembersInRange(KRModelRange range);
    Rows _displayedGroupMembersInRange();
    void _computePartialSectionList(uint32_t minimumCapacity);
    void _computeFullSectionList(uint32_t minimumCapacity);
    std::string _headerForSortKey(const std::optional<std::string>& key);
    void _noteRepeatedHeaders();
    // Starts the rebuild of outdated sort data unless one runs (a locale
    // change meanwhile is looked at again when it ends).
    void _rebuildSortDataIfOutdated();
    void _sortDataRebuilt();
    // modelSelectedPersonWasDeleted (when it was) and modelDatabaseChange to every delegate.
    void _tellDelegatesOfDatabaseChange(bool selectedPersonWasDeleted);
    std::vector<base::Ref<KRRecord>> _groupsAndSourcesOfDisplayedFilter(std::vector<base::Ref<KRRecord>>* sources);

    base::Ref<KRKinroll> m_kinroll;
    std::shared_ptr<State> m_state;
    KRModelSectionList m_sectionLists;
    std::optional<std::map<std::string, std::string>> m_headerSortKeyToHeaderString;
    bool m_displayedMembersAreSearchResults = false;
    // Reads started again because the database moved on under them (a writer
    // on another connection, such as the sort data made again on a worker).
    int m_retriesAfterGenerationChange = 0;
    base::RefPtr<KRRecord> m_selectedPerson;
    unsigned m_displayOrdering = 0;
    std::vector<std::shared_ptr<DelegateEntry>> m_databaseChangeDelegates;
    base::RefPtr<KRDelayedNotificationSender> m_delayedNotificationHandler;
    bool m_autoInvalidateOnDatabaseChange = false;
    base::ObserverToken m_sortOrderingObserver;
    base::ObserverToken m_localeObserver;
    bool m_rebuildingSortData = false;
    std::vector<base::Ref<KRRecord>> m_lastSeenSources;
    std::vector<base::Ref<KRRecord>> m_lastSeenGroups;
    KRRecordID m_meID = kKRRecordInvalidID;
    base::RefPtr<KRContactsFilter> m_displayedContactsFilter;
    base::RefPtr<KRContactsFilter> m_selectedContactsFilter;
    base::RefPtr<KRContactsFilter> m_lastSelectedContactsFilter;
    base::WeakPtr<KRKinroll> m_kinrollNotStoringSelection;
};
