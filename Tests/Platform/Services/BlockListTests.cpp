/*
 * Checks how handles turn into canonical items and how a block list stores, announces and reloads
 * them. An item made from a handle is added to or removed from a list, which saves its stored form
 * and queues a notice that arrives only when the main queue runs. Reopening a list on the same
 * store shows what really persisted.
 */
#include "Services/BlockList.h"

#include "Base/NotificationCenter.h"
#include "Base/Preferences.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using BlockListTest = testing_support::KRTest;

TEST_F(BlockListTest, HandlesBecomeCanonicalItemsOrNothing) {
    const auto& list = Blocking::get();
    struct Case {
        std::string_view handle;
        // Empty when the handle gives no item. A phone number loses its spaces and punctuation but
        // keeps a leading plus; an address is put in lower case and needs exactly one @ with
        // something before it.
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"+1 (555) 010-0100", "phone:+15550100100"},
        {"5550100", "phone:5550100"},
        {"Ann@Example.COM", "email:ann@example.com"},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"555-CALL", std::nullopt},
        {"@example.com", std::nullopt},
        {"a@b@c", std::nullopt},
    };
    for (const Case& c : cases) {
        auto item = list.itemForHandle(c.handle);
        EXPECT_EQ(item ? std::optional(item->storedForm()) : std::nullopt, c.stored) << c.handle;
    }
    // The same number was accepted a moment ago, so the refusal comes from this setting and
    // reaches the list already in use.
    Blocking::standIn().addUnconvertibleHandle("5550100");
    EXPECT_FALSE(list.itemForHandle("5550100"));
}

TEST_F(BlockListTest, BlockingPersistsAndEachChangeIsAnnouncedOnTheMainQueue) {
    auto store = std::make_shared<InMemoryBlockListStore>();
    int notices = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(kBlockListDidChangeNotification), nullptr, [&](const base::Notification&) { ++notices; });
    {
        // Lives only in this block, so the list opened afterwards has nothing but the store to
        // read from.
        LocalBlockList list(store);
        auto number = *list.itemForHandle("+15550100");
        auto address = *list.itemForHandle("a@example.com");
        list.addToAllServices(number);
        list.addToAllServices(address);
        list.addToAllServices(number);  // already blocked: no change, no notice
        // Notices are queued, not sent during the call, so none has arrived before the queue runs.
        EXPECT_EQ(notices, 0);
        runUntilIdle();
        EXPECT_EQ(notices, 2);
        // Calls are counted even if they change nothing: three here, against two notices.
        EXPECT_EQ(list.calls().size(), 3u);
    }
    LocalBlockList reopened(store);
    // The spacing differs from the number that was added; both reduce to the same canonical form
    // and therefore match.
    EXPECT_TRUE(reopened.isBlocked(*reopened.itemForHandle("+1 555 0100")));
    EXPECT_TRUE(reopened.isBlocked(*reopened.itemForHandle("A@EXAMPLE.com")));
    reopened.removeFromAllServices(*reopened.itemForHandle("+15550100"));
    reopened.removeFromAllServices(*reopened.itemForHandle("+15550199"));  // not blocked: no notice
    runUntilIdle();
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(store->load(), std::vector<std::string>{"email:a@example.com"});
    // Two additions and one removal. The repeated addition and the removal of an unblocked number
    // save nothing.
    EXPECT_EQ(store->saves(), 3);
}

TEST_F(BlockListTest, DefaultListIsKeptInThePreferencesStore) {
    {
        // Made without a store, the list falls back on the preferences, where the second default
        // list must find the number again.
        LocalBlockList list;
        list.addToAllServices(*list.itemForHandle("+15550100"));
    }
    auto file = base::Preferences::domain(PreferencesBlockListStore::kDomain)->filePath();
    EXPECT_TRUE(std::filesystem::exists(file));
    LocalBlockList reopened;
    EXPECT_TRUE(reopened.isBlocked(*reopened.itemForHandle("+15550100")));

    // A value of another type under the key counts as an empty list.
    base::Preferences::domain(PreferencesBlockListStore::kDomain)->setValue(PreferencesBlockListStore::kKey, "oops");
    // A new list is made so that the stored value is read afresh.
    EXPECT_TRUE(LocalBlockList().items().empty());
}

TEST_F(BlockListTest, DamagedStoredFormsAreDropped) {
    auto store = std::make_shared<InMemoryBlockListStore>();
    // Only forms that are already canonical survive: the second has a space, the third a capital
    // letter, and the fourth an unknown kind. They are dropped, not repaired, so the last entry is
    // the only source of the address in the result.
    store->save({"phone:+15550100", "phone:555 0100", "email:A@x.org", "fax:1", "email:a@x.org"});
    LocalBlockList list(store);
    std::vector<std::string> forms;
    for (const auto& item : list.items()) forms.push_back(item.storedForm());
    EXPECT_EQ(forms, (std::vector<std::string>{"phone:+15550100", "email:a@x.org"}));
}

}  // namespace
