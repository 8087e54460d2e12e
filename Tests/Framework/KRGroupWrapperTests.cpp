#include "KRGroupWrapper.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KRContactsFilter.h"
#include "AccountSeeding.h"
#include "Testing/DatabaseTest.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using Wrappers = KRGroupWrapper::Wrappers;

class KRGroupWrapperTest : public testing_support::DatabaseHandleTest {
protected:
    svc::FakeAccountsService& accounts() { return svc::Accounts::standIn(); }

    KRRecordRef localSource() {
        base::RefPtr<KRRecord> local = KRKinrollCopyLocalSource(kinroll.get());
        return local.get();
    }
    std::vector<KRRecordRef> addAccount(const std::string& identifier, const std::string& description,
                                        const std::vector<SeededSource>& sources) {
        return seedAccount(kinroll.get(), identifier, description, sources);
    }
    KRRecordRef addGroup(const std::string& name, KRRecordRef source) {
        return DatabaseTest::addGroup(kinroll.get(), name, source);
    }
    // Turns "no list" into an empty list, which keeps the layout checks short. A test that must
    // tell the two apart calls the factory itself.
    Wrappers build(const std::optional<std::string>& identifier, bool excluding = false) {
        std::optional<Wrappers> wrappers =
            KRGroupWrapper::newGroupWrappersWithAccountIdentifier_kinroll_excludingSearchableStores(
                identifier, kinroll.get(), excluding);
        return wrappers ? *wrappers : Wrappers();
    }
    // "name:score:kind" for each wrapper, in order.
    static std::vector<std::string> layout(const Wrappers& wrappers) {
        std::vector<std::string> rows;
        for (const auto& w : wrappers) {
            // The directory question comes first, so a wrapper that answered yes to both would be
            // shown as a directory.
            const char* kind = w->isDirectoryWrapper() ? "directory" : w->isContainerWrapper() ? "container" : "plain";
            rows.push_back(w->name() + ":" + std::to_string(w->score()) + ":" + kind);
        }
        return rows;
    }
    // Gives the first wrapper with that name, or null. The pointer is borrowed from the list, so
    // the list has to stay alive as long as the result is used.
    static KRGroupWrapper* named(const Wrappers& wrappers, const std::string& name) {
        for (const auto& w : wrappers)
            if (w->name() == name) return w.ptr();
        return nullptr;
    }
};

TEST_F(KRGroupWrapperTest, AccountLayouts) {
    // The local account: its only source as a container, then its groups by name.
    addGroup("Friends", localSource());
    // Added after "Friends" but expected before it: the rows follow the names, not the order of
    // creation.
    addGroup("Family", localSource());
    EXPECT_EQ(layout(build(std::nullopt)),
              (std::vector<std::string>{"All Contacts:100:container", "Family:10:plain", "Friends:10:plain"}));

    // Two sources: the account container above both sources and their groups;
    // a directory stands apart; a disabled source is left out.
    std::vector<KRRecordRef> work = addAccount("work", "Work Mail",
                                               {{"Calendar", kKRSourceTypeExchange},
                                                {"Shared", kKRSourceTypeExchange},
                                                {"Directory", kKRSourceTypeExchangeGAL},
                                                {"Old", kKRSourceTypeExchange, false}});
    addGroup("Team", work[0]);
    // Four sources and one group give five rows: the account at 500, two sources at 100, the group
    // at 10 and the directory at 0, with the disabled source missing. In the local account above,
    // the single source is itself the container and scores 100.
    Wrappers wrappers = build(std::string("work"));
    EXPECT_EQ(layout(wrappers),
              (std::vector<std::string>{"All Work Mail:500:container", "Calendar:100:plain", "Shared:100:plain",
                                        "Team:10:plain", "Work Mail Global Address List:0:directory"}));
    KRGroupWrapper* account = named(wrappers, "All Work Mail");
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->shouldBeSelectedWhenAllChildrenAreSelected());
    // Only "Calendar" and "Shared" hang below the account; the directory is listed but is no child
    // of it, so it takes no part in the account's selection.
    EXPECT_EQ(account->childGroupWrappers().size(), 2u);
    EXPECT_EQ(named(wrappers, "Team")->parentGroupWrapper(), named(wrappers, "Calendar"));
    EXPECT_EQ(named(wrappers, "Calendar")->parentGroupWrapper(), account);
    EXPECT_FALSE(named(wrappers, "Work Mail Global Address List")->parentGroupWrapper());

    // Directories hidden: the rest stays.
    EXPECT_EQ(layout(build(std::string("work"), true)).size(), 4u);
    // An account whose only enabled source is a directory gives nothing once directories are hidden.
    addAccount("ldap", "People", {{"Server", kKRSourceTypeLDAP}});
    EXPECT_EQ(layout(build(std::string("ldap"))), (std::vector<std::string>{"Server:0:directory"}));
    // Here the factory is called directly, because the point is that it returns no list at all
    // rather than an empty one. An unknown account, below, is answered in the same way.
    EXPECT_FALSE(KRGroupWrapper::newGroupWrappersWithAccountIdentifier_kinroll_excludingSearchableStores(
        std::string("ldap"), kinroll.get(), true));
    EXPECT_FALSE(KRGroupWrapper::newGroupWrappersWithAccountIdentifier_kinroll(std::string("none"), kinroll.get()));
}

