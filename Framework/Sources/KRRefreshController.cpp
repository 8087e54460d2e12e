/*
 * Collects refresh requests for contacts filters and account group lists in two tables keyed by
 * observer, and turns them into calls to the sync service when one shared timer fires. Scheduling
 * adds an entry and makes sure a timer exists; the timer's task copies both tables and walks the
 * copies, and the entries stay in place for the next timer. Call status changes drop or restart
 * that timer. Delayed refreshes of orphaned accounts go round the tables as separate tagged run
 * loop tasks. Both paths, and the immediate refreshes, end in the two request methods, which log a
 * failing request so that the next account still gets its turn.
 */
#include "KRRefreshController.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "KRCapabilitiesManager.h"
#include "KRSharedViews.h"
#include "Services/TelephonyService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace {

// Spells the same type as the class's private Table alias, so the member tables can be passed to
// these free helpers.
template <typename Entry> using ObserverTable = std::vector<std::pair<base::WeakPtr<base::Object>, std::vector<Entry>>>;

// The set of an observer in one of the tables, made when first asked for.
template <typename Entry> std::vector<Entry>& entriesOf(ObserverTable<Entry>& table, const base::Object* observer) {
    // Rows are found by the observer's identity with a linear search. The reference returned
    // points into the table and holds only until the table next grows or loses a row, so callers
    // use it at once.
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first.refersTo(observer); });
    if (it != table.end()) return it->second;
    return table.emplace_back(base::WeakPtr<base::Object>(observer), std::vector<Entry>()).second;
}

// Both scheduling methods run this before adding, so rows of observers that never cancelled do not
// pile up.
template <typename Entry> void dropGoneObservers(ObserverTable<Entry>& table) {
    std::erase_if(table, [](const auto& row) { return row.first.expired(); });
}

// Filters are matched by isEqual rather than by address, so a second filter object that answers
// equal adds no entry.
bool sameEntry(const base::Ref<KRContactsFilter>& a, const base::Ref<KRContactsFilter>& b) { return a->isEqual(b.ptr()); }
bool sameEntry(const std::string& a, const std::string& b) { return a == b; }

// Duplicates are refused within one observer's entries only. Two observers that schedule the same
// filter each keep an entry, and the account is then asked for twice when the timer fires.
template <typename Entry> void addEntry(std::vector<Entry>& entries, Entry entry) {
    auto same = [&](const Entry& kept) { return sameEntry(kept, entry); };
    if (std::none_of(entries.begin(), entries.end(), same)) entries.push_back(std::move(entry));
}

// Expired rows are passed over because nothing has necessarily swept the table when a call status
// change asks; a row without entries does not count either.
template <typename Entry> bool holdsEntries(const ObserverTable<Entry>& table) {
    return std::any_of(table.begin(), table.end(),
                       [](const auto& row) { return !row.first.expired() && !row.second.empty(); });
}

// The source type is tested as a bit mask, so any of the searchable bits is enough.
bool isSearchableSource(KRRecordRef source) {
    return (KRRecordGetIntValue(source, kKRSourceTypeProperty) & kKRSourceTypeSearchableMask) != 0;
}

// The pending delayed orphan refresh of one handle.
std::string orphanRefreshTag(KRKinrollRef kinroll) {
    // The handle's address identifies the task. The pending task holds a reference to the handle,
    // so the address cannot pass to another handle while the tag is in use.
    return "refreshOrphanedAccounts:" + std::to_string(reinterpret_cast<uintptr_t>(kinroll));
}

// Runs one request to the sync service; what it raises is logged, never passed on.
template <typename Request>
void askSyncService(Request request, std::string_view failureFormat, const std::string& accountIdentifier) {
    // The service is fetched inside the try block too, so a failure to obtain it is logged like a
    // failed request.
    try {
        request(svc::AccountSync::get());
    } catch (const base::InternalInconsistency&) {
        // This clause has to stand before the general one, which could otherwise swallow the
        // error.
        throw;  // a programming error is not the service's failure
    } catch (const std::exception& exception) {
        KR_LOG_ERROR(base::format(failureFormat, accountIdentifier, std::string(exception.what())));
    }
}

}  // namespace

KRRefreshController& KRRefreshController::sharedInstance() {
    // Kept with the other shared views, never destroyed at exit (KRSharedViews.h).
    base::RefPtr<KRRefreshController>& shared = KRSharedViews::shared().refreshController;
    // The shared slot takes its own reference before the temporary returned by init() is released
    // at the end of the statement.
    if (!shared) shared = init().ptr();
    return *shared;
}

base::Ref<KRRefreshController> KRRefreshController::init() {
    base::Ref<KRRefreshController> controller = base::adoptRef(new KRRefreshController);
    // A missing preference becomes 0, which _setRefreshDelay turns into the default delay.
    std::optional<double> stored =
        base::Preferences::peoplePicker()->doubleForKey(kKRRefreshControllerDelayPreferenceKey);
    controller->_setRefreshDelay(stored.value_or(0.0));
    return controller;
}

