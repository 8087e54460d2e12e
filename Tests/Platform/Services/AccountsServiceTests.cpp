/*
 * Sets up accounts and failures through standIn() and then calls the services through get(), so
 * that the effect of one is seen through the other. Covered are which accounts a store answers
 * for, how long stores live, the dependence on a loadable framework, and the recording of sync
 * requests.
 */
#include "Services/AccountsService.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using AccountsServiceTest = testing_support::KRTest;

TEST_F(AccountsServiceTest, StoreAnswersSeededAccountsAndLeavesOutThoseWithoutDisplayType) {
    auto& fake = Accounts::standIn();
    fake.addAccount({"A1", "com.orvane.account.Exchange", "Exchange", "Work", true, true});
    fake.addAccount({"A2", std::string(kNubiloAccountTypeIdentifier), "Nubilo", "", true, true});
    // With the last flag off, A3 is not answered for at all. A4 below has the other flag off
    // instead, which keeps it out of the list of accounts enabled for contacts.
    fake.addAccount({"A3", "com.orvane.account.CardDAV", "CardDAV", "Club", true, false});
    fake.addAccount({"A4", "com.orvane.account.CardDAV", "CardDAV", "Off", false, true});

    auto store = Accounts::get().makeStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->displayAccountDescription("A1"), "Work");
    // An empty description still counts as an answer, unlike the missing one that A3 gives below.
    EXPECT_EQ(store->displayAccountDescription("A2"), "");  // may be empty
    EXPECT_EQ(store->displayAccountType("A2")->identifier, store->nubiloAccountTypeIdentifier());
    EXPECT_FALSE(store->displayAccountType("A3"));
    EXPECT_FALSE(store->displayAccountDescription("A3"));
    EXPECT_FALSE(store->displayAccountType("missing"));
    EXPECT_EQ(store->identifiersOfAccountsEnabledForContacts(), (std::vector<std::string>{"A1", "A2"}));
}

TEST_F(AccountsServiceTest, StoreMadeForACallIsCountedAndGoneAfterIt) {
    auto& fake = Accounts::standIn();
    {
        // The inner block ends the store's life, so the count of living stores can be checked on
        // both sides of it.
        auto store = Accounts::get().makeStore();
        EXPECT_EQ(fake.storesAlive(), 1);
    }
    EXPECT_EQ(fake.storesMade(), 1);
    EXPECT_EQ(fake.storesAlive(), 0);
    // An unavailable store gives null, and the failed attempt is not added to the number made.
    fake.setStoreAvailable(false);
    EXPECT_FALSE(Accounts::get().makeStore());
    EXPECT_EQ(fake.storesMade(), 1);
}

TEST_F(AccountsServiceTest, LocalSourceTitleNeedsTheAccountsUI) {
    auto& fake = Accounts::standIn();
    fake.setLocalContactsSourceTitle("On My Kinphone");
    // The title is already set, so the empty answer comes from the framework alone. Making it
    // loadable brings the title back without setting it again, which shows that the first answer
    // was not kept.
    base::DynamicLoader::shared().setLoadable(base::framework::kAccountsUI, false);
    EXPECT_EQ(Accounts::get().localContactsSourceTitle(), "");
    base::DynamicLoader::shared().setLoadable(base::framework::kAccountsUI, true);
    EXPECT_EQ(Accounts::get().localContactsSourceTitle(), "On My Kinphone");
}

TEST_F(AccountsServiceTest, SyncRecordsRequestsAndRaisesWhenTold) {
    auto& sync = AccountSync::standIn();
    AccountSync::get().refreshFolderList("A1", kSyncDataClassContacts, false);
    AccountSync::get().refreshAllFolders("A1", kSyncDataClassContacts, true);
    // Set after two requests have succeeded, so only the third one raises.
    sync.setRaises("offline");
    try {
        AccountSync::get().refreshAllFolders("A2", kSyncDataClassContacts, false);
        // Reached only if nothing was thrown; without it, a silent success would pass.
        ADD_FAILURE() << "expected the sync service to raise";
    } catch (const AccountSyncError& e) {
        EXPECT_STREQ(e.what(), "offline");
    }
    // The A2 request is listed although it raised, so a request is recorded even when it fails.
    // The 2 is the contacts data class passed above.
    EXPECT_EQ(sync.requests(), (std::vector<SyncRequest>{
                                   {SyncRequest::Kind::FolderList, "A1", 2, false},
                                   {SyncRequest::Kind::AllFolders, "A1", 2, true},
                                   {SyncRequest::Kind::AllFolders, "A2", 2, false},
                               }));
}

TEST_F(AccountsServiceTest, KeptStoreSeesAccountsAddedLater) {
    auto store = Accounts::get().makeStore();
    EXPECT_TRUE(store->identifiersOfAccountsEnabledForContacts().empty());
    // Added after the store was made: the store must look accounts up when asked, not copy them at
    // its creation.
    Accounts::standIn().addAccount({"A1", "t", "T", "Work", true, true});
    EXPECT_EQ(store->identifiersOfAccountsEnabledForContacts(), (std::vector<std::string>{"A1"}));
}
}  // namespace
