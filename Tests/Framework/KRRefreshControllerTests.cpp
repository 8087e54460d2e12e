/*
 * Checks when a refresh controller asks the sync service to refresh contact accounts, and with
 * which requests. The fixture seeds a contacts database and a fake accounts store that disagree on
 * purpose, so a test can tell which of the two decided a result. Most tests schedule refreshes
 * under an observer, move the loop's clock forward by the delay, and compare the requests the fake
 * sync service recorded, order included. Fake telephony and device services supply calls in
 * progress and missing capabilities. The fakes keep what they recorded until told to clear it, so
 * a test with several stages clears requests between them.
 */
#include "KRRefreshController.h"

#include "Base/DynamicLoader.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Services/TelephonyService.h"
#include "Testing/DatabaseTest.h"

#include <cmath>
#include <limits>

namespace {

using Kind = svc::SyncRequest::Kind;

// A database with three server accounts besides the local source:
//   acct-work     an Exchange source and its searchable directory
//   acct-friends  a CardDAV source holding the group "Climbing"
//   acct-gone     a CardDAV source whose account the store no longer knows
class KRRefreshControllerTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // Some tests look for exact log messages, so the logging limits are set here, before a
        // controller exists.
        base::Log::setAcceptedLevel(6);
        base::Log::setConsoleMaximum(base::kKRLogFacility, 6);
        base::Log::setDiagnosticsEnabled(true);
        local = KRKinrollGetSourceWithRecordID(kinroll.get(), 0);
        work = addSource("acct-work", "Work", kKRSourceTypeExchange);
        // Handing over the account of the Work source puts both sources under one account, which
        // lets tests show that a directory is left out because of its type and not because of its
        // account.
        directory = addSource("acct-work", "Directory", kKRSourceTypeExchangeGAL,
                              KRKinrollGetAccountForSource(kinroll.get(), work));
        friends = addSource("acct-friends", "Friends", kKRSourceTypeCardDAV);
        gone = addSource("acct-gone", "Gone", kKRSourceTypeCardDAV);
        climbing = addGroup("Climbing", friends);
        // Leaving acct-gone out of the store is what makes it unknown. The order matters too:
        // refreshing everything follows the order of adding, work before friends, while filters
        // yield sorted identifiers, friends before work. The first flag says whether the account
        // is enabled for contacts.
        accounts().addAccount({"acct-work", "com.orvane.account.Exchange", "Exchange", "Work", true, true});
        accounts().addAccount({"acct-friends", "com.orvane.account.CardDAV", "CardDAV", "Friends", true, true});
    }

    svc::FakeAccountsService& accounts() { return svc::Accounts::standIn(); }
    svc::FakeAccountSyncService& sync() { return svc::AccountSync::standIn(); }
    svc::FakeTelephonyService& telephony() { return svc::Telephony::standIn(); }
    svc::FakeDeviceCapabilities& device() { return svc::Capabilities::standIn(); }

    // Without an account argument, an account is seeded for the identifier. When one is given,
    // accountIdentifier is not used at all, so the two must be kept in agreement by the caller.
    KRRecordRef addSource(const std::string& accountIdentifier, const std::string& name, KRSourceType type,
                          KRRecordRef account = nullptr) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.type = type;
        seed.account = account ? account : KRTestSeedAccount(kinroll.get(), accountIdentifier);
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // The qualified call is required: this two-argument overload hides the inherited addGroup,
    // which takes the database handle first.
    KRRecordRef addGroup(const std::string& name, KRRecordRef source) {
        return DatabaseTest::addGroup(kinroll.get(), name, source);
    }
    // Dereferences each pointer to take a reference, so a null record must not be passed in.
    static KRContactsFilter::Records records(std::initializer_list<KRRecordRef> list) {
        KRContactsFilter::Records out;
        for (KRRecordRef record : list) out.push_back(base::Ref<KRRecord>(*record));
        return out;
    }
    // Takes sources first because most callers have no groups; the initializer it forwards to
    // wants groups first, so the two lists swap places here.
    base::Ref<KRContactsFilter> filterOf(std::initializer_list<KRRecordRef> sources,
                                         std::initializer_list<KRRecordRef> groups = {}) {
        return KRContactsFilter::initWithGroups_sources_kinroll(records(groups), records(sources), kinroll.get());
    }
    // The request expected for refreshing what an account holds. userRequested stays false for
    // scheduled refreshes and is true when everything is refreshed at once.
    static svc::SyncRequest contents(const std::string& account, bool userRequested = false) {
        return {Kind::AllFolders, account, svc::kSyncDataClassContacts, userRequested};
    }
    // The request expected for refreshing an account's list of groups. It differs from contents()
    // only in its kind, so comparing whole requests tells the two apart.
    static svc::SyncRequest groupList(const std::string& account, bool userRequested = false) {
        return {Kind::FolderList, account, svc::kSyncDataClassContacts, userRequested};
    }
    using Requests = std::vector<svc::SyncRequest>;

    KRRecordRef local = nullptr, work = nullptr, directory = nullptr, friends = nullptr, gone = nullptr;
    KRRecordRef climbing = nullptr;
    // Observers are compared by identity and held weakly.
    struct Observer final : base::Object {};
    // Since controllers hold observers weakly, these owning pointers keep both alive for the whole
    // test. They must stay declared before listA and listB, whose initializers read them.
    base::RefPtr<Observer> observerA = base::adoptRef(new Observer), observerB = base::adoptRef(new Observer);
    Observer *listA = observerA.get(), *listB = observerB.get();
};

