/*
 * Serves a contact list as rows and sections. The section list comes first and fixes the row count
 * and the data generation; rows then come from a cached window that grows page by page when all
 * contacts are shown, and in one read for groups and sources. A loader thread widens the window
 * ahead of the reader through its own handle, touching nothing but the shared State. A change of
 * filter, ordering, handle or data waits for the loader, drops the window and computes the
 * sections again. After an outside database change the filters are reconciled first, then
 * delegates are told, at once or when their held messages are delivered.
 */
#include "KRModel.h"

#include "Base/DistributedNotificationCenter.h"
#include "Base/Format.h"
#include "Base/Locale.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/Preferences.h"
#include "Base/ProcessSetting.h"
#include "Base/RecursiveLock.h"
#include "Base/RunLoop.h"
#include "Base/Thread.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "KRDelayedNotificationSender.h"
#include "KRModelDatabase.h"
#include "Services/ProcessAssertions.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace {

constexpr uint32_t kFirstFetchMargin = 56;        // rows on each side of the first request
constexpr uint32_t kPageSize = 75;                // least rows a later fetch or a prefetch takes
constexpr uint32_t kPrefetchThreshold = 36;       // cached rows left that start a prefetch
constexpr int kRetriesAfterGenerationChange = 3;  // fresh starts of one read when the database moves on

// Posted in-process when the sort ordering changes, so that every live model
// rebuilds its rows in the new order.
constexpr const char* kSortOrderingDidChangeNotification = "KRModelSortOrderingDidChange";
constexpr const char* kDatabaseChangedAssertionName = "com.orvane.Kinroll.KRModelDatabaseChanged";

// Declared without a body: it serves as a template argument that keeps this setting's type apart
// from another ProcessSetting of unsigned.
struct SortOrderingTag;
using SortOrderingSetting = base::ProcessSetting<unsigned, SortOrderingTag>;

struct ThreadStarterTag;
// The host's or a test's way to start the loader thread; unset, a detached thread.
using InjectedThreadStarter = base::ProcessSetting<KRModel::ThreadStarter, ThreadStarterTag>;

// Answers false when no thread was started. Both callers raise a busy flag before they call and
// must lower it again on false, or no later load or rebuild would start.
bool startThread(std::function<void()> task) {
    if (std::optional<KRModel::ThreadStarter> starter = InjectedThreadStarter::get()) return (*starter)(std::move(task));
    return base::Thread::detachNewThread(std::move(task), base::ThreadOptions{"KRModel loader", 0});
}

// An empty inner range counts as covered when it lies within or at the edge of the outer one: {50,
// 100} covers {150, 0} but not {149, 2}, which ends at 151. Callers that need rows test the length
// as well.
bool covers(KRModelRange outer, KRModelRange inner) {
    return outer.location <= inner.location && inner.end() <= outer.end();
}

// An empty range is left out, so that its location 0 does not pull the result to the start of the
// list. Otherwise the result spans both, gap included: {100, 50} and {150, 75} give {100, 125}.
// Pass ranges that touch, because a gap would be counted as rows held.
KRModelRange unionRange(KRModelRange a, KRModelRange b) {
    if (a.length == 0) return b;
    if (b.length == 0) return a;
    const uint32_t location = std::min(a.location, b.location);
    return {location, std::max(a.end(), b.end()) - location};
}

}  // namespace

// ---- Section storage

void resetSectionStorage(KRModelSectionList& list, uint32_t needed) {
    // The storage may have been freed while its capacity was larger than what
    // is needed now: grow from whatever is actually allocated.
    if (list.entries.size() < needed) list.entries.resize(needed);
    // resize blanks just the entries it adds; this blanks the ones kept from before, so no old
    // header or count shows through. The list's count is left to the caller, who sets it once the
    // entries are filled.
    std::fill(list.entries.begin(), list.entries.end(), KRModelSectionEntry{});
}

// The count goes to zero together with the storage, because the loops over sections run up to the
// count and index the entries without a further check.
void freeSectionListEntries(KRModelSectionList& list) {
    list.entries.clear();
    list.entries.shrink_to_fit();
    list.count = 0;
}

// ---- Rows

base::Ref<KRModelRecord> KRModelRecord::initWithRecordID_highlightIndex_group_namePieces_sortKey(
    KRRecordID recordID, long highlightIndex, bool isGroup, std::vector<std::string> namePieces,
    std::optional<std::string> sortKey) {
    base::Ref<KRModelRecord> record = base::adoptRef(new KRModelRecord());
    record->m_recordID = recordID;
    record->m_highlightIndex = highlightIndex;
    record->m_isGroup = isGroup;
    record->m_namePieces = std::move(namePieces);
    record->m_sortKey = std::move(sortKey);
    return record;
}

namespace {

// Copies what a row shows into a value that no longer needs the record. That lets the loader build
// rows from records of its own handle, while the main handle later finds the person by identifier.
// A group gives its name as the single piece, or no piece when the name is empty, with highlight
// -1 and no sort key. For a person the ordering decides the pieces, the highlight and the key.
base::Ref<KRModelRecord> newModelRecordFromRecord(KRRecordRef record, unsigned ordering) {
    if (KRRecordGetRecordType(record) == kKRGroupType) {
        std::vector<std::string> pieces;
        std::string name = KRRecordCopyValue(record, kKRGroupNameProperty).stringOr("");
        if (!name.empty()) pieces.push_back(std::move(name));
        return KRModelRecord::initWithRecordID_highlightIndex_group_namePieces_sortKey(
            KRRecordGetRecordID(record), -1, true, std::move(pieces), std::nullopt);
    }
    int highlight = -1;
    std::vector<std::string> pieces = KRCPersonCopyNamePieces(record, static_cast<int>(ordering), &highlight);
    return KRModelRecord::initWithRecordID_highlightIndex_group_namePieces_sortKey(
        KRRecordGetRecordID(record), highlight, false, std::move(pieces),
        KRModelDatabase::copySortSectionKey(record, static_cast<int>(ordering)));
}

KRModel::Rows newModelRecords(const std::vector<base::Ref<KRRecord>>& people, unsigned ordering) {
    KRModel::Rows rows;
    rows.reserve(people.size());
    for (const base::Ref<KRRecord>& person : people) rows.push_back(newModelRecordFromRecord(person.ptr(), ordering));
    return rows;
}

}  // namespace

// ---- State shared with the loader

struct KRModel::State {
    base::RecursiveLock memberLock;          // guards the fields below it up to the loader's
    std::optional<Rows> cachedModelRecords;  // absent until first filled
    // The rows of the list that the cache holds: cache element 0 is list row `location`, and the
    // cache has `length` elements. With {44, 122}, list row 100 is element 56. Change the two
    // together under the member lock, or indexes point at other people.
    KRModelRange preparedRange;
    // The length of the whole list, not of the cache. With paged loading it comes from the section
    // counts before a single row is read.
    uint32_t numberOfDisplayedMembers = 0;
    int64_t sectionsGeneration = 0;  // data generation the sections were read at
    unsigned ordering = 0;

    // Lock order: the loader takes memberLock while it holds this lock. A thread must therefore
    // let go of memberLock before it waits here, or the two can block each other for good.
    base::RecursiveLock backgroundLoadingLock;       // held by the loader for its whole run
    std::atomic<bool> loadingInBackground{false};    // set under the member lock, cleared by the loader
    std::atomic<bool> backgroundInvalidated{false};  // set under the loading lock, cleared by the loader

    // Set when a read of sections or rows failed, on either handle; cleared
    // when the sections are computed again.
    std::atomic<bool> readFailed{false};

    // The loader's own handle, touched only by the loader (one at a time).
    std::string directory;
    base::RefPtr<KRKinroll> backgroundKinroll;
    std::atomic<bool> backgroundKinrollInvalidated{false};

