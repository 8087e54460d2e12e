/*
 * Drives a KRMembersDataSource through a table view and a saved contact store, checking how
 * members map to sections and rows, where the side index jumps, which rows are read, and how cells
 * and the banner behave. The fixture's makeList builds the chain: people in a kinroll, a model
 * over it, a data source over the model, and a table fed by that data source. Tests then call the
 * data source directly or tap the table, and row taps come back through the data source to a
 * recording owner. The list members are null until makeList runs. The last test uses the banner
 * view alone.
 */
#include "KRMembersDataSource.h"

#include "Base/RunLoop.h"
#include "Categories/Label+TextAttributes.h"
#include "KRSectionListHeaderView.h"
#include "KRStyleProvider.h"
#include "Testing/DatabaseTest.h"

#include <algorithm>

namespace {

using tk::IndexPath;

// Records the taps and refuses the record identifiers it is told to.
class TableOwner final : public base::Object, public KRMembersDataSourceDelegate {
public:
    void krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(base::Object*, KRRecordRef person, IndexPath path,
                                                                        KRMemberCell* cell, bool animate) override {
        // Keeps the record's identifier and whether a cell was passed, not the record or the cell,
        // so a stored tap can still be compared after the table or the list has changed.
        taps.push_back({KRRecordGetRecordID(person), path, cell != nullptr, animate});
    }
    bool krDataSourceAllowsShowingPersonsCards(base::Object*) override { return true; }
    bool krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object*, KRRecordID id) override {
        // With `refused` empty the search ends at end(), so each person is allowed until a test
        // fills the list.
        return std::find(refused.begin(), refused.end(), id) == refused.end();
    }
    struct Tap {
        KRRecordID person;
        IndexPath path;
        bool withCell;
        bool animate;
    };
    std::vector<Tap> taps;
    std::vector<KRRecordID> refused;
};

// The owner is created with the fixture and is not touched by releaseList, so its taps and
// refusals carry over from one makeList call to the next within a test. A test that counts taps
// again has to clear them itself.
class KRMembersDataSourceTests : public testing_support::ContactListTest {
protected:
    // A list of people with these last names, shown in a 320 x 480 table.
    void makeList(const std::vector<std::string>& lastNames, const std::string& folder = "db") {
        // Drops the previous list first, which lets one test build several lists in turn.
        releaseList();
        kinroll = open(folder);
        // people[i] keeps the position of lastNames[i], which is not the displayed order. Tests
        // rely on this to find the record they named. The records are added as pending and go to
        // the store together in the single save below.
        for (size_t i = 0; i < lastNames.size(); ++i)
            people.push_back(addPerson(kinroll.get(), Saving::Pending, "P" + std::to_string(i), lastNames[i]));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        // Runs the work the save left queued before a model exists, so the model starts from a
        // settled store.
        base::RunLoop::main().runUntilIdle();
        model = KRModel::initWithKinroll(kinroll.get());
        dataSource = KRMembersDataSource::init();
        dataSource->setKinroll(kinroll.get());
        dataSource->setModel(model.get());
        dataSource->setStyleProvider(KRStyleProvider::defaultStyleProvider().ptr());
        dataSource->setDelegate(owner.ptr());
        table = tk::TableView::initWithFrame_style(tk::Rect{{0, 0}, {320, 480}}, tk::TableViewStylePlain);
        table->setDataSource(dataSource.get());
        table->setDelegate(dataSource.get());
        table->reloadData();
    }
    // The table section whose header is `header`.
    int64_t sectionTitled(const std::string& header) {
        // Asks the data source, not the table, for the titles. A section without a title gives
        // nullopt, which equals no string, so a banner section is passed over.
        for (int64_t s = 0; s < dataSource->numberOfSectionsInTableView(table.get()); ++s)
            if (dataSource->titleForHeaderInSection(s) == header) return s;
        return -1;
    }
    void releaseList() {
        // Releases in the reverse of the order makeList builds in: the table was given the data
        // source, and the data source the model and the kinroll.
        table = nullptr;
        dataSource = nullptr;
        model = nullptr;
        people.clear();
        kinroll = nullptr;
    }
    void TearDown() override {
        // The list is let go before the base fixture tears down, so the fixture holds no kinroll
        // or records by then.
        releaseList();
        ContactListTest::TearDown();
    }