// Covers which stored values are accepted as a delay. An integer works as well as a double; zero,
// negative, infinite and non-numeric values fall back to 30 seconds, just as an absent one does.
TEST_F(KRRefreshControllerTest, TheDelayComesFromThePeoplePickerPreferences) {
    struct Case {
        const char* name;
        base::Value stored;
        double delay;
    };
    const Case cases[] = {
        {"absent", base::Value(), 30.0},
        {"zero", base::Value(0.0), 30.0},
        {"negative", base::Value(-4.0), 30.0},
        {"five seconds", base::Value(int64_t(5)), 5.0},
        {"fractional", base::Value(2.5), 2.5},
        {"not a number", base::Value(std::string("soon")), 30.0},
        {"infinite", base::Value(std::numeric_limits<double>::infinity()), 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the controller is made, so that init() finds this case's value.
        base::Preferences::peoplePicker()->setValue(kKRRefreshControllerDelayPreferenceKey, c.stored);
        base::Ref<KRRefreshController> controller = KRRefreshController::init();
        EXPECT_EQ(controller->refreshDelay(), c.delay);

        // Scheduled refreshes run exactly one delay after scheduling.
        base::Ref<KRContactsFilter> filter = filterOf({work});
        controller->scheduleRefreshForContactsFilter_withObserver(filter.ptr(), listA);
        // Stops just short of the deadline, then reaches it: for a delay of 5, nothing at 4.75 and
        // one request at 5. The delays and 0.25 are exact in binary, so the two steps add up to
        // the delay without rounding.
        advanceBy(c.delay - 0.25);
        EXPECT_TRUE(sync().requests().empty());
        advanceBy(0.25);
        EXPECT_EQ(sync().requests(), Requests{contents("acct-work")});
        controller->cancelAllScheduledRefreshesWithObserver(listA);
        // The fake sync service outlives this pass of the loop, so requests left here would fail
        // the next case's check for an empty list.
        sync().clearRequests();
    }
}

TEST_F(KRRefreshControllerTest, TheSharedInstanceIsMadeOnceWithTheStoredDelay) {
    // Must come before the first sharedInstance() call, because the instance is made once and
    // later calls return that same object.
    base::Preferences::peoplePicker()->setDouble(kKRRefreshControllerDelayPreferenceKey, 5.0);
    KRRefreshController& shared = KRRefreshController::sharedInstance();
    EXPECT_EQ(&KRRefreshController::sharedInstance(), &shared);
    EXPECT_EQ(shared.refreshDelay(), 5.0);
    // Setting zero selects the default delay instead of refreshing without a wait, the same
    // fallback as for a stored zero.
    shared._setRefreshDelay(0);
    EXPECT_EQ(shared.refreshDelay(), kKRRefreshControllerViewDelay);
}

// Finding the identifiers does not consult the accounts store, so acct-gone is named here although
// it is dropped when a refresh runs. A group counts through its source, the local source adds
// nothing, and a directory filter yields nothing even though its source belongs to acct-work.
TEST_F(KRRefreshControllerTest, AFilterNamesTheAccountsOfItsSourcesAndOfItsGroupsSources) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    struct Case {
        const char* name;
        base::Ref<KRContactsFilter> filter;
        std::set<std::string> identifiers;
    };
    const Case cases[] = {
        {"all contacts", KRContactsFilter::initWithKinroll(kinroll.get()), {"acct-friends", "acct-gone", "acct-work"}},
        {"one group", filterOf({}, {climbing}), {"acct-friends"}},
        {"a source and the local source", filterOf({work, local}), {"acct-work"}},
        {"directory", KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controller->refreshableAccountIdentifiersForContactsFilter(c.filter.ptr()), c.identifiers);
        // Ties the two methods together: a filter can be refreshed exactly when it names at least
        // one account.
        EXPECT_EQ(controller->canRefreshContactsFilter(c.filter.ptr()), !c.identifiers.empty());
    }
}