    // Called with the member lock held.
    void cachePeople(Rows rows, bool atEnd) {
        // Moves rows in at one end and leaves preparedRange alone. The caller widens the range
        // under the same lock; for rows put in front, the lower location makes up for the shift of
        // the elements already there.
        if (!cachedModelRecords) cachedModelRecords.emplace();
        Rows& cache = *cachedModelRecords;
        if (atEnd) {
            cache.insert(cache.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        } else {
            cache.insert(cache.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
    }

    // Rows of the whole database in the name sort, through `kinroll`; nothing
    // when they were read at a generation other than the sections'.
    // A page the file could not give whole is no page (and marks the failure).
    std::optional<Rows> readRows(KRKinrollRef kinroll, KRModelRange range, unsigned ordering,
                                 int64_t expectedGeneration) {
        // An error left by an earlier read would otherwise be taken for a failure of this one.
        KRKinrollClearLastReadError(kinroll);
        KRModelDatabase::Page page = KRModelDatabase::copyArrayOfPreferredNamePeopleAtOffset(
            kinroll, range.location, range.length, static_cast<int>(ordering));
        if (KRKinrollCopyLastReadError(kinroll)) {
            readFailed = true;
            return std::nullopt;
        }
        // A page of another length is refused too. If 75 rows were asked for and 74 came, the rows
        // after the gap would sit one place off from the section list. An empty request that
        // yields an empty page passes and gives an empty row list.
        if (page.generation != expectedGeneration || page.people.size() != range.length) return std::nullopt;
        return newModelRecords(page.people, ordering);
    }

    void startBackgroundThreadIfNecessaryScanningForward(const std::shared_ptr<State>& self, bool forward);
    static void loadMembersInBackground(const std::shared_ptr<State>& state, bool forward);
};

// Call with the member lock held, as the range and the count are read here. The task owns `self`,
// so the state outlives the model if the model goes first. Nothing starts while a load is pending,
// or when the window already reaches the end of the list in the direction asked for.
void KRModel::State::startBackgroundThreadIfNecessaryScanningForward(const std::shared_ptr<State>& self, bool forward) {
    if (loadingInBackground) return;
    if (forward && preparedRange.end() >= numberOfDisplayedMembers) return;
    if (!forward && preparedRange.location == 0) return;
    // Raised before the thread starts: a quick loader may finish and lower the flag before
    // startThread returns, and raising it afterwards would leave it up with no load running.
    loadingInBackground = true;
    if (!startThread([self, forward] { loadMembersInBackground(self, forward); })) loadingInBackground = false;
}

// Runs in three steps: it notes the window under the member lock, reads the neighbouring page
// without that lock so the main thread can go on using the cache, then takes the lock again and
// adds the page if nothing moved meanwhile. The loading lock is held from before the read to the
// end, which is what a waiting thread blocks on.
void KRModel::State::loadMembersInBackground(const std::shared_ptr<State>& state, bool forward) {
    KRModelRange noted;
    uint32_t count = 0;
    int64_t generation = 0;
    unsigned ordering = 0;
    bool nothingToDo = false;
    {
        std::lock_guard<base::RecursiveLock> members(state->memberLock);
        noted = state->preparedRange;
        count = state->numberOfDisplayedMembers;
        generation = state->sectionsGeneration;
        ordering = state->ordering;
        nothingToDo = (noted.location == 0 && noted.length == count) || (forward && noted.end() >= count) ||
                      (!forward && noted.location == 0);
    }
    std::lock_guard<base::RecursiveLock> loading(state->backgroundLoadingLock);
    // Leaving early must lower both flags as well. With loadingInBackground still up no prefetch
    // would start again, and a leftover cancellation would stop the next load.
    auto finish = [&] {
        std::lock_guard<base::RecursiveLock> members(state->memberLock);
        state->loadingInBackground = false;
        state->backgroundInvalidated = false;
    };
    // Finds a cancellation made between the scheduling of this load and its taking of the loading
    // lock. The case with nothing to do also ends here, not earlier, so that the flags are lowered
    // under the locks.
    if (state->backgroundInvalidated || nothingToDo) return finish();

    base::Thread::applyScheduling(base::ThreadOptions{"KRModel loader", 0});

    KRModelRange fetch;
    // Picks the page that touches the window. Forward from end 180, a count of 300 gives 75 rows
    // and a count of 230 gives the last 50. Backward from location 200 it takes {125, 75}; from
    // location 40 it takes {0, 40}, since fewer than a page are left.
    if (forward) {
        fetch.location = noted.end();
        fetch.length = fetch.location + kPageSize > count ? count - fetch.location : kPageSize;
    } else if (noted.location < kPageSize) {
        fetch = {0, noted.location};
    } else {
        fetch = {noted.location - kPageSize, kPageSize};
    }

    // The handle is opened at the first run and again after the model moved to another directory.
    // If opening gives none, this run adds no rows and the next one tries again.
    if (!state->backgroundKinroll || state->backgroundKinrollInvalidated) {
        state->backgroundKinroll = KRKinrollCreateWithDatabaseDirectory(state->directory);
        state->backgroundKinrollInvalidated = false;
    }
    std::optional<Rows> rows;
    if (state->backgroundKinroll) rows = state->readRows(state->backgroundKinroll.get(), fetch, ordering, generation);

    std::lock_guard<base::RecursiveLock> members(state->memberLock);
    // The page was read for one exact window and one generation. If either differs now, the rows
    // would no longer touch the cache or would mix two states of the database, so they are
    // dropped.
    if (rows && !rows->empty() && !state->backgroundInvalidated && state->preparedRange == noted &&
        state->sectionsGeneration == generation) {
        const KRModelRange added{fetch.location, static_cast<uint32_t>(rows->size())};
        state->cachePeople(std::move(*rows), forward);
        state->preparedRange = unionRange(noted, added);
    }
    state->loadingInBackground = false;
    state->backgroundInvalidated = false;
}

// ---- Creation and teardown

unsigned KRModel::sortOrdering() {
    return SortOrderingSetting::getOrMake([] { return static_cast<unsigned>(KRPersonGetSortOrdering()); });
}

std::optional<unsigned> KRModel::storedOrderingPreference(std::string_view key) {
    // Stored preferences are outside input: only an integer counts, and it
    // names one of the two orderings.
    std::optional<int64_t> stored = base::Preferences::peoplePicker()->integerForKey(key);
    // An absent value stays distinct from 0, so the caller chooses the default. A stored 5 becomes
    // 1; 0 and -3 become 0.
    if (!stored) return std::nullopt;
    return *stored > 0 ? 1u : 0u;
}

void KRModel::setBackgroundThreadStarter(ThreadStarter starter) { InjectedThreadStarter::set(std::move(starter)); }

// One registration of a delegate, shared between the model's list and the snapshots being walked.
// `removed` reaches a walk already under way, whose snapshot still holds the entry after it left
// the list.
struct KRModel::DelegateEntry {
    base::WeakDelegate<KRModelDatabaseChangeDelegate> delegate;
    bool removed = false;
};

// `kinroll` must not be null, as it is dereferenced at once. Both observers capture the bare
// `this`, so their tokens must be reset before the model goes, which the destructor does.
KRModel::KRModel(KRKinrollRef kinroll) : m_kinroll(*kinroll), m_state(std::make_shared<State>()) {
    m_state->directory = KRCKinrollCopyKinrollDBDirectory(kinroll);
    // The ordering is shared by every model: each one follows a change made
    // through any of them.
    m_sortOrderingObserver = base::NotificationCenter::defaultCenter().addObserver(
        kSortOrderingDidChangeNotification, nullptr, [this](const base::Notification&) {
            base::Ref keep(*this);
            invalidateDisplayedMembers();
        });
    m_localeObserver = base::NotificationCenter::defaultCenter().addObserver(
        std::string(base::kCurrentLocaleDidChangeNotification), nullptr, [this](const base::Notification&) {
            base::Ref keep(*this);
            _rebuildSortDataIfOutdated();
        });
}

// The order matters: the sources and groups seen now are the baseline that later additions are
// measured against, and the displayed filter must be set before the section list is computed,
// which stops early without one. The selected and the displayed filter start out as the same
// object.
base::Ref<KRModel> KRModel::initWithKinroll(KRKinrollRef kinroll) {
    base::Ref<KRModel> model = base::adoptRef(new KRModel(kinroll));
    model->m_lastSeenSources = KRKinrollCopyArrayOfAllSources(kinroll);
    model->m_lastSeenGroups = KRKinrollCopyArrayOfAllGroups(kinroll);
    model->m_selectedContactsFilter = model->lastSelectedContactsFilter();
    model->m_displayedContactsFilter = model->m_selectedContactsFilter;
    model->m_displayOrdering = storedOrderingPreference(kKRPersonNameOrderingKey).value_or(0);
    model->resetSectionList();
    model->_cacheMeID();
    model->_rebuildSortDataIfOutdated();
    return model;
}

KRModel::~KRModel() {
    // The change callbacks carry `this` as a bare context pointer, so they are unregistered before
    // anything else is taken down.
    setAutoInvalidateOnDatabaseChange(false);
    m_sortOrderingObserver.reset();
    m_localeObserver.reset();
    // A running load finishes first; one that has not begun finds itself
    // cancelled. Either way it only touches the shared state, which it keeps.
    _waitUntilBackgroundThreadFinished();
    std::lock_guard<base::RecursiveLock> loading(m_state->backgroundLoadingLock);
    m_state->backgroundInvalidated = true;
}

void KRModel::_cacheMeID() {
    m_meID = kKRRecordInvalidID;
    if (base::RefPtr<KRRecord> me = KRKinrollCopyMe(m_kinroll.ptr())) m_meID = me->recordID();
}

// ---- Filters and selection

void KRModel::setDisplayedContactsFilter(KRContactsFilter* filter) {
    // An equal filter ends here too, even as a different object: the present one stays and the
    // rows are not read again.
    if (filter == m_displayedContactsFilter.get() || (filter && filter->isEqual(m_displayedContactsFilter.get()))) return;
    m_displayedContactsFilter = filter;
    // The selection follows just when the filter asks for it, so a filter can be shown for a while
    // without replacing the user's stored choice. A null filter leaves the selection as it is.
    if (filter && filter->shouldChangeModelSelectionWhenDisplayed()) setSelectedContactsFilter(filter);
    invalidateDisplayedMembers();
}

void KRModel::setSelectedContactsFilter(KRContactsFilter* filter) {
    if (filter == m_selectedContactsFilter.get() || (filter && filter->isEqual(m_selectedContactsFilter.get()))) return;
    m_selectedContactsFilter = filter;
    // Null is ignored there, so clearing the selection does not erase the stored one.
    setLastSelectedContactsFilter(filter);
}

KRContactsFilter* KRModel::lastSelectedContactsFilter() {
    if (!m_lastSelectedContactsFilter) {
        // Stored data is outside input: anything but a dictionary counts as absent.
        std::optional<base::Dictionary> stored =
            base::Preferences::peoplePicker()->dictionaryForKey(kKRDisplayedGroupRepresentationKey);
        m_lastSelectedContactsFilter =
            stored
                ? KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&*stored, m_kinroll.ptr())
                : KRContactsFilter::initWithKinroll(m_kinroll.ptr());
    }
    return m_lastSelectedContactsFilter.get();
}

void KRModel::setLastSelectedContactsFilter(KRContactsFilter* filter) {
    // The equality test also saves writing the preference and waking other processes when nothing
    // changed.
    if (!filter || filter->isEqual(m_lastSelectedContactsFilter.get())) return;
    m_lastSelectedContactsFilter = filter;
    // With this handle the choice is remembered in the model but is neither written to the
    // preferences nor announced.
    if (m_kinroll.ptr() == m_kinrollNotStoringSelection.get().get()) return;
    base::Ref<base::Preferences> preferences = base::Preferences::peoplePicker();
    preferences->setValue(kKRDisplayedGroupRepresentationKey, base::Value(filter->copyDictionaryRepresentation()));
    // Written out before the notification is posted, so a process that reacts to it can read the
    // new choice.
    preferences->synchronize();
    base::DistributedNotificationCenter::defaultCenter().postNotificationName(
        kKRPeoplePickerPreferencesSavedNotification);
}

// The next call of lastSelectedContactsFilter reads the preference again and builds a new filter
// from it.
void KRModel::invalidateLastSelectedContactsFilter() { m_lastSelectedContactsFilter = nullptr; }

KRRecordRef KRModel::groupForNewRecords() const {
    return m_displayedContactsFilter ? m_displayedContactsFilter->groupForNewRecords() : nullptr;
}

KRRecordRef KRModel::sourceForNewRecords() const {
    return m_displayedContactsFilter ? m_displayedContactsFilter->sourceForNewRecords() : nullptr;
}

void KRModel::setSelectedPerson(KRRecordRef person) {
    if (person == m_selectedPerson.get()) return;
    // Records belong to one handle. A person from another handle is replaced by this handle's
    // record with the same identifier; if there is none, the selection becomes empty.
    if (person && KRRecordGetKinroll(person) != m_kinroll.ptr())
        person = KRKinrollGetPersonWithRecordID(m_kinroll.ptr(), KRRecordGetRecordID(person));
    m_selectedPerson = person;
}

// ---- Rows

bool KRModel::didFailToRead() const { return m_state->readFailed; }

uint32_t KRModel::numberOfDisplayedMembers() const {
    std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
    return m_state->numberOfDisplayedMembers;
}

KRModelRange KRModel::displayedMemberPreparedRange() const {
    std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
    return m_state->preparedRange;
}

bool KRModel::isLoadingInBackground() const { return m_state->loadingInBackground; }

// Pages are read over the whole database with no limit to groups or sources, so a filter qualifies
// just when it shows all contacts. A null filter answers false.
bool KRModel::shouldUsePartialLoadingForContactsFilter(const KRContactsFilter* filter) {
    return filter && filter->showsAllContacts();
}

// Taking the loading lock waits out a load that is running. One that is scheduled but has not
// reached the lock still has loadingInBackground up; copying that into backgroundInvalidated makes
// it quit without reading. With no load pending the copy is false, so a later load is not
// cancelled by mistake. Call without the member lock, which a running loader needs in order to
// finish.
void KRModel::_waitUntilBackgroundThreadFinished() {
    std::lock_guard<base::RecursiveLock> loading(m_state->backgroundLoadingLock);
    m_state->backgroundInvalidated = m_state->loadingInBackground.load();
}

// Answers from the cache when the window covers the range; otherwise goes on to the paged or the
// whole read. The range is cut to the list first: with 200 rows, {190, 20} becomes {190, 10} and
// {250, 5} becomes {200, 0}. The lock is released before the slower paths, because they wait for
// the loader.
KRModel::Rows KRModel::displayedMembersInRange(KRModelRange range) {
    State& state = *m_state;
    bool hadCache = false;
    {
        std::lock_guard<base::RecursiveLock> members(state.memberLock);
        if (state.cachedModelRecords) {
            hadCache = true;
            const uint32_t count = state.numberOfDisplayedMembers;
            range.location = std::min(range.location, count);
            range.length = std::min(range.length, count - range.location);
            const KRModelRange prepared = state.preparedRange;
            if (covers(prepared, range)) {
                if (!state.loadingInBackground) {
                    // Starts a load while the request can still be met from the cache. With window
                    // {0, 122}, a request for {80, 10} leaves 32 rows after it and starts a
                    // forward load; {70, 10} leaves 42 and starts none, being 70 rows from the
                    // window's front as well.
                    if (prepared.end() - range.end() <= kPrefetchThreshold)
                        state.startBackgroundThreadIfNecessaryScanningForward(m_state, true);
                    else if (range.location - prepared.location <= kPrefetchThreshold)
                        state.startBackgroundThreadIfNecessaryScanningForward(m_state, false);
                }
                if (range.length != 0) {
                    const Rows& cache = *state.cachedModelRecords;
                    auto first = cache.begin() + (range.location - prepared.location);
                    return Rows(first, first + range.length);
                }
            }
        }
    }
    // Outside rows are all there is; nothing is read for them.
    if (hadCache && m_displayedMembersAreSearchResults) return {};
    if (shouldUsePartialLoadingForContactsFilter(m_displayedContactsFilter.get()))
        return _partialDisplayedGroupMembersInRange(range);
    if (!m_displayedContactsFilter) return {};
    return _displayedGroupMembersInRange();
}

// Asks for the full length of the list, so with paged loading it reads whatever the cache still
// lacks, whatever the name suggests.
KRModel::Rows KRModel::allCachedModelRecords() { return displayedMembersInRange({0, numberOfDisplayedMembers()}); }

// Needs a displayed filter, which it dereferences. `sources` is left untouched when the filter has
// none, so pass an empty list.
std::vector<base::Ref<KRRecord>> KRModel::_groupsAndSourcesOfDisplayedFilter(std::vector<base::Ref<KRRecord>>* sources) {
    KRContactsFilter& filter = *m_displayedContactsFilter;
    if (const auto& list = filter.sources()) *sources = *list;
    return filter.groups() ? *filter.groups() : std::vector<base::Ref<KRRecord>>{};
}

// Reads the whole list of the displayed groups and sources at once; it takes no range and answers
// the full cache. The wait comes before the member lock to keep the lock order. An empty cache
// counts as unread, so a list that came out empty or failed is read again at the next call.
KRModel::Rows KRModel::_displayedGroupMembersInRange() {
    _waitUntilBackgroundThreadFinished();
    State& state = *m_state;
    std::lock_guard<base::RecursiveLock> members(state.memberLock);
    if (!state.cachedModelRecords || state.cachedModelRecords->empty()) {
        std::vector<base::Ref<KRRecord>> sources;
        std::vector<base::Ref<KRRecord>> groups = _groupsAndSourcesOfDisplayedFilter(&sources);
        KRKinrollClearLastReadError(m_kinroll.ptr());
        state.cachedModelRecords =
            newModelRecords(KRModelDatabase::copyArrayOfPreferredNamePeopleForGroupsAndSources(
                                m_kinroll.ptr(), groups, sources, static_cast<int>(state.ordering)),
                            state.ordering);
        // A failed read shows no rows at all: a part of the list could pass for the whole.
        // readFailed tells the two kinds of empty list apart.
        if (KRKinrollCopyLastReadError(m_kinroll.ptr())) {
            state.readFailed = true;
            state.cachedModelRecords->clear();
        }
        state.preparedRange = {0, static_cast<uint32_t>(state.cachedModelRecords->size())};
        state.numberOfDisplayedMembers = state.preparedRange.length;
    }
    return *state.cachedModelRecords;
}

KRModel::Rows KRModel::_partialDisplayedGroupMembersInRange(KRModelRange range) {
    State& state = *m_state;
    // The lock is recursive, so the unlocks further down free it for the loader just when no
    // caller holds it already. Reach this method without the member lock.
    std::unique_lock<base::RecursiveLock> members(state.memberLock);
    const uint32_t count = state.numberOfDisplayedMembers;
    range.location = std::min(range.location, count);
    range.length = std::min(range.length, count - range.location);
    KRModelRange prepared = state.preparedRange;
    bool generationChanged = false;

    // Waits for a scheduled load; answers whether the cache then covers the request.
    auto waitForLoader = [&]() {
        // The lock is dropped for the wait because the loader needs it to add its page. Afterwards
        // the window is noted again: the load may have widened it, or may have been cancelled
        // before it began.
        if (!state.loadingInBackground) return false;
        members.unlock();
        _waitUntilBackgroundThreadFinished();
        members.lock();
        prepared = state.preparedRange;
        return state.cachedModelRecords && covers(prepared, range) && range.length != 0;
    };
    // Gives the part of the range the cache holds, which may be shorter than asked or empty. With
    // window {44, 122} and range {160, 10} the offset is 116 and six rows are left.
    auto answer = [&]() {
        Rows result;
        if (!state.cachedModelRecords || range.location < prepared.location) return result;
        const uint32_t offset = std::min(range.location - prepared.location, prepared.length);
        const uint32_t length = std::min(range.length, prepared.length - offset);
        auto first = state.cachedModelRecords->begin() + offset;
        result.assign(first, first + length);
        return result;
    };
    // Reads a page that touches the window and joins it on. No rows can mean a read error or a
    // short page as well as a newer generation; a non-empty request without rows leads to the
    // fresh start below in each of these cases.
    auto fetch = [&](KRModelRange rows, bool atEnd) {
        std::optional<Rows> fetched = state.readRows(m_kinroll.ptr(), rows, state.ordering, state.sectionsGeneration);
        if (!fetched) {
            generationChanged = rows.length != 0;
            return;
        }
        if (fetched->empty()) return;
        const KRModelRange added{rows.location, static_cast<uint32_t>(fetched->size())};
        state.cachePeople(std::move(*fetched), atEnd);
        prepared = unionRange(prepared, added);
        state.preparedRange = prepared;
    };

    if (range.location < prepared.location) {
        if (waitForLoader()) return answer();
        // Takes the whole stretch up to the window, at least a page where there is one. For window
        // start 200, a request at 190 reads {125, 75} and one at 50 reads {50, 150}; for window
        // start 40, a request at 30 reads {0, 40}.
        KRModelRange before{range.location, prepared.location - range.location};
        if (before.length < kPageSize)
            before = prepared.location < kPageSize ? KRModelRange{0, prepared.location}
                                                   : KRModelRange{prepared.location - kPageSize, kPageSize};
        fetch(before, false);
    }
    if (!generationChanged && range.end() > prepared.end()) {
        if (prepared.length == 0) {
            // The first window lies around the request, so a list opened in the middle need not
            // read from the top. In a list of 500, range {100, 10} reads rows 44 to 165, and {0,
            // 20} reads {0, 76}. The cache is replaced here, not extended.
            const uint32_t start = range.location >= kFirstFetchMargin ? range.location - kFirstFetchMargin : 0;
            const uint32_t end = std::min(count, range.end() + kFirstFetchMargin);
            if (end > start) {
                std::optional<Rows> fetched =
                    state.readRows(m_kinroll.ptr(), {start, end - start}, state.ordering, state.sectionsGeneration);
                if (!fetched) {
                    generationChanged = true;
                } else {
                    const uint32_t added = static_cast<uint32_t>(fetched->size());
                    state.cachedModelRecords = std::move(*fetched);
                    prepared = {start, added};
                    state.preparedRange = prepared;
                }
            }
        } else {
            if (waitForLoader()) return answer();
            const uint32_t from = prepared.end();
            // Counted from the window's end, not from the request, so no gap is left. With window
            // end 166, range {170, 10} needs 14 rows and is raised to a page of 75; in a list of
            // 200 it takes the 34 that are left.
            uint32_t length = range.end() - from;
            if (length < kPageSize) length = from + kPageSize >= count ? count - from : kPageSize;
            fetch({from, length}, true);
        }
    }

    if (generationChanged) {
        // The database moved on since the sections were read: rows of the new
        // state must not join rows and sections of the old one. Start again
        // from the new state, a few times at most: another commit can land
        // between the sections and the rows of a second try too.
        members.unlock();
        // The count is a member because the fresh start comes back through displayedMembersInRange
        // into this method. A first read and three fresh starts may fail; the fourth failure
        // answers no rows. The count goes down again on the way out, so a later read has its full
        // number of tries.
        if (m_retriesAfterGenerationChange >= kRetriesAfterGenerationChange) return {};
        ++m_retriesAfterGenerationChange;
        invalidateDisplayedMembers();
        Rows rows = displayedMembersInRange(range);
        --m_retriesAfterGenerationChange;
        return rows;
    }
    return answer();
}

// Takes the identifier under the lock and looks the person up afterwards through the model's own
// handle. Null is answered when the row could not be brought into the cache.
KRRecordRef KRModel::displayedMemberAtIndex(uint32_t index) {
    prepareDisplayedMembersInRange({index, 1});
    KRRecordID id = kKRRecordInvalidID;
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        const KRModelRange prepared = m_state->preparedRange;
        const Rows* cache = m_state->cachedModelRecords ? &*m_state->cachedModelRecords : nullptr;
        // The first test must come first: the numbers are unsigned, and an index below the window
        // would wrap round to a huge offset in the second.
        if (cache && index >= prepared.location && index - prepared.location < cache->size()) {
            id = (*cache)[index - prepared.location]->recordID();
        } else {
            KR_LOG_ERROR(base::format("Could not get the displayed member at index %ld.  _numberOfDisplayedMembers: "
                                      "%ld, _displayedMemberPreparedRange: %@, [_cachedModelRecords count]: %ld.  ",
                                      long(index), long(m_state->numberOfDisplayedMembers),
                                      base::format("{%ld, %ld}", long(prepared.location), long(prepared.length)),
                                      long(cache ? cache->size() : 0)));
            return nullptr;
        }
    }
    return KRKinrollGetPersonWithRecordID(m_kinroll.ptr(), id);
}

// Each out-parameter may be null. A row that cannot be had gives no pieces, no group, highlight 0
// and identifier 0. The row is held by reference, so it can be read after the lock is released
// even if the cache is dropped.
void KRModel::copyDisplayedNamePieces_isGroup_highlightIndex_forMemberID_atindex(std::vector<std::string>* namePieces,
                                                                                 bool* isGroup, long* highlightIndex,
                                                                                 KRRecordID* memberID, uint32_t index) {
    prepareDisplayedMembersInRange({index, 1});
    base::RefPtr<KRModelRecord> row;
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        const KRModelRange prepared = m_state->preparedRange;
        const Rows* cache = m_state->cachedModelRecords ? &*m_state->cachedModelRecords : nullptr;
        if (cache && index >= prepared.location && index - prepared.location < cache->size())
            row = (*cache)[index - prepared.location].ptr();
    }
    if (namePieces) *namePieces = row ? row->namePieces() : std::vector<std::string>{};
    if (isGroup) *isGroup = row && row->isGroup();
    if (highlightIndex) *highlightIndex = row ? row->highlightIndex() : 0;
    if (memberID) *memberID = row ? row->recordID() : 0;
}

