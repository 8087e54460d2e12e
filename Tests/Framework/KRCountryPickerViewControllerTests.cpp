// The legacy card's country picker on a navigation controller in a window:
// its list and index, the search over names (typed text is never a pattern),
// and which row each table marks after a tap in the search results.

#include "KRCountryPickerViewController.h"

#include "KRStyleProvider.h"
#include "LegacyPickerStandIns.h"

#include "Base/Countries.h"
#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing_support::PickerDismisserStandIn;
using testing_support::PickersDelegateStandIn;
using testing_support::ToolkitTest;

// The style of a picker shown over something else (a popover's backdrop).
class SeeThroughStyleProvider final : public KRStyleProvider {
public:
    // The one answer changed from the standard style: the picker must not paint a solid background
    // of its own.
    bool labelPickerUsesOpaqueBackground() override { return false; }
};

class KRCountryPickerViewControllerTests : public ToolkitTest {
protected:
    // The tests expect English names, so the locale is fixed before a test makes its picker.
    void SetUp() override {
        ToolkitTest::SetUp();
        base::Locale::setCurrentIdentifier("en_US");
    }
    void TearDown() override {
        // A test may end with the search still open, or may not have shown a picker at all, hence
        // the checks for null. The search is closed and allowed to settle while the picker and its
        // window still exist.
        if (picker && picker->searchController()) picker->searchController()->setActive(false);
        driver().settle();
        ToolkitTest::TearDown();
    }
    void releaseTestObjects() override {
        navigation = nullptr;
        picker = nullptr;
        delegate = nullptr;
        dismisser = nullptr;
    }

    // Puts the picker on a navigation controller above a plain root, with both delegates attached
    // before it is shown. Tests that need a table, a search bar or a selection call this first;
    // the others make a picker of their own that isn't in a window.
    void show() {
        picker = KRCountryPickerViewController::init();
        delegate = PickersDelegateStandIn::create();
        dismisser = PickerDismisserStandIn::create();
        delegate->answer = false;
        picker->setDelegate(delegate.get());
        picker->setDismissDelegate(dismisser.get());
        navigation = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        driver().show(navigation.get());
        navigation->pushViewController_animated(picker.get(), false);
        driver().settle();
    }

    // Asks the matching code directly, without the search bar. Names come in the order of the
    // matches, so callers that don't care about order sort them.
    std::vector<std::string> namesMatching(const std::string& text) {
        std::vector<std::string> names;
        for (const auto& country : picker->countriesMatchingSearchText(text)) names.push_back(country->countryName());
        return names;
    }

    // Gives a country's place in the main table, which has a section for each letter; the results
    // table has a single section and numbers its rows differently. An unknown code is recorded as
    // a failure and a default path returned, because the fatal assertions of the test library
    // can't be used in a function that returns a value.
    tk::IndexPath mainPathOf(const std::string& code) {
        for (size_t s = 0; s < picker->sections().size(); ++s)
            for (size_t r = 0; r < picker->sections()[s].size(); ++r)
                if (picker->sections()[s][r]->countryCode() == code) return tk::IndexPath{int64_t(s), int64_t(r)};
        ADD_FAILURE() << code;
        return {};
    }

    base::RefPtr<KRCountryPickerViewController> picker;
    base::RefPtr<tk::NavigationController> navigation;
    base::RefPtr<PickersDelegateStandIn> delegate;
    base::RefPtr<PickerDismisserStandIn> dismisser;
};

