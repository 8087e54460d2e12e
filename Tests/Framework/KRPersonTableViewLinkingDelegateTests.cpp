/*
 * Checks which linked cards a person card lists and how linking and unlinking change both that
 * list and the stored links. Tests build records through the fixture, put one on a card with
 * show(), then drive linking() and compare its entries and rows with storedLinks(). Outside
 * editing an unlink is saved at once; inside editing changes stay pending until
 * setEditing_animated(false, ...) ends it. The fixture's kinroll and card are shared state, so
 * tests that loop over cases reset them between cases.
 */
#include "LinkedCardFixtures.h"

namespace {

using base::Ref;
using base::RefPtr;

// Keeps one ID per callback, in arrival order and with repeats, so the size of updated is the
// number of notifications and an empty vector means none came.
class LinksListener final : public base::Object,
                            public KRPersonEditDelegate,
                            public KRPersonEditDelegate::Opt_linksUpdatedForPerson {
public:
    void linksUpdatedForPerson(KRRecordRef person) override { updated.push_back(KRRecordGetRecordID(person)); }
    std::vector<KRRecordID> updated;
};

using KRPersonTableViewLinkingDelegateTests = testing_support::LinkedCardTest;

TEST_F(KRPersonTableViewLinkingDelegateTests, TheListStartsWithTheUnifiedEntryAndRowsSkipTheShownCard) {
    struct Case {
        const char* name;
        int records;
        bool unified;
        // An index into the records in creation order; it still picks the record when unified is
        // true, where the card shows the whole linked group.
        size_t shown;  // which record the card is given
        // The unified entry carries a name too, so "Ann" can appear twice: with the middle record
        // shown, the first "Ann" is the unified entry and the second is the record.
        std::vector<std::string> rows;
        // Position in linkedInfos(), where the unified entry takes 0. A record shown on its own is
        // therefore at shown + 1: the middle one, shown = 1, is at 2.
        int64_t currentIndex;
    };
    // Looked up instead of spelled out, so the comparison holds in whatever language the tests
    // run.
    const std::string info = KRLocalizedFrameworkString("INFO");
    const std::vector<Case> cases = {
        {"one record, nothing linked", 1, false, 0, {}, 1},
        {"three records shown unified", 3, true, 0, {"Ann", "Ann W", "Ann C"}, 0},
        // Shown as one record: the unified entry and the two other records.
        {"three records shown as the middle one", 3, false, 1, {"Ann", "Ann", "Ann C"}, 2},
        {"three records shown as the last one", 3, false, 2, {"Ann", "Ann", "Ann W"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, KRRecordRef>> all = {{"Ann", nullptr}, {"Ann W", work}, {"Ann C", club}};
        all.resize(size_t(c.records));
        std::vector<Ref<KRRecord>> records;
        // After the resize a one-record case has only all[0], so the three-element list must not
        // be built for it. The else branch reads three elements, which limits records to 1 or 3.
        if (c.records == 1) records = linkedRecords({all[0]});
        else records = linkedRecords({all[0], all[1], all[2]});
        show(records[c.shown].ptr(), c.unified);

        const auto& list = linking().linkedInfos();
        // The unified entry is counted as well: one record gives 2 entries and three give 4, while
        // allNonUnifiedPeople() below gives 1 and 3.
        ASSERT_EQ(list.size(), size_t(c.records) + 1);
        EXPECT_TRUE(list.front()->isUnified());
        EXPECT_EQ(list.front()->type(), info);
        EXPECT_FALSE(list.back()->isUnified());
        EXPECT_EQ(linking().currentIndex(), c.currentIndex);
        EXPECT_EQ(rowNames(), c.rows);
        // Row 0 is the unified entry when a single record is shown, and it cannot be unlinked.
        // With one unlinked record there are no rows and the loop does not run.
        for (int64_t row = 0; row < linking().numberOfLinkedCardRows(); ++row)
            EXPECT_EQ(linking().canUnlinkCardAtRow(row), !linking().linkedInfoAtRow(row)->isUnified());
        EXPECT_EQ(linking().isLinkedCard(), c.records > 1);
        EXPECT_EQ(linking().allNonUnifiedPeople().size(), size_t(c.records));
        // The card is let go before its records are removed. Removing and saving them keeps this
        // case's records out of the next one.
        card = nullptr;
        for (const Ref<KRRecord>& record : records) ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), record.ptr()));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
    }
}

