/*
 * Checks how accounts, sources and groups in a test database become the sections and checked rows
 * of a group list, and how those checks turn back into a contacts filter. The tests add records
 * through one database handle, call reloadData(), and read the result through the table methods
 * with a null table, since no view is needed. The model supplies the filter that decides which
 * rows start checked. Changes to accounts, options or the filter are followed by another reload
 * before the sections are read again.
 */
#include "KRAccountsAndGroupDataSource.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KRGroupTableCell.h"
#include "KRRefreshController.h"
#include "AccountSeeding.h"
#include "Testing/DatabaseTest.h"

#include <gtest/gtest.h>

namespace {

class KRAccountsAndGroupDataSourceTest : public testing_support::ContactListTest {
protected:
    // Record 0 is the local source, which the tests use as the home of on-device groups. The data
    // source gets its model here but is not loaded, so each test can add its records before the
    // first reload.
    void SetUp() override {
        ContactListTest::SetUp();
        kinroll = open();
        local = KRKinrollGetSourceWithRecordID(kinroll.get(), 0);
        model = KRModel::initWithKinroll(kinroll.get()).ptr();
        dataSource = KRAccountsAndGroupDataSource::init().ptr();
        dataSource->setModel(model.get());
    }
    // Released from the user down to the used: data source, model, database handle, and then the
    // base's own state.
    void TearDown() override {
        dataSource = nullptr;
        model = nullptr;
        kinroll = nullptr;
        ContactListTest::TearDown();
    }
    svc::FakeAccountsService& accounts() { return svc::Accounts::standIn(); }

    std::vector<KRRecordRef> addAccount(const std::string& identifier, const std::string& description,
                                        const std::vector<SeededSource>& sources) {
        return seedAccount(kinroll.get(), identifier, description, sources);
    }
    KRRecordRef addGroup(const std::string& name, KRRecordRef source) {
        // The qualified name is needed because this two-argument version hides the base's version
        // of the same name.
        return DatabaseTest::addGroup(kinroll.get(), name, source);
    }

    // Each section as "key|title: row✓, row, …".
    std::vector<std::string> sections() {
        std::vector<std::string> out;
        const int64_t count = dataSource->numberOfSectionsInTableView(nullptr);
        for (int64_t s = 0; s < count; ++s) {
            // A section beyond the known identifiers gets "-" as its key instead of reading past
            // the vector. A checked row ends in "+", so "work|Office: Mail+ Team" would be a
            // checked source above an unchecked group.
            std::string line =
                (size_t(s) < dataSource->accountIdentifiers().size() ? dataSource->accountIdentifiers()[size_t(s)]
                                                                     : std::string("-")) +
                "|" + dataSource->tableView_titleForHeaderInSection(nullptr, s) + ":";
            for (int64_t r = 0; r < dataSource->tableView_numberOfRowsInSection(nullptr, s); ++r) {
                KRGroupWrapper* w = dataSource->groupWrapperForIndexPath({s, r});
                line += " " + w->name() + (w->isSelected() ? "+" : "");
            }
            out.push_back(line);
        }
        return out;
    }
    // An absent list and an empty one both give an empty vector, so an empty result does not tell
    // which of them the filter held.
    static std::vector<int> ids(const std::optional<KRContactsFilter::Records>& records) {
        std::vector<int> out;
        if (records)
            for (const auto& r : *records) out.push_back(r->recordID());
        return out;
    }