// Follows one filter through scheduling, firing and a second timer, to show that duplicates
// collapse and that firing does not use up an entry.
TEST_F(KRRefreshControllerTest, AScheduledFilterRefreshesItsKnownAccountsOncePerTimer) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    // Sources of two accounts, a group of a third source, the local source,
    // and a source whose account the store does not know.
    base::Ref<KRContactsFilter> filter = filterOf({work, local, gone}, {climbing});
    // The extra parentheses around the expected value are needed because the preprocessor would
    // otherwise take the commas between the braces as separators of macro arguments.
    EXPECT_EQ(controller->refreshableAccountIdentifiersForContactsFilter(filter.ptr()),
              (std::set<std::string>{"acct-friends", "acct-gone", "acct-work"}));

    // The same filter twice, and an equal one, for one observer.
    controller->scheduleRefreshForContactsFilter_withObserver(filter.ptr(), listA);
    controller->scheduleRefreshForContactsFilter_withObserver(filter.ptr(), listA);
    controller->scheduleRefreshForContactsFilter_withObserver(filterOf({work, local, gone}, {climbing}).ptr(), listA);
    EXPECT_EQ(loop().pendingTimerCount(), 1u);
    advanceBy(kKRRefreshControllerViewDelay);
    // Three names become two requests, as acct-gone is dropped at this point for want of a known
    // account. Three schedule calls still give one request per account.
    EXPECT_EQ(sync().requests(), (Requests{contents("acct-friends"), contents("acct-work")}));
    EXPECT_TRUE(logs().contains("Refreshing account with identifier [acct-work] ..."));
    EXPECT_FALSE(controller->hasPendingRefreshTimer());

    // Entries stay: the next timer refreshes them again.
    sync().clearRequests();
    // The first timer has fired, so this starts a new one. It serves listB's group list and also
    // listA's filter, still registered: two contents requests plus one group list. A contents
    // request and a group list for the same account do not replace each other.
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listB);
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_EQ(sync().requests(), (Requests{contents("acct-friends"), contents("acct-work"), groupList("acct-work")}));
}

