// The legacy card table's header, footer and messages: the header's height in
// the table and its notices, the header that does not scroll, the delete
// button by the people that can be deleted, the no-value label and the
// accounts message.

#include "KRCapabilitiesManager.h"
#include "KRPersonTableViewDataSource.h"

#include "AccountSeeding.h"
#include "RecordingDataSourceDelegate.h"

#include "KRCapabilitiesManager.h"
#include "KRPersonTableView.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Font.h"
#include "Toolkit/ViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using data_source_fixtures::RecordingDataSourceDelegate;

// The header scrolls with the table unless told not to.
class CardStyle final : public KRStyleProvider {
public:
    static Ref<CardStyle> create() { return base::adoptRef(new CardStyle()); }
    // Read afresh each time the card asks, so a test can flip scrolls on a card already shown and
    // then have the header placed again.
    bool personTableHeaderViewScrollsWhenEditing(bool) override { return scrolls; }
    bool scrolls = true;

private:
    CardStyle() = default;
};

// A card that has a linked-cards section in both modes.
class LinkedCards final : public KRPersonTableViewLinkingDelegate {
public:
    LinkedCards() : KRPersonTableViewLinkingDelegate(nullptr) {}
    // This extra section is enough to keep the no-value label away, even when the one displayed
    // property is empty.
    bool shouldIncludeLinkingUISectionWhenEditing(bool) override { return true; }
    int64_t numberOfLinkedCardRows() override { return 1; }
};

// The delegate records its calls as strings, so this must match the recorded name exactly; a
// misspelt one would count 0 and let the "tells nobody" expectation pass.
constexpr const char* kHeightChanged = "personTableViewDataSourceHeaderHeightDidChange";

// Shows a card in a 320 by 480 table and checks what surrounds its rows. A test first adjusts
// style, delegate answers or allowsDeletionBeforeTable, then calls show, which builds a new source
// around the same style and delegate; heights are read back from the table and compared with the
// header plus the delegate's padding of 7.
class KRPersonTableViewDataSourceHeaderFooterTest
    : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        delegate->answers["personTableViewDataSourceShouldShowHeader"] = true;
        // An odd little number that the header's own height would hardly give by chance; it
        // returns as the + 7 in the height expectations.
        delegate->headerPadding = 7;
    }
    void TearDown() override {
        // The bottom actions ask whether video calls are available: the manager then listens to the identity service.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        WindowTest::TearDown();
    }
    // The source gives up the table before both are released. The Edit and Done test also calls
    // this between its rounds, so source may already be null at a later call.
    void releaseTestObjects() override {
        if (source) source->setTableView(nullptr);
        source = nullptr;
        table = nullptr;
        root = nullptr;
        // The card's actions asked the capabilities; the manager goes with the test.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // A saved person in `from` (the default source when none) with these numbers.
    Ref<KRUIPerson> person(const std::string& first, std::vector<std::string> numbers = {}, KRRecordRef from = nullptr) {
        std::map<KRPropertyID, Value> values{{kKRPersonFirstNameProperty, Value(first)}};
        // With no numbers the phone property is left unset instead of holding an empty list; the
        // no-value label cases depend on such a person.
        if (!numbers.empty()) {
            Ref<KRMultiValue> list = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            for (const std::string& number : numbers)
                KRMultiValueAddValueAndLabel(list.ptr(), Value(number), kKRHomeLabel, nullptr);
            values[kKRPersonPhoneProperty] = Value(RefPtr<base::Object>(list.ptr()));
        }
        if (!from) from = KRKinrollCopyDefaultSource(kinroll.get()).get();
        // Each call seeds a new record, so calling it three times with "Ada" gives three different
        // people of one name.
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), from, values));
    }
    // The card of the people, showing these properties, in a table on screen, reloaded as the helper does.
    KRPersonTableViewDataSource& show(
        std::vector<Ref<KRUIPerson>> people,
        std::optional<KRPropertyList> properties = KRPersonAdditions::copyDefaultDisplayedProperties()) {
        // Each call replaces the source, so a reference returned by an earlier show must not be
        // used after the next one or after releaseTestObjects.
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(style);
        source->setDelegate(delegate.ptr());
        source->setPeople(std::move(people));
        source->setDisplayedProperties_andRefreshUI(std::move(properties), false);
        // The controller allows deletion while it loads, before the card has its table.
        if (allowsDeletionBeforeTable) source->setAllowsDeletion(true);
        root = tk::ViewController::create();
        driver->show(root.get());
        table = KRPersonTableView::initWithFrame(tk::makeRect(0, 0, 320, 480));
        root->view()->addSubview(table.get());
        source->setTableView(table);
        // Both flags are on, so the header view and the property data are built anew for the table
        // just set; prepareView and the layout then bring the frames up to date for measuring.
        source->reloadDataIncludingHeaderView_invalidatePropertyData(true, true);
        source->prepareView();
        table->layoutIfNeeded();
        return *source;
    }
    // Returns -1 when the table has no header view at all, which keeps that apart from a container
    // of height 0, the result expected for a header that does not scroll.
    float tableHeaderHeight() const {
        tk::View* header = table->tableHeaderView();
        return header ? header->frame().size.height : -1;
    }

    // Must be set before show, which reads it just ahead of creating the table.
    bool allowsDeletionBeforeTable = false;
    Ref<CardStyle> style = CardStyle::create();
    // Held here for the whole test because the source does not retain it; it also outlives each
    // source that show makes, so its recorded calls add up until a test clears them.
    Ref<RecordingDataSourceDelegate> delegate = RecordingDataSourceDelegate::make();
    RefPtr<KRPersonTableViewDataSource> source;
    RefPtr<KRPersonTableView> table;
    RefPtr<tk::ViewController> root;
};

TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheTableHeaderIsTheFittedHeaderPlusPaddingAndChangesAreTold) {
    KRPersonTableViewDataSource& card = show({person("Ada")});
    KRPersonTableHeaderView* header = card.tableHeaderView();
    ASSERT_NE(header, nullptr);
    // Two levels are involved: the table holds the container, and the container holds the header.
    // The padding belongs to the container, which is why the header keeps its fitted height and
    // the table sees 7 more.
    EXPECT_EQ(table->tableHeaderView(), card.tableHeaderViewContainer());
    EXPECT_EQ(header->superview(), card.tableHeaderViewContainer());
    const float fitted = header->sizeThatFits(table->frame().size).height;
    EXPECT_EQ(header->frame(), tk::makeRect(0, 0, 320, fitted));
    EXPECT_FLOAT_EQ(tableHeaderHeight(), fitted + 7);
    EXPECT_FLOAT_EQ(card.lastReturnedHeaderHeight(), fitted + 7);

    // Placing it again at the same height tells nobody.
    delegate->calls.clear();
    // Both ways of placing the header are tried; the notice depends on the height having changed,
    // not on the placing.
    card.updateTableHeaderViewAnimated(false);
    card.sizeToFit();
    EXPECT_EQ(delegate->count(kHeightChanged), 0u);

    // A larger message font re-lays out the header: the table follows and the delegate hears it once.
    card.setMessage(std::string("Work"));
    // Cleared after the message is set, since the message may change the height as well; the count
    // below then covers the font alone.
    delegate->calls.clear();
    const float before = tableHeaderHeight();
    card.setMessageFont(tk::Font::systemFontOfSize(60));
    EXPECT_GT(tableHeaderHeight(), before);
    EXPECT_FLOAT_EQ(tableHeaderHeight(), header->frame().size.height + 7);
    EXPECT_EQ(delegate->count(kHeightChanged), 1u);
    EXPECT_EQ(card.message(), std::optional<std::string>("Work"));
}