KRRefreshController::KRRefreshController() = default;

// Telephony is touched only if an observer was registered. Cancelling everything filed under this
// object also removes the delayed orphan refreshes, which the timer knows nothing of.
KRRefreshController::~KRRefreshController() {
    if (m_observingCallStatus) svc::Telephony::get().removeObserver(this, svc::kTelephonyCallStatusChangeNotification);
    if (m_refreshTimer) m_refreshTimer->invalidate();
    base::RunLoop::main().cancelAll(this);
}

// Stored values are always finite and positive: 0, -5 and NaN all give 30, while 0.5 is kept. A
// timer already running keeps the delay it was made with.
void KRRefreshController::_setRefreshDelay(double seconds) {
    m_refreshDelay = std::isfinite(seconds) && seconds > 0 ? seconds : kKRRefreshControllerViewDelay;
}

// ---- Scheduling ---------------------------------------------------------

void KRRefreshController::scheduleRefreshForContactsFilter_withObserver(KRContactsFilter* filter,
                                                                        const base::Object* observer) {
    // A filter without any refreshable account, such as a directory filter, is turned away here
    // and never starts a timer.
    if (!observer || !filter || !canRefreshContactsFilter(filter)) return;
    _dropEntriesOfGoneObservers();
    addEntry(entriesOf(m_contactsFiltersToRefreshByObserver, observer), base::Ref<KRContactsFilter>(*filter));
    _scheduleRefreshTimerIfNeeded();
}

void KRRefreshController::scheduleRefreshForAccountGroupList_withObserver(std::string_view accountIdentifier,
                                                                          const base::Object* observer) {
    if (!observer || !canRefreshAccountIdentifier(accountIdentifier)) return;
    _dropEntriesOfGoneObservers();
    // The view is copied into a string because the entry outlives the caller's text, and because
    // addEntry needs both arguments to name the same entry type.
    addEntry(entriesOf(m_accountGroupListsToRefreshByObserver, observer), std::string(accountIdentifier));
    _scheduleRefreshTimerIfNeeded();
}

// A timer left pending after the last entry is gone fires over empty tables and asks the service
// for nothing.
void KRRefreshController::cancelAllScheduledRefreshesWithObserver(const base::Object* observer) {
    // An observer cancelling from its destructor is already gone: its rows
    // go with the others of gone observers.
    auto isObserver = [&](const auto& row) { return row.first.refersTo(observer); };
    std::erase_if(m_contactsFiltersToRefreshByObserver, isObserver);
    std::erase_if(m_accountGroupListsToRefreshByObserver, isObserver);
    _dropEntriesOfGoneObservers();
}

void KRRefreshController::_dropEntriesOfGoneObservers() {
    dropGoneObservers(m_contactsFiltersToRefreshByObserver);
    dropGoneObservers(m_accountGroupListsToRefreshByObserver);
}

// Later requests join the timer already running and do not push its deadline back. Its task holds
// the controller weakly, so a pending timer does not keep the controller alive.
void KRRefreshController::_scheduleRefreshTimerIfNeeded() {
    if (m_refreshTimer) return;
    // The task learns its own timer once it is made; the run loop keeps the
    // timer alive until it fires.
    auto timer = std::make_shared<base::Timer*>(nullptr);
    base::WeakPtr<KRRefreshController> weak(this);
    m_refreshTimer = base::Timer::scheduledTimer(m_refreshDelay, [weak, timer] {
        if (base::RefPtr<KRRefreshController> self = weak.get()) self->_proceedWithRefresh(*timer);
    });
    *timer = m_refreshTimer.get();

    // Registration happens once. If telephony is not available yet, it is tried again whenever a
    // new timer is made.
    if (m_observingCallStatus) return;
    if (svc::TelephonyService* service = telephony()) {
        service->addObserver(this, svc::kTelephonyCallStatusChangeNotification, [weak] {
            if (base::RefPtr<KRRefreshController> self = weak.get()) self->_callStatusDidChange();
        });
        m_observingCallStatus = true;
    }
}

void KRRefreshController::_invalidateRefreshTimer() {
    // The member is emptied before the timer is invalidated, so hasPendingRefreshTimer already
    // answers false by then.
    if (base::RefPtr<base::Timer> timer = std::exchange(m_refreshTimer, nullptr)) timer->invalidate();
}

// Runs on every status change, not just at the start or end of a call. Outside a call it starts a
// timer whenever entries remain, including entries that an earlier timer has already refreshed.
void KRRefreshController::_callStatusDidChange() {
    if (!telephony()) return;
    if (isCallInProgress()) {
        _invalidateRefreshTimer();
    } else if (holdsEntries(m_contactsFiltersToRefreshByObserver) ||
               holdsEntries(m_accountGroupListsToRefreshByObserver)) {
        _scheduleRefreshTimerIfNeeded();
    }
}