// Finds the section by the header of the person's sort key and reads that section's rows alone,
// not the list up to it. The third row of a section starting at 120 gives 122. Groups, null and
// people of another handle are not found, and the search ends with the first section that bears
// the header.
uint32_t KRModel::indexForDisplayedMember(KRRecordRef person) {
    if (!person || KRRecordGetRecordType(person) != kKRPersonType || KRRecordGetKinroll(person) != m_kinroll.ptr())
        return kKRModelNotFound;
    const std::string header =
        _headerForSortKey(KRModelDatabase::copySortSectionKey(person, static_cast<int>(m_state->ordering)));
    for (uint32_t i = 0; i < m_sectionLists.count; ++i) {
        const KRModelSectionEntry& section = m_sectionLists.entries[i];
        if (section.header != header) continue;
        const uint32_t firstRow = section.firstRow;
        Rows rows = displayedMembersInRange({firstRow, section.rowCount});
        const KRRecordID id = KRRecordGetRecordID(person);
        for (size_t position = 0; position < rows.size(); ++position)
            if (rows[position]->recordID() == id) return firstRow + static_cast<uint32_t>(position);
        return kKRModelNotFound;
    }
    return kKRModelNotFound;
}

// The wait comes first, so that a running load cannot put rows of the old list into the emptied
// cache. The sections follow, because the new row count and generation come from them.
void KRModel::invalidateDisplayedMembers() {
    _waitUntilBackgroundThreadFinished();
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        m_state->cachedModelRecords.reset();
        m_state->preparedRange = {};
    }
    resetSectionList();
}