// Edit grows the header to hold the name editor and Done shrinks it again; the
// table's header follows in both modes, with or without animation, so that the
// first row never covers the header.
TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheTableHeaderFollowsTheHeaderAcrossEditAndDone) {
    // Each round shows a fresh card, so a height left over from the animated round cannot help the
    // other one.
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        KRPersonTableViewDataSource& card = show({person("Ada", {"555-0100"})});
        card.setAllowsEditing(true);
        KRPersonTableHeaderView* header = card.tableHeaderView();
        ASSERT_NE(header, nullptr);
        // The display height is the yardstick for both steps: editing must exceed it and Done must
        // come back to it exactly.
        const float displayHeight = header->frame().size.height;
        for (const bool editing : {true, false}) {
            SCOPED_TRACE(editing ? "Edit" : "Done");
            card.setEditing_animated(editing, animated);
            // Lets time pass so that an animated change has run before the frames are read; the
            // unanimated round takes the same path.
            advanceBy(1);
            table->layoutIfNeeded();
            if (editing) EXPECT_GT(header->frame().size.height, displayHeight);
            else EXPECT_FLOAT_EQ(header->frame().size.height, displayHeight);
            EXPECT_FLOAT_EQ(tableHeaderHeight(), header->frame().size.height + 7);
            EXPECT_FLOAT_EQ(card.lastReturnedHeaderHeight(), tableHeaderHeight());
            // Without a section and a row, the rectangle of row 0 below would say nothing about
            // the header.
            ASSERT_GT(table->numberOfSections(), 0);
            ASSERT_GT(table->numberOfRowsInSection(0), 0);
            // Both sides are in the table's coordinates: the header's bounds are converted through
            // its container, then the top of the first row must be at or below the header's bottom
            // edge.
            EXPECT_GE(table->rectForRowAtIndexPath(tk::IndexPath(0, 0)).minY(),
                      header->convertRect_toView(header->bounds(), table.get()).maxY());
        }
        releaseTestObjects();
    }
}

TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, AHeaderThatDoesNotScrollGoesToTheControllerAndTakesNoRoomInTheTable) {
    // Set before show, so the first placement already takes the non-scrolling way.
    style->scrolls = false;
    KRPersonTableViewDataSource& card = show({person("Ada")});
    KRPersonTableHeaderView* header = card.tableHeaderView();
    ASSERT_NE(header, nullptr);
    // The container stays as the table's header view but is empty and 0 high, with no padding
    // either. The header itself still has its fitted size, for the controller to place.
    EXPECT_TRUE(card.tableHeaderViewContainer()->subviews().empty());
    EXPECT_FLOAT_EQ(tableHeaderHeight(), 0);
    EXPECT_FLOAT_EQ(card.heightForHeaderInTableView(table.get()), 0);
    EXPECT_GE(delegate->count("personTableViewDataSource_addNonScrollableHeaderView_animated"), 1u);
    EXPECT_EQ(delegate->count("personTableViewDataSource_removeNonScrollableHeaderViewAnimated"), 0u);
    EXPECT_GT(header->frame().size.height, 0);

    // A header the controller does not want in the table stays out of it, but keeps its room.
    style->scrolls = true;
    delegate->answers["personTableViewDataSourceShouldShowHeader"] = false;
    // The style and the delegate decide different things: the style's scrolling gives the room in
    // the table, the delegate's answer decides whether the header is put into it. Hence an empty
    // container that is still the header's height plus 7.
    card.updateTableHeaderViewAnimated(false);
    EXPECT_TRUE(card.tableHeaderViewContainer()->subviews().empty());
    EXPECT_FLOAT_EQ(tableHeaderHeight(), header->frame().size.height + 7);
}

