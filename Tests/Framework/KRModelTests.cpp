/*
 * Checks how a KRModel turns the people in a database into numbered rows and sections while
 * holding only a window of those rows. A test opens a kinroll, seeds people, makes a model over it
 * and then reads ranges; a read can widen the cached window at once and can also schedule a
 * prefetch. Scheduled loads wait until the test calls runLoads(), so the state before and after a
 * load can be compared exactly. The later tests change what lies under the model (a commit through
 * a second handle, a new filter, a list from outside, stored preferences) and check that rows,
 * sections and count still agree.
 */
#include "KRModel.h"

#include "Base/Preferences.h"
#include "Testing/DatabaseTest.h"
#include "KRModelDatabase.h"

#include <set>

namespace {

class KRModelTests : public testing_support::ContactListTest {};

// Keeps order and duplicates, so comparing two results also compares the order of the rows. Every
// row must be non-null, since each one is dereferenced.
std::vector<KRRecordID> ids(const KRModel::Rows& rows) {
    std::vector<KRRecordID> result;
    for (const auto& row : rows) result.push_back(row->recordID());
    return result;
}

// Rows counted from 0; the range ends before location + length, so {480, 40} covers rows 480 to
// 519.
struct Request {
    uint32_t location, length;
};

// Which rows each sequence of requests caches, and which prefetch it starts.
TEST_F(KRModelTests, PagingAndPrefetchArithmetic) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 1000);
    // The first read adds 56 rows on each side, cut to the list: row 500 caches 444 up to 557,
    // which is 113 rows. Growing the cache adds 75 rows on the side concerned, or more if the
    // request reaches further: 557 + 75 = 632 gives {444, 188}, while {100, 50} after a cache
    // ending at 57 goes to 150, not 132. A prefetch starts with 36 cached rows left beyond the
    // request, not with 37: a request ending at 521 leaves 557 - 521 = 36.
    struct Case {
        const char* name;
        std::vector<Request> requests;
        KRModelRange cached;  // after the requests
        size_t loadsStarted;
        KRModelRange afterLoads;  // after running them
    } cases[] = {
        {"first request near the top", {{10, 1}}, {0, 67}, 0, {0, 67}},
        {"first request in the middle", {{500, 1}}, {444, 113}, 0, {444, 113}},
        {"first request near the end", {{990, 1}}, {934, 66}, 0, {934, 66}},
        {"gap of three after the cache", {{500, 1}, {560, 1}}, {444, 188}, 0, {444, 188}},
        {"long request after the cache", {{0, 1}, {100, 50}}, {0, 150}, 0, {0, 150}},
        {"rows before the cache", {{500, 1}, {400, 1}}, {369, 188}, 0, {369, 188}},
        {"rows before a cache near the top", {{100, 1}, {10, 1}}, {0, 157}, 0, {0, 157}},
        {"36 after: forward prefetch", {{500, 1}, {520, 1}}, {444, 113}, 1, {444, 188}},
        {"37 after, 75 before: none", {{500, 1}, {519, 1}}, {444, 113}, 0, {444, 113}},
        {"37 after, 36 before: backward prefetch", {{500, 1}, {480, 40}}, {444, 113}, 1, {369, 188}},
        {"36 after and 36 before: forward only", {{500, 1}, {480, 41}}, {444, 113}, 1, {444, 188}},
        {"cache ends at the last row", {{990, 1}, {980, 1}}, {934, 66}, 0, {934, 66}},
        {"cache starts at row 0", {{10, 1}, {10, 1}}, {0, 67}, 0, {0, 67}},
        {"one load at a time", {{500, 1}, {520, 1}, {480, 41}}, {444, 113}, 1, {444, 188}},
        {"forward prefetch stops at the last row", {{900, 1}, {930, 1}}, {844, 113}, 1, {844, 156}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case starts with an empty cache, so the first request always shows
        // the first read's margins. The database is shared, as the cases only read it.
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
        ASSERT_EQ(model->numberOfDisplayedMembers(), 1000u);
        for (const Request& r : c.requests) {
            KRModel::Rows rows = model->displayedMembersInRange({r.location, r.length});
            // Holds because every request in the table lies inside the 1000 rows.
            EXPECT_EQ(rows.size(), r.length);
        }
        // Compared before runLoads(), so it shows only what the requests fetched themselves; a
        // scheduled prefetch must not have changed the range yet.
        EXPECT_EQ(model->displayedMemberPreparedRange(), c.cached);
        EXPECT_EQ(pendingLoadCount(), c.loadsStarted);
        EXPECT_EQ(model->isLoadingInBackground(), c.loadsStarted != 0);
        // Also empties the queue, so that the next case counts its pending loads from zero.
        runLoads();
        EXPECT_EQ(model->displayedMemberPreparedRange(), c.afterLoads);
        EXPECT_FALSE(model->isLoadingInBackground());
    }
}