    base::Ref<TableOwner> owner = base::adoptRef(new TableOwner);
    base::RefPtr<KRKinroll> kinroll;
    std::vector<base::Ref<KRRecord>> people;
    base::RefPtr<KRModel> model;
    base::RefPtr<KRMembersDataSource> dataSource;
    base::RefPtr<tk::TableView> table;
};

TEST_F(KRMembersDataSourceTests, MembersAndRowsDifferByTheBanner) {
    makeList({"Ames", "Abel", "Berg", "Cole", "Cruz", "Dunn", "Eder"});
    const int64_t sections = dataSource->numberOfSectionsInTableView(table.get());
    // Seven names under five initials: A has two, B one, C two, D one and E one.
    ASSERT_EQ(sections, 5);
    struct Case {
        IndexPath path;
        int64_t member;
    };
    // A member index counts rows across the sections. For {2, 1}, sections A and B hold 2 + 1
    // rows, and row 1 of C adds one more, giving 4. Each pair is checked in both directions.
    const std::vector<Case> plain = {{{0, 0}, 0}, {{0, 1}, 1}, {{1, 0}, 2}, {{2, 1}, 4}, {{4, 0}, 6}};
    for (const Case& c : plain) {
        EXPECT_EQ(dataSource->displayedMemberIndexForIndexPath_inTableView(c.path, table.get()), c.member);
        EXPECT_EQ(dataSource->indexPathForDisplayedMemberIndex_inTableView(c.member, table.get()), c.path);
    }

    base::Ref<KRBannerView> banner = KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
    // No reloadData follows, so the new count below shows that setting the banner updates the
    // table by itself.
    dataSource->setBannerView_inTableView(banner.ptr(), table.get());
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    dataSource->setBannerView_inTableView(banner.ptr(), table.get());  // the same banner: nothing
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(dataSource->tableView_heightForRowAtIndexPath(table.get(), {0, 0}), 43);
    EXPECT_EQ(dataSource->titleForHeaderInSection(0), std::nullopt);
    EXPECT_EQ(dataSource->tableView_cellForRowAtIndexPath(table.get(), {0, 0}).get(), banner.ptr());
    // The banner row belongs to no member. The not-found value also has to pass through the other
    // conversions below: it stays not-found as a global row and becomes nullopt as a path.
    EXPECT_EQ(dataSource->displayedMemberIndexForIndexPath_inTableView({0, 0}, table.get()), kKRMembersNotFound);
    // Global rows count the banner's row, so member 0 is row 1 while its member index stays 0.
    EXPECT_EQ(dataSource->globalRowForDisplayedMemberIndex(0), 1);
    EXPECT_EQ(dataSource->globalRowForDisplayedMemberIndex(kKRMembersNotFound), kKRMembersNotFound);
    EXPECT_EQ(dataSource->indexPathForDisplayedMemberIndex_inTableView(kKRMembersNotFound, table.get()), std::nullopt);
    for (const Case& c : plain) {
        // Only the section moves, because the banner has a section to itself: member 4 goes from
        // {2, 1} to {3, 1}.
        const IndexPath shifted{c.path.section + 1, c.path.row};
        EXPECT_EQ(dataSource->displayedMemberIndexForIndexPath_inTableView(shifted, table.get()), c.member);
        EXPECT_EQ(dataSource->indexPathForDisplayedMemberIndex_inTableView(c.member, table.get()), shifted);
    }

    // Tapping the banner does nothing; a member row reports its person.
    table->tapRowAtIndexPath({0, 0});
    EXPECT_TRUE(owner->taps.empty());
    table->tapRowAtIndexPath({1, 0});
    ASSERT_EQ(owner->taps.size(), 1u);
    EXPECT_EQ(owner->taps[0].person, KRRecordGetRecordID(model->displayedMemberAtIndex(0)));
    EXPECT_TRUE(owner->taps[0].animate);

    // Another banner changes no sections; none removes section 0.
    base::Ref<KRBannerView> other = KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
    dataSource->setBannerView_inTableView(other.ptr(), table.get());
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    dataSource->setBannerView_inTableView(nullptr, table.get());
    EXPECT_EQ(table->numberOfSections(), sections);
}