TEST_F(KRCountryPickerViewControllerTests, ListsTheCountriesWithFormatsUnderTheirDatabaseNames) {
    // No window and no call for the view here, so the title, the bar button and the countries must
    // be available without the picker being shown.
    base::Ref<KRCountryPickerViewController> made = KRCountryPickerViewController::init();
    EXPECT_EQ(made->title(), "Country");
    EXPECT_TRUE(made->hidesBottomBarWhenPushed());
    ASSERT_TRUE(made->navigationItem()->leftBarButtonItem());
    std::vector<std::string> expected;
    // Codes are lowered before the lookup, and the same lower-case form is what the picker's
    // countries carry.
    for (const std::string& iso : base::Countries::isoCountryCodes())
        if (KRGetLocalizedAddressFormatDictionaryForCountryCode(base::lowercased(iso)))
            expected.push_back(base::lowercased(iso));
    std::vector<std::string> listed;
    for (const auto& country : made->allCountries()) listed.push_back(country->countryCode());
    EXPECT_EQ(listed, expected);
    auto germany = std::find_if(made->allCountries().begin(), made->allCountries().end(),
                                [](const auto& c) { return c->countryCode() == "de"; });
    // Guards the two checks below, which would otherwise read past the end of the list.
    ASSERT_NE(germany, made->allCountries().end());
    EXPECT_EQ((*germany)->countryName(), "Germany");
    // English has no separate phonetic name, so the sorting name falls back to the shown one.
    EXPECT_EQ((*germany)->phoneticCountryName(), "Germany");
}

TEST_F(KRCountryPickerViewControllerTests, IndexIsTheSearchGlassThenTheSectionsThatHaveCountries) {
    show();
    const base::IndexedCollation& collation = *picker->collation();
    // The glass takes the first place, which moves the letters one along: a letter's place in this
    // index is not its place in the collation's own.
    std::vector<std::string> expected = {tk::TableViewIndexSearch};
    // Titles and sections are numbered separately, so the collation is asked which section a title
    // leads to before that section is tested for being empty.
    for (size_t i = 0; i < collation.sectionIndexTitles().size(); ++i)
        if (!picker->sections()[collation.sectionForSectionIndexTitleAtIndex(i)].empty())
            expected.push_back(collation.sectionIndexTitles()[i]);
    EXPECT_EQ(picker->sectionIndexTitles(), expected);
    // No country of the list begins with X, and "#" holds none either.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "X"), 0);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "#"), 0);

    tk::TableView* table = picker->tableView();
    for (int64_t s = 0; s < table->numberOfSections(); ++s) {
        // The sections stay in the table even when they have no countries, so title, view and
        // height must all make an empty one disappear; a height above 0 would leave a gap in the
        // list.
        const bool empty = table->numberOfRowsInSection(s) == 0;
        EXPECT_EQ(picker->tableView_titleForHeaderInSection(table, s).empty(), empty) << s;
        EXPECT_EQ(bool(picker->tableView_viewForHeaderInSection(table, s)), !empty) << s;
        if (empty) {
            EXPECT_EQ(picker->tableView_heightForHeaderInSection(table, s), 0) << s;
        }
    }

    // Counted in the picker's shortened index, glass included. The picker must translate that
    // number back to the section of the full list, since the skipped letters and the glass shift
    // it.
    const int64_t g = std::find(expected.begin(), expected.end(), "G") - expected.begin();
    EXPECT_EQ(table->tapSectionIndexTitleAtIndex(g), mainPathOf("de").section);
    // The glass scrolls to the search field, to no section, and keeps the selection.
    picker->setSelectedCountryCode("fr");
    // A copy taken before the tap, so that the later comparison shows whether the tap changed the
    // selection.
    const auto selected = picker->selectedIndexPath();
    // An empty answer means the tap led to no section, which differs from an answer of 0, the
    // first one.
    EXPECT_EQ(table->tapSectionIndexTitleAtIndex(0), std::nullopt);
    // The table stops one point below the top edge of the search bar: with the bar at 0 the offset
    // is 1.
    EXPECT_EQ(table->contentOffset().y, picker->searchBar()->frame().origin.y + 1);
    EXPECT_EQ(picker->selectedIndexPath(), selected);
    EXPECT_EQ(picker->selectedCountryCode(), "fr");
}