// Scrolling a screen at a time gives every row once, in the database's
// order, and the sections describe exactly those rows.
TEST_F(KRModelTests, ScrollingReadsEveryRowOnceInSectionOrder) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 400);
    addPerson(kinroll.ptr(), Saving::Saved, "");    // no name: "#"
    addPerson(kinroll.ptr(), Saving::Saved, "42");  // digits: "#"
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    const uint32_t count = model->numberOfDisplayedMembers();
    ASSERT_EQ(count, 402u);

    std::vector<KRRecordID> seen;
    std::vector<std::optional<std::string>> keys;
    // 402 is not a multiple of 12: the last read starts at row 396 and asks for 12 rows where 6
    // remain. The size check after the loop therefore also shows that a range running past the end
    // is cut short.
    for (uint32_t top = 0; top < count; top += 12) {
        KRModel::Rows rows = model->displayedMembersInRange({top, 12});
        for (const auto& row : rows) {
            seen.push_back(row->recordID());
            keys.push_back(row->sortKey());
        }
        // Running the prefetches between screens makes later reads cross rows that a load merged,
        // so a merge that repeated or skipped a row would show up in the lists.
        runLoads();
    }
    ASSERT_EQ(seen.size(), count);
    // The set drops duplicates; with the size check before it, equal sizes mean that no row came
    // twice.
    EXPECT_EQ(std::set<KRRecordID>(seen.begin(), seen.end()).size(), count);
    EXPECT_EQ(ids(model->allCachedModelRecords()), seen);
    EXPECT_EQ(KRModelDatabase::copyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 0, count, 1).people.size(), count);

    const KRModelSectionList& sections = model->displayedMemberSectionLists();
    // 26 letter sections from the seeded people, and "#" for the two people added above.
    ASSERT_EQ(sections.count, 27u);
    EXPECT_EQ(sections.entries[0].header, "A");
    EXPECT_EQ(sections.entries[sections.count - 1].header, "#");
    EXPECT_EQ(sections.entries[sections.count - 1].rowCount, 2u);
    // The row at which the next section has to start, which is the sum of the row counts so far.
    // Checking firstRow against it rules out gaps and overlaps, and its final value must be the
    // whole list.
    uint32_t next = 0;
    for (uint32_t s = 0; s < sections.count; ++s) {
        const KRModelSectionEntry& section = sections.entries[s];
        EXPECT_EQ(section.firstRow, next);
        // Rows are matched by the key made from the header, not by the header text. The keys were
        // collected from row 0 upwards, so the index into them is the row number; a row without a
        // sort key compares unequal and fails.
        const std::string headerKey = KRModelDatabase::createSortKey(kinroll.ptr(), section.header);
        for (uint32_t row = section.firstRow; row < section.firstRow + section.rowCount; ++row)
            EXPECT_EQ(keys[row], headerKey) << section.header << " row " << row;
        next += section.rowCount;
    }
    EXPECT_EQ(next, count);
}