// Drops a window far from the target, so that the next read opens a new one there instead of
// fetching the whole stretch between. True tells the caller that rows and sections were made
// again.
bool KRModel::invalidateDisplayedMembersBeforeJumpToRange(KRModelRange rows) {
    // Only all contacts are read in pages; any other list holds every row.
    if (m_displayedMembersAreSearchResults || !shouldUsePartialLoadingForContactsFilter(m_displayedContactsFilter.get()))
        return false;
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        const KRModelRange prepared = m_state->preparedRange;
        // An empty cache: the first read already takes only the rows around them.
        if (!m_state->cachedModelRecords || prepared.length == 0) return false;
        // Within the margin it is cheaper to extend the window. With window {0, 122} a jump to row
        // 178 keeps it and one to 179 drops it. The 64-bit sums keep a row number near the 32-bit
        // limit from wrapping round.
        const bool farBefore = uint64_t(rows.end()) + kFirstFetchMargin < prepared.location;
        const bool farAfter = uint64_t(rows.location) > uint64_t(prepared.end()) + kFirstFetchMargin;
        if (!farBefore && !farAfter) return false;
    }
    invalidateDisplayedMembers();
    return true;
}

// Replaces the list by rows found elsewhere, such as search results; null goes back to the
// displayed filter. Null with no such rows set does nothing, which saves a needless read.
void KRModel::setFilteredDisplayedMembers(const std::vector<base::Ref<KRRecord>>* people) {
    if (!people && !m_displayedMembersAreSearchResults) return;
    _waitUntilBackgroundThreadFinished();
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        m_displayedMembersAreSearchResults = people != nullptr;
        const uint32_t count = people ? static_cast<uint32_t>(people->size()) : 0;
        m_state->numberOfDisplayedMembers = count;
        m_state->preparedRange = {0, count};
        // The empty cache left by null counts as unread, so later reads fill it from the displayed
        // filter.
        m_state->cachedModelRecords = people ? newModelRecords(*people, m_state->ordering) : Rows{};
    }
    resetSectionList();
}