void KRRefreshController::_proceedWithRefresh(base::Timer* timer) {
    // A timer that has been dropped or replaced no longer matches the member, so its late firing
    // does nothing.
    if (!timer || timer != m_refreshTimer.get()) return;
    // The spent timer must be cleared first: _scheduleRefreshTimerIfNeeded returns early while one
    // is set, so neither the wait for a call below nor a caller scheduling during the refresh
    // could start a new one.
    _invalidateRefreshTimer();
    if (isCallInProgress()) {
        _scheduleRefreshTimerIfNeeded();
        return;
    }
    // Holds the controller until both loops end, even if a caller reached from them releases it.
    base::Ref keep(*this);
    _dropEntriesOfGoneObservers();
    // Copies: a refresh may reach a caller that schedules or cancels.
    Table<base::Ref<KRContactsFilter>> filters = m_contactsFiltersToRefreshByObserver;
    // An entry cancelled while the loops run is still refreshed this once from the copy.
    Table<std::string> groupLists = m_accountGroupListsToRefreshByObserver;
    for (const auto& [observer, entries] : filters)
        for (const base::Ref<KRContactsFilter>& filter : entries) refreshContactsFilter(filter.ptr());
    for (const auto& [observer, entries] : groupLists)
        for (const std::string& identifier : entries) refreshAccountGroupList(identifier);
}

// ---- Telephony ----------------------------------------------------------

svc::TelephonyService* KRRefreshController::telephony() {
    // Only success is remembered. Until telephony is loaded each call checks the capability and
    // the loaded state again; afterwards both checks are skipped.
    if (!m_telephonyLoaded) {
        if (!KRCapabilitiesManager::defaultCapabilitiesManager().hasCellularTelephonyCapability()) return nullptr;
        if (!svc::Telephony::loaded()) return nullptr;
        m_telephonyLoaded = true;
    }
    return &svc::Telephony::get();
}

// Without telephony the answer is no call, so refreshes go ahead.
bool KRRefreshController::isCallInProgress() {
    svc::TelephonyService* service = telephony();
    return service && service->currentCallCount() >= 1;
}

// ---- Orphaned accounts --------------------------------------------------

void KRRefreshController::startRefreshingOrphanedAccountsWithKinroll(KRKinrollRef kinroll) {
    startRefreshingOrphanedAccountsWithKinroll_afterDelay(kinroll, true);
}

void KRRefreshController::startRefreshingOrphanedAccountsWithKinroll_afterDelay(KRKinrollRef kinroll, bool afterDelay) {
    if (!kinroll) return;
    base::RunLoop& loop = base::RunLoop::main();
    const std::string tag = orphanRefreshTag(kinroll);
    // Cancelling comes before the choice below, so an immediate refresh also replaces a waiting
    // one, and repeated delayed requests collapse into a single task whose delay starts over each
    // time.
    loop.cancel(this, tag);
    if (!afterDelay) {
        _actuallyRefreshOrphanedAccountsWithKinroll(kinroll);
        return;
    }
    loop.schedule(
        m_refreshDelay,
        [weak = base::WeakPtr<KRRefreshController>(this), handle = base::Ref<KRKinroll>(*kinroll)] {
            if (base::RefPtr<KRRefreshController> self = weak.get())
                self->_actuallyRefreshOrphanedAccountsWithKinroll(handle.ptr());
        },
        this, tag);
}

// Starts from the accounts enabled for contacts and strikes out those that own a source which is
// not searchable. With A, B and C enabled, an ordinary source for A and only a searchable one for
// B, the group lists of B and C are requested. Without an accounts store the list stays empty and
// nothing is requested.
void KRRefreshController::_actuallyRefreshOrphanedAccountsWithKinroll(KRKinrollRef kinroll) {
    KR_LOG_DIAGNOSTIC("Refreshing orphaned accounts...");
    std::vector<std::string> orphans;
    if (svc::AccountsStore* store = accountStore()) orphans = store->identifiersOfAccountsEnabledForContacts();
    for (const base::Ref<KRRecord>& source : KRKinrollCopyArrayOfAllSources(kinroll)) {
        if (isSearchableSource(source.ptr())) continue;
        if (std::optional<std::string> account = KRKinrollCopyAccountIdentifierForSource(kinroll, source.ptr()))
            std::erase(orphans, *account);
    }
    for (const std::string& identifier : orphans) {
        KR_LOG_DIAGNOSTIC(base::format("Refreshing orphaned account %@...", identifier));
        _requestGroupListRefresh(identifier, false);
    }
    KR_LOG_DIAGNOSTIC("Done refreshing orphaned accounts.");
}