// A custom view takes over the container and its height, here 40 + 7 = 47. While it is there
// tableHeaderView is null and realHeaderView gives the custom one; passing null brings a card
// header back and takes the custom view out.
TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, ACustomHeaderTakesThePlaceOfTheCardHeader) {
    KRPersonTableViewDataSource& card = show({person("Ada")});
    Ref<tk::View> custom = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 40));
    card.setCustomPersonTableHeaderView(custom);
    EXPECT_EQ(card.tableHeaderView(), nullptr);
    EXPECT_EQ(card.realHeaderView(), custom.ptr());
    EXPECT_EQ(custom->superview(), card.tableHeaderViewContainer());
    EXPECT_FLOAT_EQ(tableHeaderHeight(), 40 + 7);
    // The header's setters act on nothing.
    card.setMessage(std::string("Work"));
    // With no card header to hold it the text is not stored, so message has no value, not even an
    // empty string.
    EXPECT_EQ(card.message(), std::nullopt);
    EXPECT_EQ(card.tableHeaderView(), nullptr);

    card.setCustomPersonTableHeaderView(nullptr);
    ASSERT_NE(card.tableHeaderView(), nullptr);
    EXPECT_EQ(custom->superview(), nullptr);
    EXPECT_EQ(card.tableHeaderView()->superview(), card.tableHeaderViewContainer());
}

// The title follows the number of writable people, not the number linked: one writable and one
// read-only give the singular title, three writable give the one with the 3 in it.
TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheDeleteButtonCountsThePeopleThatCanBeDeleted) {
    KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
    struct Case {
        const char* what;
        int writable, readOnly;
        bool allowsDeletion;
        // No value means that the footer must have no delete action.
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"one person", 1, 0, true, "Delete Contact"},
        {"two, of whom one read-only", 1, 1, true, "Delete Contact"},
        {"three writable", 3, 0, true, "This will delete 3 linked contacts."},
        {"every linked person read-only: nothing to delete", 0, 2, true, std::nullopt},
        {"deletion not allowed", 2, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<KRUIPerson>> people;
        for (int i = 0; i < c.writable; ++i) people.push_back(person("Ada"));
        for (int i = 0; i < c.readOnly; ++i) people.push_back(person("Ada", {}, directory));
        KRPersonTableViewDataSource& card = show(people);
        // Allowed first in each case, so that the "not allowed" row tests the removal of an action
        // that already exists and not just its absence.
        card.setAllowsDeletion(true);
        card.setAllowsDeletion(c.allowsDeletion);
        KRPersonTableFooterView* footer = card.tableFooterView();
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(table->tableFooterView(), footer);
        KRPersonTableAction* action = footer->deleteAction();
        EXPECT_EQ(action ? std::optional<std::string>(action->title()) : std::nullopt, c.title);
        if (action) {
            // Earlier calls are cleared so that the count of 1 belongs to this click.
            delegate->calls.clear();
            action->buttonClicked(nullptr);
            EXPECT_EQ(delegate->count("personTableViewDataSourceSelectedDeletePerson"), 1u);
        }
    }
}

// The footer is made as wide as the table, 0 before the card has one: the delete
// view made then must still stretch with the footer, hidden or shown.
TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheDeleteViewSpansTheFooterInBothModes) {
    // Makes show allow deletion while the source has no table, the moment when the footer's width
    // is still 0.
    allowsDeletionBeforeTable = true;
    KRPersonTableViewDataSource& card = show({person("Ada")});
    KRPersonTableFooterView* footer = card.tableFooterView();
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(footer->deleteView(), nullptr);
    ASSERT_NE(footer->deleteAction(), nullptr);
    EXPECT_FLOAT_EQ(footer->frame().width(), 320);
    // Goes into edit mode and out again, so the delete view is measured before, during and after
    // the change.
    for (const bool editing : {false, true, false}) {
        SCOPED_TRACE(editing ? "editing" : "not editing");
        card.setEditing_animated(editing, true);
        advanceBy(1);
        table->layoutIfNeeded();
        // The frame is compared with the footer's own calculation, and the width is checked apart
        // from it, because two empty rectangles would be equal too.
        EXPECT_EQ(footer->deleteView()->frame(), footer->deleteViewFrame());
        EXPECT_GT(footer->deleteView()->frame().width(), 0);
        EXPECT_EQ(footer->deleteAction()->button()->frame(), footer->deleteView()->bounds());
    }
}