// ---- Sections

const std::map<std::string, std::string>& KRModel::headerSortKeyToHeaderStringDictionary() {
    if (!m_headerSortKeyToHeaderString) {
        m_headerSortKeyToHeaderString.emplace();
        // The lookup keys are made with this handle's collator. They go stale when the collator
        // changes, and the map has to be dropped then, or people would miss their headers.
        for (const base::Dictionary& dictionary : KRModelDatabase::copySectionHeaderDictionaries(m_kinroll.ptr())) {
            const base::Array* headers = dictionary.get("Headers").asArray();
            if (!headers) continue;
            for (const base::Value& header : *headers)
                if (const std::string* text = header.asString())
                    (*m_headerSortKeyToHeaderString)[KRModelDatabase::createSortKey(m_kinroll.ptr(), *text)] = *text;
        }
    }
    return *m_headerSortKeyToHeaderString;
}

// The sections go too, since their headers were taken from the map being dropped. Compute them
// again before using the list.
void KRModel::resetSortKeyToHeaderStringDictionary() {
    m_headerSortKeyToHeaderString.reset();
    freeSectionListEntries(m_sectionLists);
}

// People without a sort key and those whose key matches no known header share the # header.
std::string KRModel::_headerForSortKey(const std::optional<std::string>& key) {
    const auto& headers = headerSortKeyToHeaderStringDictionary();
    if (key) {
        auto found = headers.find(*key);
        if (found != headers.end()) return found->second;
    }
    return "#";
}