TEST_F(KRPersonTableViewLinkingDelegateTests, ARecordWhoseSourceHasNoNameIsStillListed) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    KRRecordRef stray = KRTestSeedPerson(kinroll.get(), nullptr, {{kKRPersonFirstNameProperty, base::Value("Stray")}});
    ASSERT_TRUE(stray);
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), stray));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();
    show(ann.ptr(), true);
    ASSERT_EQ(linking().linkedInfos().size(), 3u);
    // value_or("") makes a missing type fail just as an empty one does.
    for (const auto& info : linking().linkedInfos()) EXPECT_FALSE(info->type().value_or("").empty());
}

TEST_F(KRPersonTableViewLinkingDelegateTests, UnlinkingOutsideEditingSavesAtOnceAndTellsTheEditDelegate) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), true);
    // The local Ref keeps the listener alive to the end of the test, as the card is handed a plain
    // pointer.
    Ref<LinksListener> listener = base::adoptRef(new LinksListener);
    card->setEditDelegate(listener.ptr());
    // The unified entry carries the preferred record's name; unlinking that
    // record hands the entry the last record's person and name.
    KRPersonLinkedInfo& unified = *linking().linkedInfos().front();
    // Copied before the unlink, which changes the front entry's name. The later checks fetch the
    // list again and do not use this reference.
    const std::string preferred = unified.name().value_or("");
    const std::vector<std::string> rows = rowNames();
    const auto at = std::find(rows.begin(), rows.end(), preferred);
    ASSERT_NE(at, rows.end());
    // rowNames() follows row order, so the offset of the match is its row number.
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(at - rows.begin()));

    EXPECT_FALSE(linking().hasLinkChanges());
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 1u);
    // The list had 4 entries; the unified one and the two records still linked remain.
    ASSERT_EQ(linking().linkedInfos().size(), 3u);
    EXPECT_EQ(linking().linkedInfos().front()->name(), linking().linkedInfos().back()->name());
    EXPECT_NE(linking().linkedInfos().front()->name(), preferred);
    ASSERT_EQ(listener->updated.size(), 1u);
    std::set<std::string> all = {"Ann", "Bea", "Cid"};
    all.erase(preferred);
    // Picks a record that was not unlinked: Bea if Ann was preferred, otherwise Ann. storedLinks()
    // includes the record itself, so two names are expected.
    const KRRecordRef kept = preferred == "Ann" ? records[1].ptr() : records[0].ptr();
    EXPECT_EQ(storedLinks(kept), all);
}