// Section headers and the index appear only from the provider's
// membersCountToShowIndex members on.
TEST_F(KRMembersDataSourceTests, HeadersAndIndexNeedEnoughMembers) {
    const int64_t threshold = KRStyleProvider::defaultStyleProvider()->membersCountToShowIndex();
    // Tests both sides of the limit, one member fewer and exactly the limit, so an off-by-one in
    // the comparison fails.
    for (int64_t count : {threshold - 1, threshold}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        // One person per letter, so with the index shown section 1 is "B". This needs a limit of
        // at least two, and of at most 26 for the names to begin with letters.
        for (int64_t i = 0; i < count; ++i) names.push_back(std::string(1, char('A' + i)) + "name");
        // Each count gets its own folder, so the people saved in the first round are not in the
        // second round's store.
        makeList(names, "db-" + std::to_string(count));
        const bool shown = count >= threshold;
        EXPECT_EQ(dataSource->tableView_heightForHeaderInSection(table.get(), 0) > 0, shown);
        EXPECT_EQ(dataSource->tableView_viewForHeaderInSection(table.get(), 0) != nullptr, shown);
        const std::vector<std::string> titles = dataSource->sectionIndexTitlesForTableView(table.get());
        EXPECT_EQ(!titles.empty(), shown);
        if (shown) {
            // The letters, then one "#".
            EXPECT_EQ(titles.back(), "#");
            EXPECT_EQ(std::count(titles.begin(), titles.end(), "#"), 1);
            EXPECT_EQ(titles.front(), "A");
            base::RefPtr<KRSectionListHeaderView> header = base::dynamicPointerCast<KRSectionListHeaderView>(
                dataSource->tableView_viewForHeaderInSection(table.get(), 1));
            ASSERT_TRUE(header);
            EXPECT_EQ(header->textLabel()->text(), "B");
        }
    }
}