// In sorted data the rows of one header stand together. A header that comes back, as in A, B, A,
// is taken as a sign that data and collator disagree, and the sort data is reset. One repeat is
// enough, so the search stops there.
void KRModel::_noteRepeatedHeaders() {
    // While a worker makes the sort data again, headers of the old collator
    // over the new data repeat until it has finished (which reads the
    // sections again): forcing another rebuild here would only move the
    // data on under the rows about to be read.
    if (m_rebuildingSortData) return;
    std::set<std::string> seen;
    for (uint32_t i = 0; i < m_sectionLists.count; ++i) {
        if (!seen.insert(m_sectionLists.entries[i].header).second) {
            // The handle sorts by its new collator from now on: so do the
            // headers of the next section list.
            if (KRModelDatabase::forceResetSortData(m_kinroll.ptr())) m_headerSortKeyToHeaderString.reset();
            return;
        }
    }
}

// Copies the shared ordering into the state, so that sections, rows and loader use one ordering
// until the next reset. readFailed is lowered before the new read, which may raise it again. With
// no displayed filter the section list stays empty.
void KRModel::resetSectionList() {
    _waitUntilBackgroundThreadFinished();
    freeSectionListEntries(m_sectionLists);
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        m_state->ordering = sortOrdering();
    }
    if (!m_displayedContactsFilter) return;
    m_state->readFailed = false;
    // Room for the known headers and one more for #.
    const uint32_t minimumCapacity = static_cast<uint32_t>(headerSortKeyToHeaderStringDictionary().size()) + 1;
    if (m_displayedMembersAreSearchResults || !shouldUsePartialLoadingForContactsFilter(m_displayedContactsFilter.get()))
        _computeFullSectionList(minimumCapacity);
    else _computePartialSectionList(minimumCapacity);
    _noteRepeatedHeaders();
}

// Builds the sections from counts alone, without reading a row. Counts of 5, 3 and 7 give first
// rows 0, 5 and 8 and a list of 15. After a failed read, or with keys and counts that do not pair
// up, there are no sections and the list is empty.
void KRModel::_computePartialSectionList(uint32_t minimumCapacity) {
    KRKinrollClearLastReadError(m_kinroll.ptr());
    std::optional<KRModelDatabase::SectionOffsets> offsets =
        KRModelDatabase::copyArrayOfSectionListOffsets(m_kinroll.ptr(), static_cast<int>(m_state->ordering));
    if (KRKinrollCopyLastReadError(m_kinroll.ptr())) {
        m_state->readFailed = true;
        offsets.reset();
    }
    uint32_t total = 0;
    if (offsets && offsets->sortKeys.size() == offsets->counts.size()) {
        const uint32_t sections = static_cast<uint32_t>(offsets->counts.size());
        resetSectionStorage(m_sectionLists, std::max(sections, minimumCapacity));
        for (uint32_t i = 0; i < sections; ++i) {
            KRModelSectionEntry& entry = m_sectionLists.entries[i];
            entry.header = _headerForSortKey(offsets->sortKeys[i]);
            entry.firstRow = total;
            entry.rowCount = offsets->counts[i];
            total += offsets->counts[i];
        }
        m_sectionLists.count = sections;
    }
    std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
    m_state->numberOfDisplayedMembers = total;
    // The generation belongs to the same read as the counts. readRows compares its pages with it,
    // so a commit made in between is noticed.
    m_state->sectionsGeneration = offsets ? offsets->generation : KRModelDatabase::dataGeneration(m_kinroll.ptr());
}

void KRModel::_computeFullSectionList(uint32_t minimumCapacity) {
    // Loads the rows first, because here the sections are derived from them: one row is asked for,
    // but a filter on groups or sources brings in its whole list.
    prepareDisplayedMembersInRange({0, 1});
    Rows rows;
    {
        std::lock_guard<base::RecursiveLock> members(m_state->memberLock);
        if (m_state->cachedModelRecords) rows = *m_state->cachedModelRecords;
        m_state->numberOfDisplayedMembers = static_cast<uint32_t>(rows.size());
        m_state->sectionsGeneration = KRModelDatabase::dataGeneration(m_kinroll.ptr());
    }
    // A row starts a section when its key differs from the key that started
    // the current one; once a section starts without a key it takes every
    // remaining row.
    auto startsSection = [](const KRModelRecord* sectionStart, const KRModelRecord& row) {
        if (!sectionStart) return true;
        if (!sectionStart->sortKey()) return false;
        return !row.sortKey() || *row.sortKey() != *sectionStart->sortKey();
    };
    // Counts the sections first to size the storage, then fills it in a second pass. Rows with
    // keys A, A, B, none, C give sections starting at 0, 2 and 3, the last under # with two rows.
    uint32_t sections = 0;
    // Points into the rows held by the local copy, which keeps them alive through both passes.
    const KRModelRecord* start = nullptr;
    for (const base::Ref<KRModelRecord>& row : rows)
        if (startsSection(start, *row)) {
            ++sections;
            start = row.ptr();
        }
    resetSectionStorage(m_sectionLists, std::max(sections, minimumCapacity));
    start = nullptr;
    uint32_t current = 0;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const KRModelRecord& row = *rows[i];
        if (startsSection(start, row)) {
            current = start ? current + 1 : 0;
            start = &row;
            m_sectionLists.entries[current] = {_headerForSortKey(row.sortKey()), i, 1};
        } else {
            ++m_sectionLists.entries[current].rowCount;
        }
    }
    m_sectionLists.count = sections;
}

// ---- Orderings and handle

void KRModel::setSortOrdering(unsigned ordering) {
    if (ordering == sortOrdering()) return;
    // Set before the post, as each model reads the ordering again while it handles the
    // notification. This model is told the same way, so it does not rebuild its rows here itself.
    SortOrderingSetting::set(ordering);
    base::Ref keep(*this);
    base::NotificationCenter::defaultCenter().post(kSortOrderingDidChangeNotification, this);
}

// Unlike the sort ordering, this belongs to one model, so other models are not told.
void KRModel::setDisplayNameOrdering(unsigned ordering) {
    if (ordering == m_displayOrdering) return;
    m_displayOrdering = ordering;
    invalidateDisplayedMembers();
}

void KRModel::setKinroll(KRKinrollRef kinroll) {
    if (!kinroll || kinroll == m_kinroll.ptr()) return;
    // The callbacks are registered on a handle, so they come off the old one before m_kinroll
    // changes and go onto the new one afterwards, if they were on at all.
    const bool autoInvalidate = m_autoInvalidateOnDatabaseChange;
    setAutoInvalidateOnDatabaseChange(false);

    m_kinroll = base::Ref<KRKinroll>(*kinroll);
    m_lastSeenSources = KRKinrollCopyArrayOfAllSources(kinroll);
    m_lastSeenGroups = KRKinrollCopyArrayOfAllGroups(kinroll);

    auto rebuilt = [&](KRContactsFilter& filter) {
        // A filter holds records of its own handle. The dictionary form carries the choice across,
        // and the new handle looks the records up again.
        const base::Dictionary form = filter.copyDictionaryRepresentation();
        return KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&form, kinroll);
    };
    if (m_displayedContactsFilter && m_displayedContactsFilter->kinroll() != kinroll)
        setDisplayedContactsFilter(rebuilt(*m_displayedContactsFilter).ptr());
    // Showing the rebuilt filter may have selected it already; its handle is then the new one and
    // this step is skipped.
    if (m_selectedContactsFilter && m_selectedContactsFilter->kinroll() != kinroll)
        setSelectedContactsFilter(rebuilt(*m_selectedContactsFilter).ptr());

    setAutoInvalidateOnDatabaseChange(autoInvalidate);
    {
        // The loader reopens its own handle on the new directory at its next run.
        std::lock_guard<base::RecursiveLock> loading(m_state->backgroundLoadingLock);
        // The loader reads both fields while it holds this lock, so it cannot see the new
        // directory with the old flag.
        m_state->directory = KRCKinrollCopyKinrollDBDirectory(kinroll);
        m_state->backgroundKinrollInvalidated = true;
    }
    invalidateDisplayedMembers();
    _cacheMeID();
    _rebuildSortDataIfOutdated();
}

// ---- Database changes