TEST_F(KRGroupWrapperTest, SelectionPropagatesDownAndDeselectionUp) {
    std::vector<KRRecordRef> work =
        addAccount("work", "Work", {{"A", kKRSourceTypeExchange}, {"B", kKRSourceTypeExchange}});
    addGroup("A1", work[0]);
    addGroup("A2", work[0]);
    Wrappers wrappers = build(std::string("work"));
    // These pointers borrow from the list above, which lives until the end of the test.
    KRGroupWrapper* account = named(wrappers, "All Work");
    KRGroupWrapper* a = named(wrappers, "A");
    KRGroupWrapper* b = named(wrappers, "B");
    KRGroupWrapper* a1 = named(wrappers, "A1");
    KRGroupWrapper* a2 = named(wrappers, "A2");
    ASSERT_TRUE(account && a && b && a1 && a2);

    // Selecting both sources selects the account above them.
    a->setSelected(true);
    EXPECT_TRUE(a1->isSelected() && a2->isSelected());
    // "B" is still off, so not all of the account's children are selected yet.
    EXPECT_FALSE(account->isSelected());
    b->setSelected(true);
    EXPECT_TRUE(account->isSelected());

    // Deselecting one group deselects its source and the account, not the others.
    a1->setSelected(false);
    // Deselection climbs through every ancestor, since a parent may not claim a selection that one
    // of its children has lost. It does not come down again on the siblings, which is why A2 and B
    // stay on.
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(account->isSelected());
    EXPECT_TRUE(a2->isSelected());
    EXPECT_TRUE(b->isSelected());

    // A source without the all-children mark does not select itself again.
    a1->setSelected(true);
    EXPECT_FALSE(a->isSelected());

    // A tap on one group of a selected source narrows the choice to it.
    a->setSelected(true);
    // A2 was already on through its source, so a plain flip would turn it off. Under a selected
    // parent the tap means "only this one": the parent and A1 go off, A2 stays on, and the result
    // is true.
    EXPECT_TRUE(a2->toggleSelection());
    EXPECT_TRUE(a2->isSelected());
    EXPECT_FALSE(a1->isSelected());
    // With the source off, A2 stands alone, so the next tap is an ordinary flip and returns false.
    EXPECT_FALSE(a->isSelected());
    // A tap on the selected group alone deselects it.
    EXPECT_FALSE(a2->toggleSelection());

    // Selecting a directory is a programming error.
    base::Ref<KRDirectoryGroupWrapper> directory =
        *KRDirectoryGroupWrapper::newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(std::string("work"),
                                                                                              work[0], kinroll.get());
    // The source handed over here is an ordinary one, so it is the wrapper's kind that refuses
    // selection, not the type of its source.
    EXPECT_THROW(directory->setSelected(true), base::InternalInconsistency);
}