TEST_F(KRMembersDataSourceTests, TheIndexJumpsToTheNearestSection) {
    makeList({"Ames", "Abel", "Cole", "Cruz", "Finn", "Ford", "42"});
    const std::vector<std::string> titles = dataSource->sectionIndexTitlesForTableView(table.get());
    // Seven members must be enough for the index here. A provider limit above seven would leave
    // the titles empty and stop the test at this point.
    ASSERT_FALSE(titles.empty());
    auto indexOf = [&](const std::string& title) {
        // A title that is missing gives titles.size(), one past the last valid index.
        return int64_t(std::find(titles.begin(), titles.end(), title) - titles.begin());
    };
    // "42" has no initial letter and lands in "#". The sections are A = 0, C = 1, F = 2 and "#" =
    // 3, and the gaps at B, D and E are what the cases below aim at.
    const int64_t a = sectionTitled("A"), c = sectionTitled("C"), f = sectionTitled("F"), other = sectionTitled("#");
    ASSERT_EQ(other, 3);
    struct Case {
        const char* name;
        std::string title;
        int64_t index;
        int64_t section;
    } cases[] = {
        {"a letter with a section", "C", indexOf("C"), c},
        {"a letter without: the section before the next", "B", indexOf("B"), a},
        {"after the last letter section", "Z", indexOf("Z"), f},
        {"\"#\" is the last section", "#", int64_t(titles.size()) - 1, other},
        {"the placeholder jumps as its next title", "\u2022", indexOf("D") - 1, c},
        {"a title the collation does not know", "?", 2, other},
    };
    // Inside this loop `c` is the case and hides the section number `c`. The initialisers above
    // and the banner checks further down use the section number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataSource->tableView_sectionForSectionIndexTitle_atIndex(table.get(), c.title, c.index), c.section);
    }
    // Through the table as a user taps it.
    EXPECT_EQ(table->tapSectionIndexTitleAtIndex(indexOf("F")), f);

    // With a banner the sections move down by one; a letter before every section gives section 0.
    base::Ref<KRBannerView> banner = KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
    dataSource->setBannerView_inTableView(banner.ptr(), table.get());
    // The titles were read before the banner was set, and their positions are still used here.
    // Only the resulting section changes: "C" gave 1 and now gives 2.
    EXPECT_EQ(dataSource->tableView_sectionForSectionIndexTitle_atIndex(table.get(), "C", indexOf("C")), c + 1);
    EXPECT_EQ(dataSource->tableView_sectionForSectionIndexTitle_atIndex(table.get(), "A", indexOf("A")), a + 1);
    EXPECT_EQ(dataSource->tableView_sectionForSectionIndexTitle_atIndex(table.get(), "#", int64_t(titles.size()) - 1),
              other + 1);
}

// The list reads its rows in one contiguous stretch; a jump by the index far
// past the rows read so far starts again around the section instead of
// reading every row in between. Jumps near the rows read keep them.
TEST_F(KRMembersDataSourceTests, AFarJumpReadsOnlyTheRowsAroundItsSection) {
    // 40 people under each letter.
    std::vector<std::string> lastNames;
    // 7 and 26 share no factor, so i * 7 % 26 visits all the letters before repeating, and 1040
    // people give exactly 40 each. They are added in the order A, H, O and so on, not sorted.
    // Letter number n, counting A as 0, then starts at row 40 * n, which the jumps below depend
    // on.
    for (int i = 0; i < 26 * 40; ++i)
        lastNames.push_back(std::string(1, char('A' + (i * 7) % 26)) + std::to_string(1000 + i));
    makeList(lastNames);
    const std::vector<std::string> titles = dataSource->sectionIndexTitlesForTableView(table.get());
    table->layoutSubviews();
    ASSERT_EQ(model->displayedMemberPreparedRange().location, 0u);

    // A 480-point screen shows at most 11 rows of 44 points.
    constexpr uint32_t kMargin = 56, kScreen = 11;
    // The order of the jumps matters, since each one is judged against the range the previous one
    // left. W starts at row 880 and reads from 824 to at most 947, so X at 920 is already inside.
    // D at 120 lies far before 824 and starts again at 64, reading to at most 187, which covers E
    // at 160.
    struct Jump {
        const char* title;
        bool startsAgain;
    } jumps[] = {
        {"C", false},                // 12 rows past what the first screen read
        {"W", true},  {"X", false},  // inside what the jump to W read
        {"D", true},                 // far before it
        {"E", false},
    };
    KRModelRange before = model->displayedMemberPreparedRange();
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.title);
        const int64_t index = int64_t(std::find(titles.begin(), titles.end(), jump.title) - titles.begin());
        const std::optional<int64_t> section = table->tapSectionIndexTitleAtIndex(index);
        table->layoutSubviews();
        // Compares an optional with a number, so a tap that yields no section fails here, before
        // the value is used.
        ASSERT_EQ(section, sectionTitled(jump.title));
        // The table's section number can index the model's section lists directly because this
        // test sets no banner.
        const uint32_t first = model->displayedMemberSectionLists().entries[size_t(*section)].firstRow;
        const KRModelRange cached = model->displayedMemberPreparedRange();
        if (jump.startsAgain) {
            // The margin is subtracted from an unsigned row, so a jump marked as starting again
            // must go to a section at row 56 or later. The lowest such jump here is D, 120 - 56 =
            // 64.
            EXPECT_EQ(cached.location, first - kMargin);
            EXPECT_LE(cached.length, kMargin + kScreen + kMargin);
        } else {
            // Extending the stretch may move its end but not its start. After the jump to C it
            // still begins at row 0.
            EXPECT_EQ(cached.location, before.location);
            EXPECT_GE(cached.end(), before.end());
        }
        // The rows shown are the section's people.
        auto* cell = dynamic_cast<KRMemberCell*>(table->cellForRowAtIndexPath(IndexPath{*section, 0}));
        ASSERT_TRUE(cell && cell->person());
        EXPECT_EQ(KRRecordCopyValue(cell->person()->record(), kKRPersonLastNameProperty).stringOr("").substr(0, 1),
                  jump.title);
        before = cached;
    }
}