TEST_F(KRRefreshControllerTest, CancellingAnObserverDropsOnlyItsEntries) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    // The filter is a temporary that is gone after this statement, as is the one given to listB
    // below. The controller therefore has to keep what it needs from a filter for itself until the
    // timer fires.
    controller->scheduleRefreshForContactsFilter_withObserver(filterOf({work}).ptr(), listA);
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
    // Without an observer nothing could cancel it: nothing is scheduled.
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", nullptr);
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-friends", listB);
    controller->scheduleRefreshForContactsFilter_withObserver(filterOf({friends}).ptr(), listB);

    controller->cancelAllScheduledRefreshesWithObserver(listA);
    EXPECT_TRUE(controller->hasPendingRefreshTimer());  // the timer stays
    advanceBy(kKRRefreshControllerViewDelay);
    // Contents come before group lists even though listB scheduled its group list first, so the
    // order of requests follows the kind of entry and not the order of the calls.
    EXPECT_EQ(sync().requests(), (Requests{contents("acct-friends"), groupList("acct-friends")}));

    // With every observer gone, a timer refreshes nothing.
    sync().clearRequests();
    controller->cancelAllScheduledRefreshesWithObserver(listB);
    controller->cancelAllScheduledRefreshesWithObserver(nullptr);
    // Starts a fresh timer and then empties it. The timer is left to run out, and the check is
    // that it finds no entry to act on. The null cancel above must have no effect.
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
    controller->cancelAllScheduledRefreshesWithObserver(listA);
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_TRUE(sync().requests().empty());
}

// Observers may be destroyed without cancelling. Their entries must not be refreshed by timers
// that other observers start afterwards.
TEST_F(KRRefreshControllerTest, AnObserverThatGoesWithoutCancellingTakesItsEntriesWithIt) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    {
        // This is the owning reference, so the observer is destroyed at the closing brace while
        // both of its entries are still registered.
        base::Ref<Observer> leaving = base::adoptRef(new Observer);
        controller->scheduleRefreshForContactsFilter_withObserver(filterOf({work}).ptr(), leaving.ptr());
        controller->scheduleRefreshForAccountGroupList_withObserver("acct-friends", leaving.ptr());
    }
    // Another observer keeps scheduling: each timer refreshes only its entry.
    for (int firing = 0; firing < 3; ++firing) {
        SCOPED_TRACE(firing);
        // Entries outlive a firing, so from the second pass on this repeats one that is already
        // there. The check for a single request shows that the repeat adds nothing.
        controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
        advanceBy(kKRRefreshControllerViewDelay);
        EXPECT_EQ(sync().requests(), Requests{groupList("acct-work")});
        sync().clearRequests();
    }
}

// The firing method compares the timer it is given with the pending one. A different timer or null
// must neither refresh nor disturb the pending timer, which still fires on time at the end.
TEST_F(KRRefreshControllerTest, OnlyThePendingTimerRefreshes) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
    base::Ref<base::Timer> stray = base::Timer::scheduledTimer(1.0, [] {});
    controller->_proceedWithRefresh(stray.ptr());
    controller->_proceedWithRefresh(nullptr);
    EXPECT_TRUE(sync().requests().empty());
    EXPECT_TRUE(controller->hasPendingRefreshTimer());
    // Takes the unrelated timer off the loop before the clock moves, leaving the controller's own
    // timer as the one that can act.
    stray->invalidate();
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_EQ(sync().requests(), Requests{groupList("acct-work")});
}

// Scheduling something that names no account must not even start a timer, since that timer could
// do no work.
TEST_F(KRRefreshControllerTest, WhatHasNoServerAccountIsNeverScheduled) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    struct Case {
        const char* name;
        base::Ref<KRContactsFilter> filter;
    };
    const Case filters[] = {
        {"directory", KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get())},
        {"local source only", filterOf({local})},
        {"group of the local source", filterOf({}, {addGroup("Family", local)})},
    };
    // One controller serves all the cases, so a timer wrongly started by one of them would also
    // show up in those after it.
    for (const Case& c : filters) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(controller->canRefreshContactsFilter(c.filter.ptr()));
        controller->scheduleRefreshForContactsFilter_withObserver(c.filter.ptr(), listA);
        EXPECT_FALSE(controller->hasPendingRefreshTimer());
    }
    controller->scheduleRefreshForAccountGroupList_withObserver("", listA);
    EXPECT_FALSE(controller->hasPendingRefreshTimer());

    // Asked directly, a group list of an account the store does not know is skipped.
    controller->refreshAccountGroupList("acct-gone");
    controller->refreshAccountGroupList("");
    EXPECT_TRUE(sync().requests().empty());
}