void KRModelDatabaseChangedLocallyCallback(KRKinrollRef, const base::Dictionary* info, void* context) {
    static_cast<KRModel*>(context)->_modelDatabaseChangedLocally(info);
}

void KRModelDatabaseChangedExternallyCallback(KRKinrollRef, const base::Dictionary*, void* context) {
    static_cast<KRModel*>(context)->_modelDatabaseChangedExternally();
}

// Both callbacks are switched as a pair on the current handle. The early return keeps it to one
// registration, so a single switch-off removes it. Unregistering must pass the same function and
// context as registering.
void KRModel::setAutoInvalidateOnDatabaseChange(bool autoInvalidate) {
    if (autoInvalidate == m_autoInvalidateOnDatabaseChange) return;
    m_autoInvalidateOnDatabaseChange = autoInvalidate;
    if (autoInvalidate) {
        KRKinrollRegisterChangeCallback(m_kinroll.ptr(), KRModelDatabaseChangedLocallyCallback, this);
        KRKinrollRegisterExternalChangeCallback(m_kinroll.ptr(), KRModelDatabaseChangedExternallyCallback, this);
    } else {
        KRKinrollUnregisterChangeCallback(m_kinroll.ptr(), KRModelDatabaseChangedLocallyCallback, this);
        KRKinrollUnregisterExternalChangeCallback(m_kinroll.ptr(), KRModelDatabaseChangedExternallyCallback, this);
    }
}

namespace {

// Crosses from the delegate interface to the object behind it, which is what held messages are
// filed under. Null comes back for no delegate and for one that is not a base::Object.
base::Object* objectOf(KRModelDatabaseChangeDelegate* delegate) {
    return delegate ? dynamic_cast<base::Object*>(delegate) : nullptr;
}

// Sends `send` to the delegate when it implements `Opt`, or, while its
// messages are held, records it for later.
template <typename Opt, typename Send>
void sendOrHold(KRModel& model, KRDelayedNotificationSender* holder, base::Object& delegate, const char* selector,
                bool allowDuplicate, Send send) {
    Opt* receiver = dynamic_cast<Opt*>(&delegate);
    if (!receiver) return;
    // Holding is set per delegate, so the others get their message at once.
    if (!holder || !holder->containsDelegate(&delegate)) {
        send(*receiver, model);
        return;
    }
    // The model is held weakly, so a waiting message does not keep it alive; if the model is gone
    // by delivery time, the message is dropped.
    base::Ref<KRInvocation> invocation = KRInvocation::invocationWithTarget_selector_call(
        delegate, selector, [weakModel = base::WeakPtr<KRModel>(&model), send](base::Object& target) {
            base::RefPtr<KRModel> strong = weakModel.get();
            if (Opt* later = dynamic_cast<Opt*>(&target); strong && later) send(*later, *strong);
        });
    // Local changes may pile up, since each carries its own info. The plain change messages are
    // held without duplicates, as one is enough to make the receiver read again.
    holder->addDelayedNotification_withInfo_allowDuplicateNotification(std::move(invocation), nullptr, allowDuplicate);
}

}  // namespace

// Entries whose delegate is gone are cleared out here. The same delegate added twice gets two
// entries and two messages, and needs two removals.
void KRModel::addDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate) {
    if (!delegate) return;
    std::erase_if(m_databaseChangeDelegates, [](const auto& entry) { return !entry->delegate.isSet(); });
    auto entry = std::make_shared<DelegateEntry>();
    entry->delegate = delegate;
    m_databaseChangeDelegates.push_back(std::move(entry));
}

void KRModel::removeDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate) {
    auto found = std::find_if(m_databaseChangeDelegates.begin(), m_databaseChangeDelegates.end(),
                              [&](const auto& entry) { return entry->delegate.is(delegate); });
    // Messages still held for the delegate are thrown away, not delivered, since it is leaving.
    if (found == m_databaseChangeDelegates.end()) return;
    if (m_delayedNotificationHandler)
        m_delayedNotificationHandler->removeDelegate_andDeliverDelayedNotifications(objectOf(delegate), false);
    (*found)->removed = true;
    m_databaseChangeDelegates.erase(found);
}

// The pointers are not owned: use them at once and do not store them.
std::vector<KRModelDatabaseChangeDelegate*> KRModel::_databaseChangeDelegates() const {
    std::vector<KRModelDatabaseChangeDelegate*> delegates;
    for (const auto& entry : m_databaseChangeDelegates)
        if (KRModelDatabaseChangeDelegate* delegate = entry->delegate.unsafeGet()) delegates.push_back(delegate);
    return delegates;
}

void KRModel::startDelayingNotificationsForDatabaseChangeDelegate(KRModelDatabaseChangeDelegate* delegate) {
    if (!_databaseChangeDelegatesContains(delegate)) return;
    if (!m_delayedNotificationHandler) m_delayedNotificationHandler = KRDelayedNotificationSender::create();
    m_delayedNotificationHandler->addDelegate(objectOf(delegate));
}

void KRModel::stopDelayingNotificationsForDatabaseChangeDelegate_andDeliverDelayedNotifications(
    KRModelDatabaseChangeDelegate* delegate, bool deliver) {
    if (!_databaseChangeDelegatesContains(delegate) || !m_delayedNotificationHandler) return;
    // Delivery runs delegate code, which may let go of the model or its sender; both are held
    // until it ends.
    base::Ref keep(*this);
    base::Ref<KRDelayedNotificationSender> holder(*m_delayedNotificationHandler);
    holder->removeDelegate_andDeliverDelayedNotifications(objectOf(delegate), deliver);
}

bool KRModel::_databaseChangeDelegatesContains(KRModelDatabaseChangeDelegate* delegate) const {
    return std::any_of(m_databaseChangeDelegates.begin(), m_databaseChangeDelegates.end(),
                       [&](const auto& entry) { return entry->delegate.is(delegate); });
}

// Walks a copy of the list, newest registration first, so a visit may add or remove delegates. One
// removed during the walk is skipped, one added waits for the next message, and the lock on the
// weak delegate keeps it alive while it is visited.
void KRModel::_forEachDatabaseChangeDelegate(const std::function<void(base::Object& delegate)>& visit) {
    base::Ref keep(*this);
    const std::vector<std::shared_ptr<DelegateEntry>> snapshot = m_databaseChangeDelegates;
    for (auto entry = snapshot.rbegin(); entry != snapshot.rend(); ++entry) {
        if ((*entry)->removed) continue;
        auto locked = (*entry)->delegate.lock();
        if (base::Object* object = objectOf(locked.get())) visit(*object);
    }
}

void KRModel::_modelDatabaseChangedLocally(const base::Dictionary* info) {
    using Opt = KRModelDatabaseChangeDelegate::Opt_model_localChangeWithInfo;
    // Copied, because a held message may be delivered after the callback that lent `info` has
    // returned.
    std::optional<base::Dictionary> kept;
    if (info) kept = *info;
    _forEachDatabaseChangeDelegate([&](base::Object& delegate) {
        sendOrHold<Opt>(*this, m_delayedNotificationHandler.get(), delegate, "model:localChangeWithInfo:", true,
                        [kept](Opt& receiver, KRModel& model) {
                            receiver.model_localChangeWithInfo(&model, kept ? &*kept : nullptr);
                        });
    });
}

namespace {

using Records = std::vector<base::Ref<KRRecord>>;

KRRecord* recordWithID(const Records& records, KRRecordID id) {
    for (const base::Ref<KRRecord>& record : records)
        if (record->recordID() == id) return record.ptr();
    return nullptr;
}

// The records of `wanted` that still exist, as the objects of `current`.
Records stillExisting(const Records& wanted, const Records& current) {
    // Keeps the order of `wanted` and drops repeats: identifiers 4, 9, 4 against a current 4 and 7
    // give a single 4.
    Records kept;
    for (const base::Ref<KRRecord>& record : wanted)
        if (KRRecord* now = recordWithID(current, record->recordID()); now && !recordWithID(kept, now->recordID()))
            kept.emplace_back(*now);
    return kept;
}

// Records of `current` not among `before`, compared by identifier.
Records addedSince(const Records& before, const Records& current) {
    Records added;
    for (const base::Ref<KRRecord>& record : current)
        if (!recordWithID(before, record->recordID())) added.push_back(record);
    return added;
}

}  // namespace