TEST_F(KRMembersDataSourceTests, CellsMarkTheMeCardAndDisableRefusedNames) {
    makeList({"Ames", "Berg", "Cole"});
    // Ames and Cole are two cards of the user, linked; the own card is the
    // one the list does not show.
    base::RefPtr<KRUIPerson> ames = KRUIPerson::personWithKRPerson(people[0].ptr());
    // The link turns three records into two displayed members: Ames with Cole, and Berg.
    ASSERT_TRUE(ames->linkToPerson(*KRUIPerson::personWithKRPerson(people[2].ptr())));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    base::RunLoop::main().runUntilIdle();
    model->invalidateDisplayedMembers();
    ASSERT_EQ(model->numberOfDisplayedMembers(), 2u);
    const KRRecordID shownID = KRRecordGetRecordID(model->displayedMemberAtIndex(0));
    // Which of the two linked cards stands for the person is not assumed: the test reads the shown
    // one and takes the other as the own card. The mark must therefore reach the row through the
    // link, not through an equal identifier.
    KRRecordRef hidden = shownID == people[0]->recordID() ? people[2].ptr() : people[0].ptr();
    ASSERT_TRUE(KRTestSetMe(kinroll.get(), hidden));
    // Setting the own card alone does not change what the data source answers. It is seen only
    // after the save and a run of the loop.
    EXPECT_FALSE(dataSource->meCard());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));  // a change through the handle: the me card is read again
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(dataSource->meCard());
    // people[1] is Berg, which is displayed member 1. Member 0 stays selectable and carries the
    // mark, so the two rows differ in both respects.
    owner->refused = {people[1]->recordID()};
    model->invalidateDisplayedMembers();
    table->reloadData();

    for (const auto& [member, meCard, selectable] : {std::tuple{0, true, true}, std::tuple{1, false, false}}) {
        SCOPED_TRACE(member);
        const std::optional<IndexPath> path =
            dataSource->indexPathForDisplayedMemberIndex_inTableView(member, table.get());
        ASSERT_TRUE(path);
        base::RefPtr<KRMemberCell> cell =
            base::dynamicPointerCast<KRMemberCell>(dataSource->tableView_cellForRowAtIndexPath(table.get(), *path));
        ASSERT_TRUE(cell);
        const KRRecordID shown = KRRecordGetRecordID(model->displayedMemberAtIndex(uint32_t(member)));
        EXPECT_EQ(cell->reuseIdentifier(), "KRMemberCellIdentifer");
        EXPECT_EQ(cell->person()->recordID(), shown);
        EXPECT_EQ(cell->isMeCard(), meCard);
        EXPECT_EQ(cell->contactNameView()->isMeCard(), meCard);
        // A refusal disables only the name view inside the cell, which is why the tap on the row
        // further down is still reported for both members.
        EXPECT_EQ(cell->contactNameView()->isUserInteractionEnabled(), selectable);
        EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryNone);
        // The row stays tappable: what a tap does is the owner's decision.
        owner->taps.clear();
        table->tapRowAtIndexPath(*path);
        ASSERT_EQ(owner->taps.size(), 1u);
        EXPECT_EQ(owner->taps[0].person, shown);
        EXPECT_TRUE(owner->taps[0].withCell);
    }

    // No own card: nobody is marked.
    ASSERT_TRUE(KRTestSetMe(kinroll.get(), nullptr));
    // This time the change arrives from outside: a second handle saves, and the first is told to
    // look for external changes. The own card must be dropped on that path as well.
    base::Ref<KRKinroll> elsewhere = open();
    ASSERT_TRUE(KRKinrollSave(elsewhere.ptr()));
    KRTestCheckForExternalChanges(kinroll.get());
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(dataSource->meCard());
}