// ---- Refreshing ---------------------------------------------------------

svc::AccountsStore* KRRefreshController::accountStore() {
    // A failed attempt is not remembered, so the next call tries to make the store again and logs
    // the warning again.
    if (!m_accountStore) {
        m_accountStore = svc::Accounts::get().makeStore();
        if (!m_accountStore) KR_LOG_WARNING("The accounts store is disabled or missing; accounts are not refreshed");
    }
    return m_accountStore.get();
}

void KRRefreshController::refreshContactsFilter(KRContactsFilter* filter) {
    if (!filter) return;
    KR_LOG_DIAGNOSTIC(base::format("Refreshing contacts filter %@...", filter->description()));
    svc::AccountsStore* store = accountStore();
    if (!store) return;
    // The identifiers arrive as a set, so a filter with several groups of one account asks for
    // that account once.
    for (const std::string& identifier : refreshableAccountIdentifiersForContactsFilter(filter)) {
        if (!store->displayAccountDescription(identifier)) continue;  // unknown to the store
        KR_LOG_DIAGNOSTIC(base::format("Refreshing account with identifier [%@] ...", identifier));
        _requestContentsRefresh(identifier, false);
    }
}

void KRRefreshController::refreshAccountGroupList(std::string_view accountIdentifier) {
    if (!canRefreshAccountIdentifier(accountIdentifier)) return;
    svc::AccountsStore* store = accountStore();
    if (!store || !store->displayAccountDescription(accountIdentifier)) return;
    _requestGroupListRefresh(std::string(accountIdentifier), false);
}

// Leaves the timer and the scheduled entries as they are, so a pending refresh still follows
// later.
void KRRefreshController::refreshEverythingNow() {
    KR_LOG_DIAGNOSTIC("Refreshing everything immediately...");
    svc::AccountsStore* store = accountStore();
    if (!store) return;
    for (const std::string& identifier : store->identifiersOfAccountsEnabledForContacts()) {
        _requestGroupListRefresh(identifier, true);
        _requestContentsRefresh(identifier, true);
    }
}

void KRRefreshController::_requestContentsRefresh(const std::string& accountIdentifier, bool userRequested) {
    askSyncService(
        [&](svc::AccountSyncService& sync) {
            sync.refreshAllFolders(accountIdentifier, svc::kSyncDataClassContacts, userRequested);
        },
        "Exception raised while attempting to refresh account %@: %@", accountIdentifier);
}

void KRRefreshController::_requestGroupListRefresh(const std::string& accountIdentifier, bool userRequested) {
    askSyncService(
        [&](svc::AccountSyncService& sync) {
            sync.refreshFolderList(accountIdentifier, svc::kSyncDataClassContacts, userRequested);
        },
        "Exception raised when attempting to refresh account group list for %@: %@", accountIdentifier);
}

// ---- What can be refreshed ----------------------------------------------

bool KRRefreshController::canRefreshSources(const std::vector<base::Ref<KRRecord>>& sources) const {
    // The local type is compared exactly, the searchable one by mask. An empty list answers false.
    return std::any_of(sources.begin(), sources.end(), [](const base::Ref<KRRecord>& source) {
        return KRRecordGetIntValue(source.ptr(), kKRSourceTypeProperty) != kKRSourceTypeLocal &&
               !isSearchableSource(source.ptr());
    });
}

bool KRRefreshController::canRefreshContactsFilter(KRContactsFilter* filter) const {
    return filter && !refreshableAccountIdentifiersForContactsFilter(filter).empty();
}

// Sources or groups the filter does not have are skipped, as are groups without a source and
// sources without an account identifier. Accounts reached by both ways appear once.
std::set<std::string> KRRefreshController::refreshableAccountIdentifiersForContactsFilter(
    KRContactsFilter* filter) const {
    std::set<std::string> identifiers;
    if (!filter || filter->isDirectory()) return identifiers;
    KRKinrollRef kinroll = filter->kinroll();
    auto take = [&](KRRecordRef source) {
        if (!source) return;
        std::optional<std::string> account = KRKinrollCopyAccountIdentifierForSource(kinroll, source);
        if (account && canRefreshAccountIdentifier(*account)) identifiers.insert(std::move(*account));
    };
    if (const auto& sources = filter->sources())
        for (const base::Ref<KRRecord>& source : *sources) take(source.ptr());
    if (const auto& groups = filter->groups())
        for (const base::Ref<KRRecord>& group : *groups) take(KRGroupCopySource(group.ptr()).get());
    return identifiers;
}

// Checks only that there is an identifier; whether the store knows the account is asked when the
// refresh runs.
bool KRRefreshController::canRefreshAccountIdentifier(std::string_view identifier) const { return !identifier.empty(); }