TEST_F(KRCountryPickerViewControllerTests, SearchMatchesTheStartOfAWordLiterallyIgnoringCaseAndDiacritics) {
    show();
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // "many" is inside "Germany" but starts no word, so it finds nothing, while "cote" and "CURA"
    // match in spite of accent and case. The entries with signs check that text is taken as it
    // stands: "U*" as a pattern would match any name, and "\\E" is there because in many pattern
    // languages it ends a quoted stretch, which would let the ".*" after it act as a pattern.
    const Case cases[] = {
        {"germ", {"Germany"}},
        {"many", {}},
        {"cote", {"Côte d’Ivoire"}},
        {"CURA", {"Curaçao"}},
        // A full stop only where a word's letters run into it; as a pattern it would match every name.
        {".", {"U.S. Virgin Islands"}},
        {"S.", {"U.S. Virgin Islands"}},
        {"U.S", {"U.S. Virgin Islands"}},
        // No word runs into the parenthesis of "Congo (DRC)", and an unescaped one would not compile.
        {"(", {}},
        {"congo (d", {"Congo (DRC)"}},
        {"U.", {"U.S. Virgin Islands"}},
        {"U*", {}},
        {".*", {}},
        {"\\E.*", {}},
        {"[", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> names = namesMatching(c.text);
        std::vector<std::string> wanted = c.names;
        // Both lists are sorted the same way, so the cases say which names match and leave their
        // order open.
        std::sort(names.begin(), names.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(names, wanted);
    }
    // Empty text filters nothing out, so clearing the field gives back the full list.
    EXPECT_EQ(picker->countriesMatchingSearchText("").size(), picker->allCountries().size());

    // Typed into the bar, the results table shows the matches.
    ASSERT_TRUE(picker->searchBar()->becomeFirstResponder());
    driver().type("congo");
    driver().settle();
    ASSERT_TRUE(picker->filteredCountries());
    EXPECT_EQ(picker->filteredCountries()->size(), 2u);
    tk::TableView* results = picker->searchController()->searchResultsTableView();
    // Matches are shown as one plain list without letters, which is why their row numbers can't be
    // used in the main table.
    EXPECT_EQ(results->numberOfSections(), 1);
    EXPECT_EQ(results->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(results->sectionIndexTitles().empty());
}

// A tap in the results stored the results table's row ({0, n}), so the main
// table marked whatever country stood at that row of its first section.
TEST_F(KRCountryPickerViewControllerTests, ATapInTheSearchResultsMarksTheCountrysRowInEachTable) {
    show();
    ASSERT_TRUE(picker->searchBar()->becomeFirstResponder());
    driver().type("germ");
    driver().settle();
    tk::TableView* results = picker->searchController()->searchResultsTableView();
    // With a single match, row 0 of the results has to be Germany, and the tap below can use a
    // fixed path.
    ASSERT_EQ(results->numberOfRowsInSection(0), 1);
    results->layoutIfNeeded();
    results->tapRowAtIndexPath(tk::IndexPath{0, 0});
    driver().settle();
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"item de"});
    EXPECT_EQ(picker->selectedCountryCode(), "de");
    // The stored path is the one in the main table, under G, and not the {0, 0} that was tapped;
    // that path in the main table belongs to the first country of the first section.
    EXPECT_EQ(picker->selectedIndexPath(), mainPathOf("de"));
    // In the results the same country stands at {0, 0}, so that table has to find its mark by the
    // country and not by comparing paths with the stored one.
    ASSERT_TRUE(results->cellForRowAtIndexPath(tk::IndexPath{0, 0}));
    EXPECT_EQ(results->cellForRowAtIndexPath(tk::IndexPath{0, 0})->accessoryType(), tk::TableViewCellAccessoryCheckmark);

    picker->searchController()->setActive(false);
    driver().settle();
    tk::TableView* table = picker->tableView();
    // Fetches the cells afresh, so the marks seen below come from the stored selection and not
    // from what a cell showed before.
    table->reloadData();
    // Brings Germany's row into view. Without it the loop might see just unmarked rows and prove
    // nothing about the mark.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(mainPathOf("de"), tk::TableViewScrollPositionMiddle, false);
    table->layoutIfNeeded();
    // Checks both directions at once: Germany's row must have the checkmark and every other
    // visible row must lack it.
    for (tk::IndexPath path : table->indexPathsForVisibleRows())
        EXPECT_EQ(table->cellForRowAtIndexPath(path)->accessoryType() == tk::TableViewCellAccessoryCheckmark,
                  path == mainPathOf("de"))
            << path.section << "/" << path.row;
}

// A see-through picker shows its results over
// nothing: the main table's rows are hidden while the results show. Without
// the automatic keyboard the search orders it in and out.
TEST_F(KRCountryPickerViewControllerTests, SearchResultsOverASeeThroughPickerAndTheKeyboardWithoutItsAutomatic) {
    base::Ref<SeeThroughStyleProvider> seeThrough = base::adoptRef(new SeeThroughStyleProvider);
    // Switched off before the picker is shown, so that a keyboard seen later was called up by the
    // search itself.
    tk::Keyboard::shared().setAutomaticAppearanceEnabled(false);
    show();
    // Set while the picker is already on screen, so the table in use has to take on the clear
    // background at once.
    picker->setStyleProvider(seeThrough);
    EXPECT_TRUE(picker->tableView()->backgroundColor()->isEqual(tk::Color::clearColor().ptr()));
    // The loops below go through the visible cells and would pass without checking anything if
    // there were none.
    ASSERT_FALSE(picker->tableView()->visibleCells().empty());

    ASSERT_TRUE(picker->searchBar()->becomeFirstResponder());
    driver().settle();
    EXPECT_TRUE(tk::Keyboard::shared().isVisible());
    driver().type("ger");
    driver().settle();
    ASSERT_TRUE(picker->searchController()->isShowingSearchResults());
    tk::TableView* results = picker->searchController()->searchResultsTableView();
    EXPECT_TRUE(results->backgroundColor()->isEqual(tk::Color::clearColor().ptr()));
    // Both tables are clear, so rows of the main table would show through between the results
    // unless they were hidden.
    for (tk::TableViewCell* cell : picker->tableView()->visibleCells()) EXPECT_TRUE(cell->isHidden());

    picker->searchController()->setActive(false);
    driver().settle();
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    // Ending the search has to undo the hiding; otherwise the picker would be left looking empty.
    // The keyboard goes with it, again without the automatic.
    for (tk::TableViewCell* cell : picker->tableView()->visibleCells()) EXPECT_FALSE(cell->isHidden());
}

TEST_F(KRCountryPickerViewControllerTests, SelectingACodeInCodeNeedsTheTableAndAListedCountry) {
    base::Ref<KRCountryPickerViewController> unseen = KRCountryPickerViewController::init();
    // This picker's table hasn't been asked for, so the call has no effect and no code is kept for
    // later.
    unseen->setSelectedCountryCode("de");
    EXPECT_FALSE(unseen->selectedCountryCode());

    show();
    picker->setSelectedCountryCode("de");
    EXPECT_EQ(picker->selectedCountryCode(), "de");
    EXPECT_EQ(picker->selectedIndexPath(), mainPathOf("de"));
    // The test doesn't scroll or lay out anything here, so setting the code must itself leave the
    // table with a marked cell for Germany.
    tk::TableViewCell* cell = picker->tableView()->cellForRowAtIndexPath(mainPathOf("de"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    // A code without an address format is not listed: the selection goes.
    picker->setSelectedCountryCode("aq");
    // An unlisted code clears both the code and the path; keeping "de" would leave a mark that no
    // longer answers to what was set.
    EXPECT_FALSE(picker->selectedCountryCode());
    EXPECT_FALSE(picker->selectedIndexPath());
    // Selecting from code is not reported, neither for the listed country nor for the unlisted
    // one; the delegate hears of taps by the user.
    EXPECT_TRUE(delegate->reports.empty());
}

}  // namespace