// One server source that is not a directory is enough: local with CardDAV qualifies, local with a
// directory does not, and an empty list gives false.
TEST_F(KRRefreshControllerTest, OnlyServerSourcesThatAreNotDirectoriesCanBeRefreshed) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    struct Case {
        const char* name;
        std::vector<KRRecordRef> sources;
        bool refreshable;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"local", {local}, false},
        {"directory", {directory}, false},
        {"local and directory", {local, directory}, false},
        {"exchange", {work}, true},
        {"local and carddav", {local, friends}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<base::Ref<KRRecord>> sources;
        for (KRRecordRef s : c.sources) sources.push_back(base::Ref<KRRecord>(*s));
        EXPECT_EQ(controller->canRefreshSources(sources), c.refreshable);
    }
}

// Walks through both ways a call holds back a refresh: the controller finds a call when its timer
// fires, or it is told that one has begun. In both cases the entry survives, so the refresh is
// late but not lost.
TEST_F(KRRefreshControllerTest, ACallHoldsRefreshesUntilItEnds) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);

    // The timer fires during a call: nothing is refreshed, another delay starts.
    telephony().setCurrentCallCount(1);
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_TRUE(sync().requests().empty());
    EXPECT_TRUE(controller->hasPendingRefreshTimer());
    // The clock stands exactly at the firing, so the new deadline is a full delay from now: with
    // 30 seconds, fired at 30 and due again at 60.
    EXPECT_EQ(controller->pendingRefreshDeadline(), loop().now() + kKRRefreshControllerViewDelay);

    // A call starting drops the timer; entries are kept.
    telephony().postCallStatusChange(2);
    // The loop has to run before the announced change has its effect on the controller.
    runUntilIdle();
    EXPECT_FALSE(controller->hasPendingRefreshTimer());
    // Waits well past the deadline set above, to show that the timer was really dropped and that
    // none replaces it while the call lasts.
    advanceBy(3 * kKRRefreshControllerViewDelay);
    EXPECT_TRUE(sync().requests().empty());

    // The call ends: a new timer, one delay from now.
    telephony().postCallStatusChange(0);
    runUntilIdle();
    ASSERT_TRUE(controller->hasPendingRefreshTimer());
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_EQ(sync().requests(), Requests{groupList("acct-work")});

    // However many timers ran, the controller listens once.
    EXPECT_EQ(telephony().registrationsInForce(), 1);
    EXPECT_EQ(telephony().registrationsMade(), 1);
}

// The end of a call starts a timer only if entries remain. Here the call drops the timer, the
// observer cancels during the call, and the loop must be left with no timer whatever its owner.
TEST_F(KRRefreshControllerTest, ACallEndingWithNothingScheduledStartsNoTimer) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
    telephony().postCallStatusChange(1);
    runUntilIdle();
    controller->cancelAllScheduledRefreshesWithObserver(listA);
    telephony().postCallStatusChange(0);
    runUntilIdle();
    EXPECT_FALSE(controller->hasPendingRefreshTimer());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