// Brings the model in line with a changed database: the selected person first, then the filters,
// then rows and sections, and the delegates last, so they find the new state when they read it.
void KRModel::_updateForMajorKinrollChange(bool notifyDelegates) {
    base::Ref keep(*this);
    // The reconciliation runs to its end even when the change arrives while
    // the application is going to the background.
    std::unique_ptr<svc::ProcessAssertion> assertion =
        svc::ProcessAssertions::get().takeKeepRunningAssertion(1, 4, kDatabaseChangedAssertionName);
    KRKinrollRef kinroll = m_kinroll.ptr();
    // Comes before the lookups below, whose answers must be those of the handle after the revert.
    KRKinrollRevert(kinroll);

    bool selectedPersonWasDeleted = false;
    if (m_selectedPerson) {
        // The old record is used for its identifier alone. Finding none means the person was
        // deleted, and the selection is emptied.
        KRRecordRef again = KRKinrollGetPersonWithRecordID(kinroll, KRRecordGetRecordID(m_selectedPerson.get()));
        selectedPersonWasDeleted = !again;
        setSelectedPerson(again);
    }

    const Records sources = KRKinrollCopyArrayOfAllSources(kinroll);
    const Records groups = KRKinrollCopyArrayOfAllGroups(kinroll);
    if (m_selectedContactsFilter) m_selectedContactsFilter->invalidateSourcesForAllContacts();
    if (m_displayedContactsFilter) m_displayedContactsFilter->invalidateSourcesForAllContacts();

    const Records newSources = addedSince(m_lastSeenSources, sources);
    // A new group inside a new source is left out, because the filter gains that source as a
    // whole. A group without a source is left out too.
    Records newGroups;
    for (const base::Ref<KRRecord>& group : addedSince(m_lastSeenGroups, groups)) {
        base::RefPtr<KRRecord> source = KRGroupCopySource(group.ptr());
        if (source && !recordWithID(newSources, source->recordID())) newGroups.push_back(group);
    }

    // The selected filter keeps what still exists and, unless it shows all
    // contacts, gains what was added. Its sources are read after they were
    // dropped above, so an all-contacts filter answers the database's sources
    // as they are now.
    base::RefPtr<KRContactsFilter> reconciled;
    if (base::RefPtr<KRContactsFilter> selected = m_selectedContactsFilter) {
        const Records before = selected->sources() ? *selected->sources() : Records{};
        const Records beforeGroups = selected->groups() ? *selected->groups() : Records{};
        // Tells a filter that lost what it named from one that named nothing to begin with. In the
        // first case the replacement is a default filter instead of an empty choice. A filter on
        // groups 3 and 8, with 8 deleted and 12 added, becomes 3 and 12.
        const bool hadSourcesOrGroups = !before.empty() || !beforeGroups.empty();
        Records keptSources = stillExisting(before, sources);
        Records keptGroups = stillExisting(beforeGroups, groups);
        if (!selected->showsAllContacts()) {
            for (const base::Ref<KRRecord>& source : newSources)
                if (!recordWithID(keptSources, source->recordID())) keptSources.push_back(source);
            for (const base::Ref<KRRecord>& group : newGroups)
                if (!recordWithID(keptGroups, group->recordID())) keptGroups.push_back(group);
        }
        if (hadSourcesOrGroups && keptSources.empty() && keptGroups.empty())
            reconciled = KRContactsFilter::initWithKinroll(kinroll);
        else reconciled = KRContactsFilter::initWithGroups_sources_kinroll(keptGroups, keptSources, kinroll);
    }

    if (reconciled) {
        base::RefPtr<KRContactsFilter> displayed = m_displayedContactsFilter;
        // A filter shown without being the selected one is left in place as long as its own groups
        // and sources still exist. In that case the reconciled filter changes the selection and
        // not what is on screen.
        const bool displayedIsSelected =
            !displayed || displayed == m_selectedContactsFilter || displayed->isEqual(m_selectedContactsFilter.get());
        bool displayedLostRecords = false;
        if (!displayedIsSelected) {
            auto lost = [](const std::optional<Records>& list, const Records& current) {
                return list && std::any_of(list->begin(), list->end(), [&](const base::Ref<KRRecord>& record) {
                           return !recordWithID(current, record->recordID());
                       });
            };
            displayedLostRecords = lost(displayed->sources(), sources) || lost(displayed->groups(), groups);
        }
        if (displayedIsSelected || displayedLostRecords) setDisplayedContactsFilter(reconciled.get());
        else setSelectedContactsFilter(reconciled.get());
    }

    // Updated after the comparisons above, which need the old lists. Left as they were, the same
    // additions would join the filter again at the next change, even if the user had taken them
    // out.
    m_lastSeenSources = sources;
    m_lastSeenGroups = groups;
    _cacheMeID();
    // Needed even when the filter stayed equal and was not replaced, since the people in it may
    // have changed.
    invalidateDisplayedMembers();

    if (notifyDelegates) _tellDelegatesOfDatabaseChange(selectedPersonWasDeleted);
}

void KRModel::_tellDelegatesOfDatabaseChange(bool selectedPersonWasDeleted) {
    using Deleted = KRModelDatabaseChangeDelegate::Opt_modelSelectedPersonWasDeleted;
    using Changed = KRModelDatabaseChangeDelegate::Opt_modelDatabaseChange;
    // A delegate that takes both messages hears of the deleted selection before the general
    // change.
    _forEachDatabaseChangeDelegate([&](base::Object& delegate) {
        if (selectedPersonWasDeleted)
            sendOrHold<Deleted>(
                *this, m_delayedNotificationHandler.get(), delegate, "modelSelectedPersonWasDeleted:", false,
                [](Deleted& receiver, KRModel& model) { receiver.modelSelectedPersonWasDeleted(&model); });
        sendOrHold<Changed>(*this, m_delayedNotificationHandler.get(), delegate, "modelDatabaseChange:", false,
                            [](Changed& receiver, KRModel& model) { receiver.modelDatabaseChange(&model); });
    });
}

// ---- Sort data of another locale

void KRModel::_rebuildSortDataIfOutdated() {
    // One worker at a time: the flag stays up until the worker's answer arrives on the main
    // thread. The worker gets a copy of the directory rather than the model's handle, so it does
    // not touch that handle from another thread.
    if (m_rebuildingSortData || !KRModelDatabase::sortDataIsOutdated(m_kinroll.ptr())) return;
    m_rebuildingSortData = true;
    // The worker holds the model weakly; it answers on the main thread.
    auto rebuild = [weak = base::WeakPtr<KRModel>(this), directory = m_state->directory] {
        KRModelDatabase::rebuildSortDataInDirectory(directory);
        base::MainQueue::async([weak] {
            if (base::RefPtr<KRModel> model = weak.get()) model->_sortDataRebuilt();
        });
    };
    // Lowered when no thread started, so that a later call can try again.
    if (!startThread(std::move(rebuild))) m_rebuildingSortData = false;
}

void KRModel::_sortDataRebuilt() {
    base::Ref keep(*this);
    // Must be lowered first: while it is up, _noteRepeatedHeaders does nothing during the reload
    // below, and the check at the end would not start another worker.
    m_rebuildingSortData = false;
    // The sections and their headers are read again, by the new collator.
    resetSortKeyToHeaderStringDictionary();
    invalidateDisplayedMembers();
    _tellDelegatesOfDatabaseChange(false);
    // The locale may have changed again while the worker ran.
    _rebuildSortDataIfOutdated();
}