// The label needs four things together: a single displayed property, no value for it, display mode
// and no linked-cards section. The first case meets them all and each of the others breaks one.
TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheNoValueLabelShowsOnlyForOneEmptyPropertyInDisplayMode) {
    struct Case {
        const char* what;
        std::vector<std::string> numbers;
        KRPropertyList properties;
        bool editing, linkedCards;
        bool shows;
    };
    const Case cases[] = {
        {"one property without a value", {}, {kKRPersonPhoneProperty}, false, false, true},
        {"the property has a value", {"+1 415 555 0100"}, {kKRPersonPhoneProperty}, false, false, false},
        {"two properties", {}, {kKRPersonPhoneProperty, kKRPersonEmailProperty}, false, false, false},
        {"edit mode", {}, {kKRPersonPhoneProperty}, true, false, false},
        {"a linked-cards section", {}, {kKRPersonPhoneProperty}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRPersonTableViewDataSource& card = show({person("Ada", c.numbers)}, c.properties);
        if (c.linkedCards) card.setLinkingDelegate(base::makeRef<LinkedCards>());
        card.setEditing(c.editing);
        // Called directly and without animation, after the mode and linking delegate are set, so
        // position and alpha are final when read.
        card.reloadNoValueLabelAnimated(false);
        tk::Label* label = card.noValueLabel();
        ASSERT_NE(label, nullptr);
        // The label object exists in each case; being shown means being a subview of the table.
        EXPECT_EQ(label->superview() == table.get(), c.shows);
        if (!c.shows) continue;
        EXPECT_EQ(label->text(), "No Phone Numbers");
        EXPECT_FLOAT_EQ(label->alpha(), 1);
        // Centred in the room the header leaves.
        const float header = card.heightForHeaderInTableView(table.get());
        const tk::Rect frame = label->frame();
        // Positions are rounded down to whole points: a label 101 wide starts at floor(219 / 2) =
        // 109. Vertically, a header of 100 and a label 20 high give 100 + floor(360 / 2) = 280.
        EXPECT_FLOAT_EQ(frame.origin.x, std::floor((320 - frame.size.width) / 2));
        EXPECT_FLOAT_EQ(frame.origin.y, header + std::floor((480 - header - frame.size.height) / 2));
        EXPECT_GT(frame.origin.y, header);
    }
    // A property without a title of its own, such as the note, gets the general wording.
    EXPECT_EQ(KRPersonTableViewDataSource::titleForNoValueWithProperty(kKRPersonNoteProperty), "No Information");
}

TEST_F(KRPersonTableViewDataSourceHeaderFooterTest, TheAccountsOfTheLinkedRecordsBecomeTheMessage) {
    std::vector<Ref<KRUIPerson>> people;
    // One record in each of three accounts; the names must come out in the order of the people,
    // joined by a comma and a space.
    for (const char* account : {"A", "B", "C"})
        people.push_back(
            person("Ada", {}, seedAccount(kinroll.get(), std::string("id-") + account, account, {{"Contacts"}}).front()));
    KRPersonTableViewDataSource& card = show(people);
    EXPECT_EQ(card._contactSourcesString(), std::optional<std::string>("A, B, C"));
    // The string can be computed at any time, but it becomes the message when the option is
    // switched on.
    EXPECT_EQ(card.message(), std::nullopt);
    card.setShouldShowContactSourcesStringAsMessage(true);
    EXPECT_EQ(card.message(), std::optional<std::string>("A, B, C"));
    // Switching it off leaves the message in place.
    card.setShouldShowContactSourcesStringAsMessage(false);
    EXPECT_EQ(card.message(), std::optional<std::string>("A, B, C"));
}

}  // namespace