// Calls can hold refreshes back only if the device has cellular telephony and the telephony
// library loads. Each case takes away one of the two.
TEST_F(KRRefreshControllerTest, WithoutTelephonyRefreshesNeverWaitForCalls) {
    struct Case {
        const char* name;
        bool cellular;
        bool loadable;
    };
    const Case cases[] = {
        {"no cellular telephony", false, true},
        {"telephony library missing", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device().set(svc::capability::kCellularTelephony, c.cellular);
        base::DynamicLoader::shared().setLoadable(base::framework::kTelephony, c.loadable);
        // A call is in progress throughout, so a controller that did consult telephony would hold
        // back the refreshes expected below.
        telephony().setCurrentCallCount(1);
        base::Ref<KRRefreshController> controller = KRRefreshController::init();
        controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
        advanceBy(kKRRefreshControllerViewDelay);
        EXPECT_EQ(sync().requests(), Requests{groupList("acct-work")});
        // A stray call-status change does not hold anything either.
        controller->_callStatusDidChange();
        controller->scheduleRefreshForAccountGroupList_withObserver("acct-friends", listA);
        advanceBy(kKRRefreshControllerViewDelay);
        // One request from the first timer, then two from the second, which refreshes the kept
        // acct-work entry along with acct-friends: 1 + 2 = 3.
        EXPECT_EQ(sync().requests().size(), 3u);
        EXPECT_EQ(base::DynamicLoader::shared().loadCount(base::framework::kTelephony), 0);
        EXPECT_EQ(telephony().registrationsMade(), 0);
        sync().clearRequests();
    }
}

// An account counts as orphaned when it is enabled for contacts but has no source other than a
// directory. acct-work has a directory too, yet its Exchange source keeps it out of the result.
TEST_F(KRRefreshControllerTest, OrphanedAccountsAreEnabledAccountsWithoutAListedSource) {
    // acct-dir has only a directory; acct-new has no source yet; acct-off is
    // not enabled for contacts.
    addSource("acct-dir", "Only a directory", kKRSourceTypeLDAP);
    accounts().addAccount({"acct-dir", "com.orvane.account.LDAP", "LDAP", "Dir", true, true});
    accounts().addAccount({"acct-new", "com.orvane.account.CardDAV", "CardDAV", "New", true, true});
    accounts().addAccount({"acct-off", "com.orvane.account.CardDAV", "CardDAV", "Off", false, true});
    base::Ref<KRRefreshController> controller = KRRefreshController::init();

    // The messages are compared below as a complete list, so anything logged during setup has to
    // go first.
    logs().clear();
    // Passing false for the delay runs the refresh within this call, so the clock is not moved
    // before checking.
    controller->startRefreshingOrphanedAccountsWithKinroll_afterDelay(kinroll.get(), false);
    EXPECT_EQ(sync().requests(), (Requests{groupList("acct-dir"), groupList("acct-new")}));
    EXPECT_EQ(logs().messages(), (std::vector<std::string>{
                                     "Refreshing orphaned accounts...",
                                     "Refreshing orphaned account acct-dir...",
                                     "Refreshing orphaned account acct-new...",
                                     "Done refreshing orphaned accounts.",
                                 }));
}

// Pending orphan refreshes are kept per database handle. Asking again for the same handle restarts
// its wait, a second handle gets its own run, and a null handle is ignored.
TEST_F(KRRefreshControllerTest, ADelayedOrphanRefreshRunsOncePerHandle) {
    accounts().addAccount({"acct-new", "com.orvane.account.CardDAV", "CardDAV", "New", true, true});
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->_setRefreshDelay(5);
    base::Ref<KRKinroll> other = open();

    controller->startRefreshingOrphanedAccountsWithKinroll(kinroll.get());
    // Times with a delay of 5: the first request would be due at 5, but asking again at 4 moves it
    // to 9, when the second handle's run is due as well. The check at 8.5 finds nothing, and half
    // a second later both have run.
    advanceBy(4);
    controller->startRefreshingOrphanedAccountsWithKinroll(kinroll.get());  // starts the wait again
    controller->startRefreshingOrphanedAccountsWithKinroll(other.ptr());
    controller->startRefreshingOrphanedAccountsWithKinroll(nullptr);
    advanceBy(4.5);
    EXPECT_TRUE(sync().requests().empty());
    advanceBy(0.5);
    // One run for each handle.
    EXPECT_EQ(sync().requests(), (Requests{groupList("acct-new"), groupList("acct-new")}));

    // A controller that goes away takes its pending run with it.
    sync().clearRequests();
    controller->startRefreshingOrphanedAccountsWithKinroll(kinroll.get());
    // Assigning a new controller releases the old one, whose run would have been due within the 5
    // seconds that follow.
    controller = KRRefreshController::init();
    advanceBy(5);
    EXPECT_TRUE(sync().requests().empty());
}

// Each account gets its group list first and then its contents, with the user flag set, in the
// order the accounts were added. Disabled accounts are skipped.
TEST_F(KRRefreshControllerTest, RefreshingEverythingAsksForEachEnabledAccountAsTheUser) {
    accounts().addAccount({"acct-off", "com.orvane.account.CardDAV", "CardDAV", "Off", false, true});
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->refreshEverythingNow();
    EXPECT_EQ(sync().requests(), (Requests{groupList("acct-work", true), contents("acct-work", true),
                                           groupList("acct-friends", true), contents("acct-friends", true)}));
    EXPECT_TRUE(logs().contains("Refreshing everything immediately..."));
    EXPECT_EQ(accounts().storesMade(), 1);
    controller->refreshEverythingNow();
    EXPECT_EQ(accounts().storesMade(), 1);  // the store is kept
}

// An exception from the sync service must stop neither the remaining requests nor the caller,
// which may be the timer loop. The two kinds of request log differently worded messages.
TEST_F(KRRefreshControllerTest, WhatTheSyncServiceRaisesIsLoggedAndGoesNoFurther) {
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    sync().setRaises("sync daemon unavailable");
    EXPECT_NO_THROW(controller->refreshEverythingNow());
    // Every account is still asked.
    EXPECT_EQ(sync().requests().size(), 4u);
    EXPECT_TRUE(logs().contains(
        "Exception raised when attempting to refresh account group list for acct-work: sync daemon unavailable"));
    EXPECT_TRUE(
        logs().contains("Exception raised while attempting to refresh account acct-friends: sync daemon unavailable"));

    // From a timer as well.
    controller->scheduleRefreshForContactsFilter_withObserver(filterOf({work}).ptr(), listA);
    EXPECT_NO_THROW(advanceBy(kKRRefreshControllerViewDelay));
    EXPECT_EQ(sync().requests().size(), 5u);
}

// Goes through the direct ways of refreshing while the store is unavailable; each must end without
// a request and without failing.
TEST_F(KRRefreshControllerTest, WithoutAnAccountsStoreNothingIsRefreshed) {
    accounts().setStoreAvailable(false);
    base::Ref<KRRefreshController> controller = KRRefreshController::init();
    controller->refreshEverythingNow();
    controller->refreshContactsFilter(filterOf({work}).ptr());
    controller->refreshAccountGroupList("acct-work");
    controller->startRefreshingOrphanedAccountsWithKinroll_afterDelay(kinroll.get(), false);
    EXPECT_TRUE(sync().requests().empty());
    EXPECT_TRUE(logs().contains("The accounts store is disabled or missing; accounts are not refreshed"));

    // A store that turns up later is used.
    accounts().setStoreAvailable(true);
    controller->refreshAccountGroupList("acct-work");
    EXPECT_EQ(sync().requests(), Requests{groupList("acct-work")});
}

// Destroying a controller must end its telephony registration and its timer, since either could
// otherwise call into an object that no longer exists.
TEST_F(KRRefreshControllerTest, AControllerThatGoesAwayLeavesNothingBehind) {
    // Held in a RefPtr so that it can be set to null below, which drops the last reference in the
    // middle of the test.
    base::RefPtr<KRRefreshController> controller = KRRefreshController::init();
    controller->scheduleRefreshForAccountGroupList_withObserver("acct-work", listA);
    EXPECT_EQ(telephony().registrationsInForce(), 1);
    controller = nullptr;
    EXPECT_EQ(telephony().registrationsInForce(), 0);
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    // Produces both events the controller used to react to, a change in call status and the
    // passing of the delay, to confirm that neither leads to a request.
    telephony().postCallStatusChange(0);
    advanceBy(kKRRefreshControllerViewDelay);
    EXPECT_TRUE(sync().requests().empty());
}

}  // namespace
