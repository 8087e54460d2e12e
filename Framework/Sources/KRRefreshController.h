#pragma once
// Asks the platform's account-sync service to bring server accounts up to
// date. The list and the accounts-and-groups screen schedule refreshes of what
// they show (a contacts filter, an account's group list) under an observer and
// cancel them when they go away; the picker refreshes the accounts that have
// no source in the database yet when the application comes to the
// foreground; a refresh button refreshes everything at once.
//
// Observers are held weakly: an observer that goes without cancelling takes
// its entries with it, and no later timer refreshes them.
//
// Scheduled refreshes wait `refreshDelay` seconds on the main run loop, one
// timer for all of them. While a telephone call is in progress (telephony is
// asked only on devices with cellular telephony) no refresh runs: the timer is
// dropped when a call starts and started again when it ends, and a timer that
// fires during a call waits another delay. Entries stay until their observer
// cancels them or goes, so each timer refreshes everything still scheduled.
//
// The sync service is only asked, never waited for; what it raises is logged
// as an error and goes no further. Main thread only.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRContactsFilter.h"
#include "Services/AccountsService.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {
class TelephonyService;
}

// The default delay before scheduled refreshes run, in seconds.
inline constexpr double kKRRefreshControllerViewDelay = 30.0;
// The people-picker preference that overrides it (0 or less: the default).
inline constexpr std::string_view kKRRefreshControllerDelayPreferenceKey = "syncDelayTimer";

class KRRefreshController final : public base::Object {
public:
    // The process's controller, made on first call.
    static KRRefreshController& sharedInstance();
    // A controller of its own, with the delay of the people-picker preferences.
    static base::Ref<KRRefreshController> init();
    ~KRRefreshController() override;

    double refreshDelay() const { return m_refreshDelay; }
    // 0 or less (or not a finite number) stores the default.
    void _setRefreshDelay(double seconds);

    // Observers are compared by identity and held weakly; without an
    // observer (which could never cancel) nothing is scheduled.
    void scheduleRefreshForContactsFilter_withObserver(KRContactsFilter* filter, const base::Object* observer);
    void scheduleRefreshForAccountGroupList_withObserver(std::string_view accountIdentifier,
                                                         const base::Object* observer);
    // Drops the observer's entries; a pending timer stays.
    void cancelAllScheduledRefreshesWithObserver(const base::Object* observer);

    void startRefreshingOrphanedAccountsWithKinroll(KRKinrollRef kinroll);
    // Drops a pending delayed orphan refresh of the same handle, then refreshes
    // now, or after refreshDelay when `afterDelay`. Nothing without a handle.
    void startRefreshingOrphanedAccountsWithKinroll_afterDelay(KRKinrollRef kinroll, bool afterDelay);

    // The refreshable accounts of the filter that the accounts store knows,
    // contents only, not asked for by the user.
    void refreshContactsFilter(KRContactsFilter* filter);
    void refreshAccountGroupList(std::string_view accountIdentifier);
    // Every account enabled for contacts: its group list, then its contents,
    // asked for by the user.
    void refreshEverythingNow();

    // Whether a refresh button is worth showing for these sources: some source
    // of a server account that is not a searchable directory.
    bool canRefreshSources(const std::vector<base::Ref<KRRecord>>& sources) const;
    bool canRefreshContactsFilter(KRContactsFilter* filter) const;
    // The accounts of the filter's sources and of its groups' sources; empty
    // for a directory filter.
    std::set<std::string> refreshableAccountIdentifiersForContactsFilter(KRContactsFilter* filter) const;
    bool canRefreshAccountIdentifier(std::string_view identifier) const;

    // Whether a scheduled refresh is waiting, and when it runs on the run
    // loop's clock (a negative number when none is).
    bool hasPendingRefreshTimer() const { return static_cast<bool>(m_refreshTimer); }
    double pendingRefreshDeadline() const { return m_refreshTimer ? m_refreshTimer->fireDeadline() : -1.0; }

    void _scheduleRefreshTimerIfNeeded();
    void _callStatusDidChange();
    void _proceedWithRefresh(base::Timer* timer);
    void _actuallyRefreshOrphanedAccountsWithKinroll(KRKinrollRef kinroll);

private:
    KRRefreshController();

    template <typename Entry> using Table = std::vector<std::pair<base::WeakPtr<base::Object>, std::vector<Entry>>>;
    // Forgets the entries of observers that have gone.
    void _dropEntriesOfGoneObservers();

    svc::AccountsStore* accountStore();
    // Loaded on first need, on devices with cellular telephony only; nothing
    // while it is not loaded.
    svc::TelephonyService* telephony();
    bool isCallInProgress();
    void _invalidateRefreshTimer();
    void _requestContentsRefresh(const std::string& accountIdentifier, bool userRequested);
    void _requestGroupListRefresh(const std::string& accountIdentifier, bool userRequested);

    std::shared_ptr<svc::AccountsStore> m_accountStore;
    double m_refreshDelay = kKRRefreshControllerViewDelay;
    Table<base::Ref<KRContactsFilter>> m_contactsFiltersToRefreshByObserver;
    Table<std::string> m_accountGroupListsToRefreshByObserver;
    base::RefPtr<base::Timer> m_refreshTimer;
    bool m_telephonyLoaded = false;
    bool m_observingCallStatus = false;
};