TEST_F(KRModelTests, RowsLookUpPeopleAndPeopleFindTheirRows) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 300);
    KRRecordRef zed = addPerson(kinroll.ptr(), Saving::Saved, "Zed", "Zulu").ptr();
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());

    const uint32_t row = model->indexForDisplayedMember(zed);
    ASSERT_NE(row, kKRModelNotFound);
    EXPECT_EQ(model->displayedMemberAtIndex(row), zed);
    std::vector<std::string> pieces;
    // These start values differ from the results expected below, so an output that the call left
    // untouched would fail its check.
    bool isGroup = true;
    long highlight = 0;
    KRRecordID id = 0;
    model->copyDisplayedNamePieces_isGroup_highlightIndex_forMemberID_atindex(&pieces, &isGroup, &highlight, &id, row);
    EXPECT_EQ(pieces, (std::vector<std::string>{"Zed", "Zulu"}));
    EXPECT_FALSE(isGroup);
    // Index into the pieces: 1 is "Zulu", the second one.
    EXPECT_EQ(highlight, 1);
    EXPECT_EQ(id, zed->recordID());

    // The same person through another handle is not a row of this model.
    base::Ref<KRKinroll> other = open();
    EXPECT_EQ(model->indexForDisplayedMember(KRKinrollGetPersonWithRecordID(other.ptr(), zed->recordID())),
              kKRModelNotFound);
    EXPECT_EQ(model->indexForDisplayedMember(nullptr), kKRModelNotFound);

    // Far past the 301 rows: the answer is null and a logged message, not a failed read.
    EXPECT_EQ(model->displayedMemberAtIndex(5000), nullptr);
    // The text includes the cache as the earlier lookups left it, 232 + 69 = 301, ending at the
    // last row. Changing the margins, the number of seeded people or the calls above can change
    // these numbers.
    EXPECT_TRUE(logs().contains("Could not get the displayed member at index 5000.  _numberOfDisplayedMembers: 301, "
                                "_displayedMemberPreparedRange: {232, 69}, [_cachedModelRecords count]: 69.  "))
        << testing::PrintToString(logs().messages());
    // The pieces, highlight and id still hold Zed's values here, so this shows that a bad index
    // clears them instead of leaving the last person's data.
    model->copyDisplayedNamePieces_isGroup_highlightIndex_forMemberID_atindex(&pieces, &isGroup, &highlight, &id, 5000);
    EXPECT_TRUE(pieces.empty());
    EXPECT_FALSE(isGroup);
    EXPECT_EQ(highlight, 0);
    EXPECT_EQ(id, 0);
}

// Before a jump the model starts again only when the rows asked for lie
// more than the first read's margin (56 rows) outside the cached ones, and
// only for all contacts (any other list holds all its rows).
TEST_F(KRModelTests, AJumpStartsAgainOnlyFarOutsideTheCachedRows) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 1000);
    // Distances are measured from the cached rows 444 up to 557. A jump to row 613 leaves 613 -
    // 557 = 56 rows between and keeps the cache, row 614 leaves 57 and drops it. Before the start,
    // row 387 ends at 388, and 444 - 388 = 56 keeps it; row 386 gives 57 and drops it.
    struct Case {
        const char* name;
        KRModelRange jump;
        bool startsAgain;
    } cases[] = {
        {"inside", {500, 10}, false},
        {"56 rows after the end", {557 + 56, 1}, false},
        {"57 rows after the end", {557 + 57, 1}, true},
        {"ending 56 rows before the start", {444 - 56 - 1, 1}, false},
        {"ending 57 rows before the start", {444 - 57 - 1, 1}, true},
        {"the last row", {999, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
        model->displayedMembersInRange({500, 1});
        // The jumps in the table are built from these numbers, so the case stops here if the first
        // read's range ever changes.
        ASSERT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{444, 113}));
        EXPECT_EQ(model->invalidateDisplayedMembersBeforeJumpToRange(c.jump), c.startsAgain);
        const KRModelRange kept = c.startsAgain ? KRModelRange{} : KRModelRange{444, 113};
        EXPECT_EQ(model->displayedMemberPreparedRange(), kept);
        EXPECT_EQ(model->numberOfDisplayedMembers(), 1000u);  // the sections stand
        model->displayedMembersInRange(c.jump);
        if (c.startsAgain) {
            // The cache is one unbroken range, so without starting again a jump to row 999 would
            // have to fill everything from 444 to the end, 556 rows. Starting again leaves at most
            // the jump and 56 rows on each side.
            EXPECT_LE(model->displayedMemberPreparedRange().length, 56 + c.jump.length + 56);
        }
    }

    // An empty cache, or a list that holds all its rows, has nothing to drop.
    base::Ref<KRModel> fresh = KRModel::initWithKinroll(kinroll.ptr());
    EXPECT_FALSE(fresh->invalidateDisplayedMembersBeforeJumpToRange({900, 1}));
    base::Ref<KRModel> outside = KRModel::initWithKinroll(kinroll.ptr());
    const std::vector<base::Ref<KRRecord>> people = KRKinrollCopyArrayOfAllPeople(kinroll.ptr());
    outside->setFilteredDisplayedMembers(&people);
    EXPECT_FALSE(outside->invalidateDisplayedMembersBeforeJumpToRange({900, 1}));
    // All 1000 rows are present although no range was read: a list set from outside is held whole
    // from the start.
    EXPECT_EQ(outside->displayedMemberPreparedRange(), (KRModelRange{0, 1000}));
}