    base::RefPtr<KRKinroll> kinroll;
    KRRecordRef local = nullptr;
    base::RefPtr<KRModel> model;
    base::RefPtr<KRAccountsAndGroupDataSource> dataSource;
};

TEST_F(KRAccountsAndGroupDataSourceTest, AccountLayouts) {
    // Friends is added before Family, yet Family is expected first: rows follow the names, not the
    // order of creation.
    addGroup("Friends", local);
    addGroup("Family", local);
    dataSource->reloadData();
    // One local account: no global row; everything shown, so everything is checked.
    EXPECT_EQ(sections(), (std::vector<std::string>{"local|On My Device: All Contacts+ Family+ Friends+"}));

    // Two accounts, one with a directory: the global row first; the directory
    // in an untitled section after its account. The directory counts as a kept
    // source, so the mail source is a plain row without an account row above.
    std::vector<KRRecordRef> work =
        addAccount("work", "Office", {{"Mail", kKRSourceTypeExchange}, {"GAL", kKRSourceTypeExchangeGAL}});
    addGroup("Team", work[0]);
    dataSource->reloadData();
    // With a second account the local source row changes from "All Contacts" to "All On My
    // Device", because the global row now speaks for everything. That row offers "Hide" while
    // everything is checked. The directory row carries no check, even though all contacts are
    // shown.
    EXPECT_EQ(sections(), (std::vector<std::string>{
                              "global|: Hide All Contacts+",
                              "work|Office: Mail+ Team+",
                              "searchable-work|: Office Global Address List",
                              "local|On My Device: All On My Device+ Family+ Friends+",
                          }));

    // Directories hidden; an account of directories only neither shows nor counts.
    addAccount("ldap", "Server", {{"People", kKRSourceTypeLDAP}});
    dataSource->setHidesSearchableSources(true);
    dataSource->reloadData();
    // Three sections remain: global, work and local. Both directory sections are gone, and the
    // account that has nothing else goes with them.
    EXPECT_EQ(sections().size(), 3u);
    EXPECT_EQ(dataSource->accountIdentifiers(), (std::vector<std::string>{"global", "work", "local"}));
    dataSource->setHidesSearchableSources(false);
    dataSource->reloadData();
    // The work directory has no title because it follows its account's own section. The "ldap"
    // account has no such section, so its directory carries the title "Server".
    EXPECT_EQ(sections(), (std::vector<std::string>{
                              "global|: Hide All Contacts+",
                              "work|Office: Mail+ Team+",
                              "searchable-work|: Office Global Address List",
                              "searchable-ldap|Server: People",
                              "local|On My Device: All On My Device+ Family+ Friends+",
                          }));

    // Without the global row.
    dataSource->setHidesGlobalGroupWrapper(true);
    dataSource->reloadData();
    EXPECT_EQ(dataSource->accountIdentifiers().front(), "work");
}

TEST_F(KRAccountsAndGroupDataSourceTest, SelectionFromTheFilterAndBackIntoAFilter) {
    KRRecordRef friends = addGroup("Friends", local);
    std::vector<KRRecordRef> work = addAccount("work", "Office", {{"Mail", kKRSourceTypeExchange}});
    KRRecordRef team = addGroup("Team", work[0]);

    // Shown: the group Team alone.
    model->setSelectedContactsFilter(
        KRContactsFilter::initWithGroups_sources_kinroll({base::Ref<KRRecord>(*team)}, {}, kinroll.get()).ptr());
    // With a filter of one group, the global row is unchecked and offers "Show". The mail source
    // reads "All Office" here, not "Mail", because without a directory it is the account's only
    // source.
    dataSource->reloadData();
    EXPECT_EQ(sections(), (std::vector<std::string>{"global|: Show All Contacts", "work|Office: All Office Team+",
                                                    "local|On My Device: All On My Device Friends"}));
    base::Ref<KRContactsFilter> same = dataSource->newContactsFilterFromSelectedGroupWrappers();
    EXPECT_EQ(ids(same->groups()), std::vector<int>{team->recordID()});

    // A tap on the local source (the screen marks the selection dirty): it
    // survives a reload, and a group whose source is taken is not added again.
    dataSource->groupWrapperForIndexPath({2, 0})->toggleSelection();
    // The model's filter still names Team alone, so a reload that went by the filter would lose
    // the tap. The dirty mark makes the reload keep the current selection.
    dataSource->setDirty(true);
    dataSource->reloadData();
    EXPECT_EQ(sections()[2], "local|On My Device: All On My Device+ Friends+");
    base::Ref<KRContactsFilter> changed = dataSource->newContactsFilterFromSelectedGroupWrappers();
    // Friends is checked only through its source, so it must not appear among the groups. Team
    // stays, because its own source was not taken.
    EXPECT_EQ(ids(changed->groups()), std::vector<int>{team->recordID()});
    EXPECT_EQ(ids(changed->sources()), std::vector<int>{local->recordID()});
    (void)friends;

    // Nothing selected gives a filter of no groups and no sources: all
    // contacts, as its stored form reads back.
    dataSource->groupWrapperForIndexPath({0, 0})->setSelected(true);
    // Team and the local source were still selected up to here. Switching the global row on and
    // then off carries every row with it, which leaves nothing selected.
    dataSource->groupWrapperForIndexPath({0, 0})->setSelected(false);
    base::Ref<KRContactsFilter> none = dataSource->newContactsFilterFromSelectedGroupWrappers();
    EXPECT_TRUE(ids(none->groups()).empty());
    EXPECT_TRUE(none->showsAllContacts());
    const base::Dictionary stored = none->copyDictionaryRepresentation();
    base::Ref<KRContactsFilter> readBack =
        KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&stored, kinroll.get());
    EXPECT_TRUE(readBack->isEqual(none.ptr()));
}