TEST_F(KRGroupWrapperTest, ATapUnderASelectedGlobalRowDeselectsTheRoot) {
    // This tree is built by hand, since the lists made per account hold no global row: global
    // above local, local above two groups. That gives a tap two levels of parents to deal with.
    base::Ref<KRGlobalGroupWrapper> global = KRGlobalGroupWrapper::newGlobalGroupWrapperWithKinroll(kinroll.get());
    KRRecordRef friendsGroup = addGroup("Friends", localSource());
    KRRecordRef familyGroup = addGroup("Family", localSource());
    base::Ref<KRContainerGroupWrapper> local =
        KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::nullopt, localSource());
    base::Ref<KRGroupWrapper> friends = KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(
        kinroll.get(), std::nullopt, localSource(), friendsGroup);
    base::Ref<KRGroupWrapper> family = KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(
        kinroll.get(), std::nullopt, localSource(), familyGroup);
    // The links come before the first selection, because selecting walks them down to the groups.
    global->addChildGroupWrapper(local.ptr());
    local->addChildGroupWrapper(friends.ptr());
    local->addChildGroupWrapper(family.ptr());

    EXPECT_EQ(global->name(), "Show All Contacts");
    global->setSelected(true);
    // The global row's name describes what the next tap would do, so it changes with the selection
    // and changes back further down.
    EXPECT_EQ(global->name(), "Hide All Contacts");
    EXPECT_TRUE(friends->isSelected() && family->isSelected());

    // Deselecting only the direct parent would leave "Family" on. The deselection starts at the
    // root and clears the whole tree, after which "Friends" alone is on.
    EXPECT_TRUE(friends->toggleSelection());
    EXPECT_FALSE(global->isSelected());
    EXPECT_FALSE(local->isSelected());
    EXPECT_FALSE(family->isSelected());
    EXPECT_TRUE(friends->isSelected());
    EXPECT_EQ(global->name(), "Show All Contacts");
}

TEST_F(KRGroupWrapperTest, NamesByKind) {
    // A container in a database of several accounts names its account, else its
    // source, else the source's type; directories name their account's list.
    std::vector<KRRecordRef> work = addAccount("work", "Office", {{"Mail", kKRSourceTypeExchange}});
    // Empty names for the account and its sources force the names to fall back on the source type.
    std::vector<KRRecordRef> unnamed =
        addAccount("other", "", {{"", kKRSourceTypeExchange}, {"", kKRSourceTypeOndara}, {"", kKRSourceTypeCardDAV}});
    // The service is emptied and given only "work", so that no entry from the seeding can supply a
    // name for the other account.
    accounts().removeAllAccounts();
    accounts().addAccount({"work", "com.orvane.account.Exchange", "Exchange", "Office", true, true});
    accounts().setLocalContactsSourceTitle("On This Phone");

    struct Case {
        // Held by the base type so that one table can mix plain, container and directory wrappers;
        // each still answers with the name of its own kind.
        base::Ref<KRGroupWrapper> wrapper;
        std::string name;
    };
    // With an account identifier the account's description wins: "All Office". Without one, and
    // with an empty source name, the type decides: Exchange and Ondara give their own names, while
    // the CardDAV source takes the local title set above. A plain wrapper for an unnamed source
    // without a group falls back to "Contacts", and a directory adds no "All" in front.
    const Case cases[] = {
        {KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::string("work"), work[0]),
         "All Office"},
        {KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::nullopt, unnamed[0]),
         "All Exchange"},
        {KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::nullopt, unnamed[1]),
         "All Ondara"},
        {KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::nullopt, unnamed[2]),
         "All On This Phone"},
        {KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(kinroll.get(), std::nullopt, unnamed[0], nullptr),
         "Contacts"},
        {KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(kinroll.get(), std::string("work"), nullptr,
                                                                        nullptr),
         "Office"},
        {*KRDirectoryGroupWrapper::newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(std::string("work"),
                                                                                               work[0], kinroll.get()),
         "Office"},
        {*KRDirectoryGroupWrapper::newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(std::nullopt, unnamed[0],
                                                                                               kinroll.get()),
         "Exchange"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.wrapper->name(), c.name) << c.wrapper->description();
}