// A commit through another handle between the sections and a page: the page
// must not mix the new state into the old sections.
TEST_F(KRModelTests, PagesFromANewerDataGenerationRebuildTheSections) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 200);
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    model->displayedMembersInRange({0, 10});
    ASSERT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 66}));

    // A prefetch scheduled before the commit finds rows of another state and drops them.
    model->displayedMembersInRange({30, 1});
    // The cache ends at 66 and the request at 31, which leaves 35 rows and so is close enough to
    // the end to schedule a load.
    ASSERT_EQ(pendingLoadCount(), 1u);
    base::Ref<KRKinroll> other = open();
    // A new row moves the rows sorted after it down by one, so a page read now would not line up
    // with rows cached before the commit.
    addPerson(other.ptr(), Saving::Saved, "Aaron", "Aardvark");
    runLoads();
    // Dropping the page leaves the old rows and the old count together: the model stays
    // consistent, though behind the database, until a read has to fetch.
    EXPECT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 66}));
    EXPECT_EQ(model->numberOfDisplayedMembers(), 200u);

    // The next read outside the cache starts again from the new state.
    KRModel::Rows rows = model->displayedMembersInRange({150, 5});
    EXPECT_EQ(model->numberOfDisplayedMembers(), 201u);
    ASSERT_EQ(rows.size(), 5u);
    // The second read of the same range must agree with the one that caused the restart.
    EXPECT_EQ(ids(rows), ids(model->displayedMembersInRange({150, 5})));
    KRModelDatabase::Page page = KRModelDatabase::copyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 150, 5, 1);
    std::vector<KRRecordID> expected;
    for (const auto& person : page.people) expected.push_back(person->recordID());
    // Checked against a direct query at the same offset, so the rows are the new state's rows 150
    // to 154 and not the old ones shifted by one.
    EXPECT_EQ(ids(rows), expected);
    uint32_t total = 0;
    for (uint32_t s = 0; s < model->displayedMemberSectionListsCount(); ++s)
        total += model->displayedMemberSectionLists().entries[s].rowCount;
    // The row counts of the sections must add up to the new total, which shows that the sections
    // were rebuilt along with the count.
    EXPECT_EQ(total, 201u);
}

TEST_F(KRModelTests, ChangingTheFilterCancelsAScheduledLoad) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 300);
    base::Ref<KRRecord> group = KRGroupCreate();
    KRRecordSetValue(group.ptr(), kKRGroupNameProperty, base::Value("Team"));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), group.ptr()));
    KRRecordRef member = addPerson(kinroll.ptr(), Saving::Pending, "Bea", "Berg").ptr();
    ASSERT_TRUE(KRGroupAddMember(group.ptr(), member));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    model->displayedMembersInRange({150, 1});
    // The first read caches rows 94 up to 207; this one ends at 181 and leaves 26 rows, so a load
    // for the unfiltered list is now waiting.
    model->displayedMembersInRange({180, 1});
    ASSERT_TRUE(model->isLoadingInBackground());

    base::Ref<KRContactsFilter> team = KRContactsFilter::initWithGroups_sources_kinroll({group}, {}, kinroll.ptr());
    model->setDisplayedContactsFilter(team.ptr());
    EXPECT_EQ(model->numberOfDisplayedMembers(), 1u);
    // The one row is there without a read, because a filtered list holds all its rows. A late
    // merge from the old list would widen this range, which is why it is checked again after
    // runLoads().
    EXPECT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 1}));
    runLoads();  // the cancelled load changes nothing
    EXPECT_FALSE(model->isLoadingInBackground());
    EXPECT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 1}));
    ASSERT_EQ(model->displayedMemberSectionListsCount(), 1u);
    EXPECT_EQ(model->displayedMemberSectionLists().entries[0].header, "B");
    EXPECT_EQ(model->displayedMemberAtIndex(0), member);
    // The group filter is now the selected one, and stored.
    EXPECT_TRUE(model->selectedContactsFilter()->isEqual(team.ptr()));
    EXPECT_TRUE(base::Preferences::peoplePicker()->dictionaryForKey(kKRDisplayedGroupRepresentationKey).has_value());
}