TEST_F(KRPersonTableViewLinkingDelegateTests, AFailedImmediateUnlinkSaveIsLoggedAndSwallowsNoChange) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), false);
    Ref<LinksListener> listener = base::adoptRef(new LinksListener);
    card->setEditDelegate(listener.ptr());
    // Armed only after the records are linked and shown, so that the save made by the unlink is
    // the one that fails.
    KRTestFailOperation(KRTestOperation::Save);
    testing_support::LogCapture log;
    // The rows are the unified entry, Bea and Cid, so the last is a plain record that can be
    // unlinked. The call returns true even though the save fails.
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(linking().numberOfLinkedCardRows() - 1));
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 0u);
    EXPECT_TRUE(listener->updated.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, 3);
    // Drops the unsaved unlink, so the links read next are those from before it.
    KRKinrollRevert(kinroll.get());
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea", "Cid"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, EditsInsideEditingWaitForDone) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    std::vector<Ref<KRRecord>> bob = linkedRecords({{"Bob", nullptr}, {"Bob C", club}});
    show(ann[0].ptr(), false);
    card->setEditing_animated(true, false);
    ASSERT_TRUE(card->dataSource()->isEditing());

    // Linking a contact brings all its records; picking one already listed changes nothing.
    EXPECT_TRUE(linking().manuallyLinkPerson(bob[0].ptr()));
    // Bob C was already listed through Bob, so both the link and the check by record ID refuse it.
    EXPECT_FALSE(linking().manuallyLinkPerson(bob[1].ptr()));
    EXPECT_FALSE(linking().shouldAllowLinkingPersonWithRecordID(KRRecordGetRecordID(bob[1].ptr())));
    // One unified entry plus Ann, Ann W, Bob and Bob C.
    EXPECT_EQ(linking().linkedInfos().size(), 5u);
    // Bob's first record unlinked again, then Bob picked once more: his
    // other record, still listed, is not listed twice.
    std::vector<std::string> rows = rowNames();
    const auto bobRow = std::find(rows.begin(), rows.end(), "Bob") - rows.begin();
    // This leaves 4 entries with Bob C among them; picking Bob again adds only Bob, which brings
    // the list back to 5.
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(bobRow));
    EXPECT_TRUE(linking().manuallyLinkPerson(bob[0].ptr()));
    rows = rowNames();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Bob C"), 1);
    EXPECT_EQ(linking().linkedInfos().size(), 5u);
    EXPECT_TRUE(linking().hasLinkChanges());
    // Nothing reached the database yet.
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W"}));

    // Ending the editing writes the pending links, joining the two groups into one of four, and
    // clears the pending state.
    card->setEditing_animated(false, false);
    EXPECT_FALSE(card->isEditing());
    EXPECT_FALSE(linking().hasLinkChanges());
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W", "Bob", "Bob C"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, AnUnlinkInsideEditingIsWrittenOnDone) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), false);
    card->setEditing_animated(true, false);
    std::vector<std::string> rows = rowNames();
    const auto cid = std::find(rows.begin(), rows.end(), "Cid") - rows.begin();
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(cid));
    // The unlink is still pending here, so storage holds all three names.
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea", "Cid"}));
    card->setEditing_animated(false, false);
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea"}));
    // The split is checked from both sides: the removed record is left linked to nobody but
    // itself.
    EXPECT_EQ(storedLinks(records[2].ptr()), (std::set<std::string>{"Cid"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, LinkingAnotherContactNeedsTwoEnabledAccountsThatAreNotDirectories) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    show(ann.ptr(), false);
    // The fixture's three writable accounts.
    linking().setUpdateShouldAllowLinkingAnotherContact(true);
    EXPECT_TRUE(linking().shouldAllowLinkingAnotherContact());
    // The section depends on editing as well: it stays out when not editing, even though linking
    // is allowed.
    EXPECT_FALSE(linking().shouldIncludeLinkingUISectionWhenEditing(false));
    EXPECT_TRUE(linking().shouldIncludeLinkingUISectionWhenEditing(true));

    struct Case {
        const char* name;
        // Accounts added to the one that open() already provides, so an empty list means a single
        // account and one usable entry makes two.
        std::vector<std::tuple<const char*, bool, KRSourceType>> sources;
        bool allows;
    };
    const std::vector<Case> cases = {
        {"one account alone", {}, false},
        {"one account and a directory", {{"Directory", true, kKRSourceTypeLDAP}}, false},
        {"one account and a disabled one", {{"Off", false, kKRSourceTypeCardDAV}}, false},
        {"two accounts", {{"Home", true, kKRSourceTypeCardDAV}}, true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card = nullptr;
        // A new folder name for each case keeps accounts seeded earlier from being counted again.
        kinroll = open("sources-" + std::to_string(++folder));
        for (const auto& [sourceName, enabled, type] : c.sources) seedSource(sourceName, enabled, type);
        Ref<KRRecord> one = addPerson(kinroll.get(), Saving::Saved, "One");
        show(one.ptr(), false);
        EXPECT_EQ(linking().shouldAllowLinkingAnotherContact(), c.allows);
        EXPECT_EQ(linking().shouldIncludeLinkingUISectionWhenEditing(true), c.allows);
    }
    card = nullptr;
}

}  // namespace