TEST_F(KRGroupWrapperTest, StoredFormsBothWaysAndMalformed) {
    std::vector<KRRecordRef> work =
        addAccount("work", "Office", {{"Mail", kKRSourceTypeExchange}, {"GAL", kKRSourceTypeExchangeGAL}});
    KRRecordRef team = addGroup("Team", work[0]);

    const Wrappers wrappers = build(std::string("work"));
    // Each row the account yields goes through its dictionary and back. The copy is a new object,
    // so it is compared by isEqual, and its hash has to agree as well.
    for (const auto& wrapper : wrappers) {
        base::Ref<KRGroupWrapper> back = KRGroupWrapper::newGroupWrapperFromDictionaryRepresentation_withKinroll(
            wrapper->copyDictionaryRepresentation(), kinroll.get());
        EXPECT_TRUE(back->isEqual(wrapper.ptr())) << wrapper->description() << " read back as " << back->description();
        EXPECT_EQ(back->hash(), wrapper->hash());
    }
    // Written out by hand to pin the key names and value types of the stored form, which a round
    // trip alone would not notice changing.
    base::Ref<KRGroupWrapper> group = KRGroupWrapper::newGroupWrapperFromDictionaryRepresentation_withKinroll(
        {{"StoreID", base::Value(int64_t(work[0]->recordID()))},
         {"GroupID", base::Value(int64_t(team->recordID()))},
         {"AccountIdentifier", base::Value("work")}},
        kinroll.get());
    EXPECT_EQ(group->group(), team);
    EXPECT_FALSE(group->isContainerWrapper());

    // Whatever names nothing that can be found ends as the global row, so a stale or damaged form
    // still gives a usable wrapper. The third row shows that nothing is converted: the string "1"
    // is no store number and true is no group number. The last one names a group that the database
    // does not hold.
    const base::Dictionary globals[] = {
        {},
        // "StoreID" 0 with "Global" in a database of several sources names no source.
        {{"StoreID", base::Value(int64_t(0))}, {"Global", base::Value(true)}},
        // Values of the wrong type count as absent.
        {{"StoreID", base::Value("1")}, {"GroupID", base::Value(true)}, {"AccountIdentifier", base::Value(int64_t(3))}},
        // An account that has no sources any more.
        {{"AccountIdentifier", base::Value("gone")}},
        {{"GroupID", base::Value(int64_t(99999))}},
    };
    for (const base::Dictionary& form : globals)
        EXPECT_TRUE(KRGroupWrapper::newGroupWrapperFromDictionaryRepresentation_withKinroll(form, kinroll.get())
                        ->isGlobalWrapper());

    // An account identifier alone is enough as long as the account still has sources: it gives the
    // container for the whole account, not the global row.
    base::Ref<KRGroupWrapper> account = KRGroupWrapper::newGroupWrapperFromDictionaryRepresentation_withKinroll(
        {{"AccountIdentifier", base::Value("work")}}, kinroll.get());
    EXPECT_TRUE(account->isContainerWrapper());
    EXPECT_EQ(account->accountIdentifier(), std::optional<std::string>("work"));
}

TEST_F(KRGroupWrapperTest, EqualityByFieldsAndKindWithAgreeingHash) {
    KRRecordRef friendsGroup = addGroup("Friends", localSource());
    // A null group makes a wrapper for the source itself.
    auto plain = [&](KRRecordRef source, KRRecordRef group) {
        return KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(kinroll.get(), std::nullopt, source, group);
    };
    base::Ref<KRGroupWrapper> a = plain(localSource(), friendsGroup);
    // The same fields as the wrapper above but a separate object, so equality cannot rest on the
    // pointer.
    base::Ref<KRGroupWrapper> b = plain(localSource(), friendsGroup);
    base::Ref<KRGroupWrapper> source = plain(localSource(), nullptr);
    base::Ref<KRContainerGroupWrapper> container =
        KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll.get(), std::nullopt, localSource());
    EXPECT_TRUE(a->isEqual(b.ptr()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(source.ptr()));
    // Account, source and group agree here; only the kind differs, and that is enough to make them
    // unequal.
    EXPECT_FALSE(container->isEqual(source.ptr()));

    // Children are a set: an equal wrapper is not added twice.
    source->addChildGroupWrapper(a.ptr());
    // The second wrapper is a different object, so it is isEqual and not identity that keeps it
    // out.
    source->addChildGroupWrapper(b.ptr());
    EXPECT_EQ(source->childGroupWrappers().size(), 1u);
}

}  // namespace