// The section list shrinks from many sections to few, also after its storage
// was freed while its capacity was larger than the new need.
TEST_F(KRModelTests, SectionStorageShrinksSafely) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 60);
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    ASSERT_EQ(model->displayedMemberSectionListsCount(), 26u);

    std::vector<base::Ref<KRRecord>> two;
    two.emplace_back(*addPerson(kinroll.ptr(), Saving::Saved, "Al", "Ames"));
    two.emplace_back(*addPerson(kinroll.ptr(), Saving::Saved, "Cy", "Cole"));
    // The headers checked below must come out right even though this dictionary was reset just
    // before the sections are built.
    model->resetSortKeyToHeaderStringDictionary();
    model->setFilteredDisplayedMembers(&two);
    ASSERT_EQ(model->displayedMemberSectionListsCount(), 2u);
    EXPECT_EQ(model->displayedMemberSectionLists().entries[0].header, "A");
    EXPECT_EQ(model->displayedMemberSectionLists().entries[1].header, "C");
    // Section "A" holds one row, so "C" starts at row 1.
    EXPECT_EQ(model->displayedMemberSectionLists().entries[1].firstRow, 1u);
    EXPECT_TRUE(model->displayedMembersAreSearchResults());

    KRModelSectionList list;
    resetSectionStorage(list, 30);
    list.count = 30;
    // Storage for 30 entries is gone after this. If the capacity still read as 30, a request for 2
    // could be taken as already met and leave the list without storage.
    freeSectionListEntries(list);
    resetSectionStorage(list, 2);
    EXPECT_GE(list.capacity(), 2u);

    // Null takes away the list set from outside, and with it the search-result state.
    model->setFilteredDisplayedMembers(nullptr);
    EXPECT_FALSE(model->displayedMembersAreSearchResults());
    model->setFilteredDisplayedMembers(nullptr);  // nothing shown from outside: does nothing
    EXPECT_FALSE(model->displayedMembersAreSearchResults());
}

TEST_F(KRModelTests, StoredFilterAndNameOrderAreReadFromThePreferences) {
    base::Ref<KRKinroll> kinroll = open();
    KRTestSourceSeed seed;
    seed.name = "Work";
    KRRecordRef work = KRTestSeedSource(kinroll.ptr(), seed);
    // Wes belongs to the "Work" source, while Lou is added without one and so counts as local.
    // Leaving out source 0 therefore leaves one row of the two.
    addPerson(kinroll.ptr(), Saving::Saved, "Wes", "Wright", work);
    addPerson(kinroll.ptr(), Saving::Saved, "Lou", "Local");
    base::Ref<base::Preferences> prefs = base::Preferences::peoplePicker();

    // An empty stored value stands for no preference at all. A value of the wrong type must give
    // the same result as none: all contacts, two rows.
    struct Case {
        const char* name;
        base::Value stored;
        bool showsAll;
        uint32_t rows;
    } cases[] = {
        {"nothing stored", base::Value(), true, 2},
        {"not a dictionary", base::Value("garbage"), true, 2},
        {"local source left out",
         base::Value(
             base::Dictionary{{kKRContactsFilterExcludedSourceIDsKey, base::Value(base::Array{base::Value(int64_t(0))})},
                              {kKRContactsFilterExcludedGroupIDsKey, base::Value(base::Array{})}}),
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key has to be removed, not skipped, so that a value stored earlier cannot decide
        // this case.
        if (c.stored.isNone()) prefs->removeValue(kKRDisplayedGroupRepresentationKey);
        else prefs->setValue(kKRDisplayedGroupRepresentationKey, c.stored);
        prefs->setInteger(kKRPersonNameOrderingKey, 1);
        // Made after both preferences are written, so that the filter and the ordering it reports
        // can come from them.
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
        EXPECT_EQ(model->displayedContactsFilter()->showsAllContacts(), c.showsAll);
        EXPECT_EQ(model->numberOfDisplayedMembers(), c.rows);
        EXPECT_EQ(model->displayOrdering(), 1u);
    }
}

}  // namespace