// Replaces a single value of the default style, which gives the index a limit to be centred
// within.
class ShortIndexStyleProvider final : public KRStyleProvider {
public:
    float membersIndexMaximumHeight() override { return 400; }
};

TEST_F(KRMembersDataSourceTests, TheIndexIsCentredWithinItsMaximumHeight) {
    makeList({"Ames"});
    // The plain provider sets no maximum.
    const tk::Rect proposed{{300, 20}, {20, 600}};
    EXPECT_EQ(dataSource->tableView_frameForSectionIndexGivenProposedFrame(table.get(), proposed), proposed);
    dataSource->setStyleProvider(base::adoptRef(new ShortIndexStyleProvider).ptr());
    // The height is cut from 600 to 400 and the spare 200 is split evenly, so the top moves from
    // 20 to 20 + 100 = 120. The x position and the width stay as proposed.
    EXPECT_EQ(dataSource->tableView_frameForSectionIndexGivenProposedFrame(table.get(), proposed),
              (tk::Rect{{300, 120}, {20, 400}}));
    // A proposed height of 300 is already below the limit, so the frame comes back unchanged and
    // is not stretched to 400.
    EXPECT_EQ(dataSource->tableView_frameForSectionIndexGivenProposedFrame(table.get(), {{300, 20}, {20, 300}}),
              (tk::Rect{{300, 20}, {20, 300}}));
    EXPECT_FALSE(dataSource->shouldShowGroups());
    addGroup(kinroll.get(), "Team", nullptr);
    // The answer is checked again with a model built after the group was added, not with the one
    // made by makeList.
    dataSource->setModel(KRModel::initWithKinroll(kinroll.get()).ptr());
    EXPECT_TRUE(dataSource->shouldShowGroups());
}

}  // namespace

namespace {

TEST(KRBannerViewTests, TheValueIsBoldAndReadsLeftToRight) {
    base::Ref<KRBannerView> banner = KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
    EXPECT_EQ(banner->selectionStyle(), tk::TableViewCellSelectionStyleNone);
    banner->setTitle("Title");
    // Called directly to show that an update with a title but no value leaves the text empty.
    banner->_updateLabel();  // only a title: no label yet
    EXPECT_TRUE(banner->attributedText().empty());
    banner->setTitle_value("Calling", "+1 555 0100");
    // Stops the test unless there are exactly two runs, since both are indexed below. The
    // separating space belongs to the title's run, so it is not bold.
    ASSERT_EQ(banner->attributedText().size(), 2u);
    EXPECT_EQ(banner->attributedText()[0].text, "Calling ");
    // U+202A begins a left-to-right embedding and U+202C ends it. Between them the number keeps
    // its order even when the surrounding text runs right to left.
    EXPECT_EQ(banner->attributedText()[1].text, "\u202A+1 555 0100\u202C");
    EXPECT_FALSE(banner->attributedText()[0].font->isBold());
    EXPECT_TRUE(banner->attributedText()[1].font->isBold());
    // The label reads the runs one after another, embedding marks and all.
    EXPECT_EQ(banner->textLabel()->text(), "Calling \u202A+1 555 0100\u202C");
}

}  // namespace