TEST_F(KRAccountsAndGroupDataSourceTest, LookUpsFindTheEqualWrapperAmongEqualNames) {
    KRRecordRef first = addGroup("Club", local);
    KRRecordRef second = addGroup("Club", local);
    addGroup("Another", local);
    dataSource->reloadData();
    for (KRRecordRef group : {first, second}) {
        // The sought wrapper is a new object, so it can be found only by comparing contents.
        // Comparing names would return the first "Club" for both groups. Leaving out the account
        // identifier still matches the local rows.
        base::Ref<KRGroupWrapper> sought =
            KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(kinroll.get(), std::nullopt, local, group);
        std::optional<tk::IndexPath> path = dataSource->indexPathForGroupWrapper(*sought);
        ASSERT_TRUE(path);
        EXPECT_EQ(dataSource->groupWrapperForIndexPath(*path)->group(), group);
    }
    // Same database and source as the local row, but another account identifier: that difference
    // alone must prevent a match.
    base::Ref<KRGroupWrapper> missing = KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(
        kinroll.get(), std::string("elsewhere"), local, nullptr);
    EXPECT_FALSE(dataSource->indexPathForGroupWrapper(*missing));
    // Four rows: the source itself and its three groups.
    EXPECT_EQ(dataSource->numberOfGroupsForAccountIdentifier("local"), 4);
    EXPECT_EQ(dataSource->defaultGroupWrapper()->score(), 100);

    // Cells are their wrapper's delegate and follow its state.
    base::RefPtr<tk::TableViewCell> cell = dataSource->tableView_cellForRowAtIndexPath(nullptr, {0, 1});
    auto* groupCell = dynamic_cast<KRGroupTableCell*>(cell.get());
    ASSERT_TRUE(groupCell);
    EXPECT_EQ(groupCell->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    // No reload follows, so the checkmark can disappear only because the wrapper tells its cell
    // about the change.
    groupCell->groupWrapper()->setSelected(false);
    EXPECT_EQ(groupCell->accessoryType(), tk::TableViewCellAccessoryNone);
}

TEST_F(KRAccountsAndGroupDataSourceTest, NoAccountsGiveOneEmptyUntitledSection) {
    // Unlike the fixture's data source, this one has no model. Reloading must still leave one
    // section for the table to ask about, with no rows, an empty title and no default row.
    base::Ref<KRAccountsAndGroupDataSource> bare = KRAccountsAndGroupDataSource::init();
    bare->reloadData();
    EXPECT_EQ(bare->numberOfSectionsInTableView(nullptr), 1);
    EXPECT_EQ(bare->tableView_numberOfRowsInSection(nullptr, 0), 0);
    EXPECT_EQ(bare->tableView_titleForHeaderInSection(nullptr, 0), "");
    EXPECT_FALSE(bare->defaultGroupWrapper());
}

}  // namespace
