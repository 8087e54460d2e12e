// The legacy card's table changed in place through the headless toolkit,
// whose table checks every batch's counts as the platform does: the mode
// switch over cards of many shapes (each ending as a fresh reload would
// show it), swipe-to-delete of a group's last value with the sections that
// showed only for it, unlinking, the editing controls of the rows, and
// adding a field from the add-field picker.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRMultiCell.h"
#include "KRStyleProvider.h"
#include "RecordingDataSourceDelegate.h"
#include "TableActionFixtures.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using table_action_fixtures::Host;
using Source = KRPersonTableViewDataSource;
using data_source_fixtures::RecordingDataSourceDelegate;

// A style provider whose two answers are fixed by the test: whether a card shows a note that isn't
// set, and whether rows fade instead of sliding. Both start false, and make() fills them in after
// construction.
class NotesStyle final : public KRStyleProvider {
public:
    static Ref<NotesStyle> make(bool alwaysShowsNotes, bool fades) {
        auto style = base::adoptRef(new NotesStyle);
        style->alwaysShowsNotes = alwaysShowsNotes;
        style->fades = fades;
        return style;
    }
    bool cardAlwaysShowsNotes() override { return alwaysShowsNotes; }
    bool cardTableUsesRowFadeAnimation() override { return fades; }
    bool alwaysShowsNotes = false, fades = false;
};

// Linked cards that can be unlinked one by one.
class LinkedCards final : public KRPersonTableViewLinkingDelegate {
public:
    // The count and the flag are set after construction. Tests that pass the object to a card can
    // keep their own reference, to change refuses or watch the count fall while the card uses it.
    static Ref<LinkedCards> make(int64_t cards, bool linkAnother) {
        auto linking = base::adoptRef(new LinkedCards);
        linking->cards = cards;
        linking->linkAnother = linkAnother;
        return linking;
    }
    // Reads the live count, so a successful unlink is visible to the data source the next time it
    // asks. The table must delete a row for it, or its counts no longer match.
    int64_t numberOfLinkedCardRows() override { return cards; }
    // With cards left, the section shows in both modes. With none left it shows only while editing
    // and only if another contact can be linked: cards 0 and linkAnother true gives false in
    // display mode and true in edit mode. That difference makes a mode switch insert or delete the
    // whole section.
    bool shouldIncludeLinkingUISectionWhenEditing(bool editing) override { return cards > 0 || (editing && linkAnother); }
    bool shouldAllowLinkingAnotherContact() override { return linkAnother; }
    bool canUnlinkCardAtRow(int64_t) override { return true; }
    // A refusal returns before the count is touched, so the rows the table holds still match
    // numberOfLinkedCardRows(). The row index is ignored because the cards are interchangeable
    // here: they share one source name and one person name.
    bool manuallyUnlinkCardAtRow(int64_t) override {
        if (refuses) return false;
        --cards;
        return true;
    }
    std::optional<std::string> sourceNameForCardAtRow(int64_t) override { return std::string("Work"); }
    std::optional<std::string> personNameForCardAtRow(int64_t) override { return std::string("Ada Byron"); }
    int64_t cards = 0;
    bool linkAnother = false, refuses = false;

private:
    // The base gets null because the overrides above answer from the fields.
    LinkedCards() : KRPersonTableViewLinkingDelegate(nullptr) {}
};

// Fixture for a card in a shown window. A test fills people first and then calls showCard(), which
// builds the source, the delegate and the table from them. Sections are looked up through the
// source, and rows are compared as text through shown() and reloaded().
class KRPersonTableViewDataSourceEditingTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
public:
    void SetUp() override {
        WindowTest::SetUp();
        // Tests start on a phone without a vibrator; a test that needs vibration must call
        // setDevice(true) before it builds its card.
        setDevice(false);
    }
    void TearDown() override {
        // The default manager outlives a single test, so it is cleared here to keep this test's
        // device from reaching the next one.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        WindowTest::TearDown();
    }
    // Also called by tests that build several cards in a loop, so it has to leave the fixture
    // ready for another showCard(). It copes with a source that was never made.
    void releaseTestObjects() override {
        // The source lets go of the table while both still exist; after this the references can be
        // dropped in turn.
        if (source) source->setTableView(nullptr);
        table = nullptr;
        root = nullptr;
        source = nullptr;
        delegate = nullptr;
        people.clear();
        hosts.clear();
    }
    // Telephony and SMS stay on, so a test can vary nothing but the vibrator. The default manager
    // is cleared last, after the new values are in place, so that one made under the earlier
    // values isn't kept.
    static void setDevice(bool vibrator) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kCellularTelephony, true);
        capabilities.set(svc::capability::kSMS, true);
        capabilities.set(svc::capability::kVibrator, vibrator);
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    // Builds a multi-value in which the entries share the home label, so they differ by text and
    // position alone. The order of texts is the order of the items: the second string becomes item
    // 1.
    static Value strings(const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    Ref<KRUIPerson> person(std::map<KRPropertyID, Value> values, KRRecordRef inSource = nullptr) {
        // emplace leaves an existing key alone, so a first name given by the caller wins over
        // "Ada". Even person({}) therefore yields a contact with a name, though without any value
        // the cards here display.
        values.emplace(kKRPersonFirstNameProperty, Value("Ada"));
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), inSource, values));
    }
    // Needs source to exist, so call it from the configure callback of showCard() or later. The
    // action is returned so that a test can tie it to several properties with setProperties(); the
    // default property of -1 stands for an action given none.
    Ref<KRPersonTableAction> addAction(const std::string& name, int32_t grouping, KRPropertyID property = -1) {
        // One host serves as target for the actions of a card. The fixture keeps it in hosts until
        // releaseTestObjects().
        if (hosts.empty()) hosts.push_back(base::makeRef<Host>());
        return *source->actionsDelegate()
                    ->actionDataSource()
                    ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                        name, std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, hosts.front().ptr(),
                        KRPersonTableActionSelector::make<Host>(name, &Host::share), property, grouping, 0);
    }

    // The card of the people in a tall table of a shown window, in display mode.
    void showCard(Ref<KRStyleProviderProtocol> style, KRPropertyList displayed,
                  std::function<void(Source&)> configure = nullptr) {
        // The fixture's source is assigned before configure runs, because addAction() reaches the
        // source through this field and not through the callback's argument.
        source = Source::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(std::move(style));
        source->setPeople(people);
        source->setDisplayedProperties_andRefreshUI(displayed, false);
        // Sounds start off and editing on; configure runs later and can overrule either, as the
        // vibration shape does with sounds.
        source->setAllowsSounds(false);
        source->setAllowsEditing(true);
        delegate = RecordingDataSourceDelegate::make();
        // The recording delegate is asked whether an action may be shown. It is set to say yes, so
        // that actions added by a test reach the table.
        delegate->answers["personTableViewDataSource_shouldShowAction"] = true;
        source->setDelegate(delegate.get());
        // Runs after the defaults and before the groups are read and the table is attached, so
        // actions, linking and sound settings already count in the first load.
        if (configure) configure(*source);
        // The groups are read with the settings made above.
        source->resetPropertyGroupStores();
        source->invalidateAllPropertyGroups();
        source->invalidateAdditionalProperties();
        root = tk::ViewController::create();
        driver->show(root.get());
        // The table is 6000 points high so that the rows of these cards fit in view together. A
        // table view returns no cell for a row outside its visible area, and shown() needs a cell
        // for the rows it describes.
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 6000), tk::TableViewStyleGrouped);
        root->view()->addSubview(table.get());
        // The table is attached only when the source is fully set up, then reloaded and laid out,
        // so its first counts and cells come from the finished card.
        source->setTableView(table);
        table->reloadData();
        table->layoutIfNeeded();
    }
    void showCard(std::function<void(Source&)> configure = nullptr) {
        // The plain card: default style with phone, email and note. Tests that depend on other
        // properties or on the note setting use the longer overload.
        showCard(KRStyleProvider::defaultStyleProvider(),
                 KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonNoteProperty},
                 std::move(configure));
    }

    // What every row of the table shows, as the table holds it.
    std::vector<std::string> shown() {
        // Cells are made during layout, so pending layout is finished before any is read.
        table->layoutIfNeeded();
        std::vector<std::string> rows;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                tk::TableViewCell* cell = table->cellForRowAtIndexPath({section, row});
                std::string text = std::to_string(section) + "." + std::to_string(row) + " ";
                if (!cell) {
                    // A missing cell gets its own line instead of being skipped, so two lists
                    // still compare row by row and the gap shows up as a difference.
                    rows.push_back(text + "no cell");
                    continue;
                }
                // A line begins with the position, then the reuse identifier and the tag. The
                // first row of section 2 starts with "2.0 ", so a row that moved differs even when
                // its content is the same.
                text += cell->reuseIdentifier() + " tag " + std::to_string(cell->tag());
                // Value cells are described by property number and item index, not by their text.
                // A cell that kept its old index after a row above it was deleted is thus told
                // apart from a freshly made one.
                if (auto* multi = dynamic_cast<KRMultiCell*>(cell)) {
                    KRMultiCellContentView* view = multi->multiCellContentView();
                    if (view && view->propertyGroup() && view->propertyGroupInfo())
                        text += " property " + std::to_string(view->propertyGroup()->property()) + " item " +
                                std::to_string(KRPropertyGroup::indexFromInfo(*view->propertyGroupInfo()));
                } else if (cell->textLabel()) {
                    text += " " + cell->textLabel()->text();
                }
                rows.push_back(text);
            }
        return rows;
    }
    // The table after a fresh reload of the same card.
    std::vector<std::string> reloaded() {
        // This discards what the last batch left in the table. A caller that needs that state
        // later must store shown() first.
        table->reloadData();
        return shown();
    }
    int64_t sectionOf(KRPropertyID property, int64_t context = 0) {
        // Uses the groups of the mode the card is in now. The result is a position, not an
        // identity: after a mode switch, or after sections come or go, it has to be looked up
        // again.
        const auto& groups = *source->propertyGroupsForEditing(source->isEditing());
        return source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            property, context, groups, source->isEditing());
    }
    KRPropertyGroup* group(KRPropertyID property) { return source->propertyGroupForProperty_context(property, 0); }
    KRKinrollRef database() const { return kinroll.get(); }
    int64_t addFieldSection() {
        // Starts as not found, so the answer is still meaningful if the call leaves it unwritten.
        // The other outputs are passed as null because only this one is wanted.
        int64_t addField = kKRPersonTableNotFound;
        source
            ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
                nullptr, nullptr, &addField, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                source->isEditing());
        return addField;
    }
    // The view that has the keyboard, when it is inside the table.
    tk::View* focusedInTable() {
        // Copes with a table that has been released, has no window, or whose window has no first
        // responder. A responder outside the table also counts as no focus, so null means that no
        // field of the card has the keyboard.
        tk::Window* window = table ? table->window() : nullptr;
        auto* view = dynamic_cast<tk::View*>(window ? window->firstResponder() : nullptr);
        return view && view->isDescendantOfView(table.get()) ? view : nullptr;
    }

    // Must be filled before showCard(), which passes it to the source.
    std::vector<Ref<KRUIPerson>> people;
    std::vector<Ref<Host>> hosts;
    RefPtr<Source> source;
    RefPtr<RecordingDataSourceDelegate> delegate;
    RefPtr<tk::ViewController> root;
    RefPtr<tk::TableView> table;
};

// ---- The mode switch over card shapes

struct CardShape {
    // Does double duty: it becomes part of the test's name, where GoogleTest allows letters,
    // digits and underscores, and a name containing "empty" turns off the check that the card has
    // groups.
    const char* name;
    bool vibrator;
    // Runs inside the test body with the fixture as argument. It has to fill people and call
    // showCard(), since the test reads the table right afterwards.
    std::function<void(KRPersonTableViewDataSourceEditingTest&)> make;
};
// GoogleTest finds this overload by argument lookup and prints the shape's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const CardShape& shape, std::ostream* os) { *os << shape.name; }

class KRPersonTableViewDataSourceModeSwitchTest : public KRPersonTableViewDataSourceEditingTest,
                                                  public testing::WithParamInterface<CardShape> {};

// Compares two things on each switch: the rows the animated batch leaves behind against a reload
// of the same card, and, on leaving edit mode, against the rows shown before editing began.
TEST_P(KRPersonTableViewDataSourceModeSwitchTest, each_switch_is_one_consistent_batch_ending_as_a_fresh_reload) {
    const CardShape& shape = GetParam();
    // Comes before make, because the card is built there and has to see the device it is meant
    // for.
    setDevice(shape.vibrator);
    shape.make(*this);
    // The baseline for the way back: leaving edit mode must bring back exactly these rows.
    const std::vector<std::string> display = shown();
    ASSERT_TRUE(source->propertyGroupsForEditing(false));
    if (std::string(shape.name).find("empty") == std::string::npos) {
        EXPECT_FALSE(source->propertyGroupsForEditing(false)->empty());
    }

    // The second entry starts from a card that has already been edited and left, so state kept
    // over from the first round would show here.
    for (bool editing : {true, false, true}) {
        SCOPED_TRACE(editing ? "entering edit mode" : "leaving edit mode");
        const size_t told = delegate->count("personTableViewDataSource_willUpdateForEditing");
        // A batch whose counts do not add up fails the table's assertion here.
        source->setEditing_animated(editing, true);
        EXPECT_EQ(source->isEditing(), editing);
        EXPECT_TRUE(table->isEditing() == editing);
        EXPECT_EQ(delegate->count("personTableViewDataSource_willUpdateForEditing"), told + 1);
        // Stored before reloaded() runs, because the reload replaces the cells the batch produced.
        const std::vector<std::string> animated = shown();
        EXPECT_EQ(animated, reloaded());
        if (!editing) {
            EXPECT_EQ(animated, display);
        }
        // Lets animations and timers of this switch finish before the next one begins.
        runUntilIdle();
    }
    // The mode the card is in reaches only the table.
    const size_t told = delegate->count("personTableViewDataSource_willUpdateForEditing");
    // The loop ended in edit mode, so this asks for the mode the card already has. The delegate's
    // count must stay where it was.
    source->setEditing_animated(true, true);
    EXPECT_EQ(delegate->count("personTableViewDataSource_willUpdateForEditing"), told);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KRPersonTableViewDataSourceModeSwitchTest,
    testing::Values(
        CardShape{"linked_contact_with_linked_cards", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      // Phone and note come from one person and the email from the other, so the
                      // card's groups draw on both linked records.
                      Ref<KRUIPerson> first =
                          t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0100", "+1 415 555 0101"})},
                                    {kKRPersonNoteProperty, Value("Met at the fair")}});
                      Ref<KRUIPerson> second = t.person({{kKRPersonEmailProperty, t.strings({"ada@example.org"})}});
                      ASSERT_TRUE(first->linkToPerson(*second));
                      t.people = {first, second};
                      // One linked card plus the right to link another: the linking section exists
                      // in both modes, and edit mode adds the link row to it.
                      t.showCard([](Source& card) { card.setLinkingDelegate(LinkedCards::make(1, true)); });
                  }},
        CardShape{"inline_and_sectioned_property_actions", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      t.people = {t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0100"})},
                                            {kKRPersonEmailProperty, t.strings({"ada@example.org", "a@b.org"})}})};
                      t.showCard([&t](Source& card) {
                          card.setAllowsActions(true);
                          // Two inline actions sit as rows inside the phone section, while the
                          // email action with grouping 5 gets a section beside its property. The
                          // switch thus has to handle action rows and action sections in one
                          // batch.
                          t.addAction("Call Later", kKRPersonTableActionGroupingInline, kKRPersonPhoneProperty);
                          t.addAction("Text Later", kKRPersonTableActionGroupingInline, kKRPersonPhoneProperty);
                          t.addAction("Mail Later", 5, kKRPersonEmailProperty);
                      });
                  }},
        CardShape{"top_card_and_bottom_actions", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      t.people = {t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0100"})}})};
                      t.showCard([&t](Source& card) {
                          card.setAllowsActions(true);
                          // None of these three is tied to a property, so they form the top, card
                          // and bottom action sections around the phone group.
                          t.addAction("Share Contact", kKRPersonTableActionGroupingTop);
                          t.addAction("Block Caller", 9);
                          t.addAction("Send Message", kKRPersonTableActionGroupingBottom);
                      });
                  }},
        CardShape{"read_only_half", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      KRRecordRef directory = KRTestSeedReadonlySource(t.database());
                      Ref<KRUIPerson> own = t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0100"})}});
                      // The copy lives in the read-only source. The phone group therefore mixes a
                      // value that can be edited with one that can't, and the email group is
                      // read-only altogether.
                      Ref<KRUIPerson> copy = t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0199"})},
                                                       {kKRPersonEmailProperty, t.strings({"dir@example.org"})}},
                                                      directory);
                      ASSERT_TRUE(own->linkToPerson(*copy));
                      t.people = {own, copy};
                      t.showCard();
                  }},
        CardShape{"alerts_with_vibration_contexts", true,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      t.people = {t.person({{kKRPersonPhoneProperty, t.strings({"+1 415 555 0100"})}})};
                      t.showCard(KRStyleProvider::defaultStyleProvider(),
                                 KRPropertyList{kKRPersonPhoneProperty, kKRPersonSoundProperty, kKRPersonNoteProperty},
                                 [](Source& card) {
                                     // Sounds, which showCard() turned off, are needed again here,
                                     // along with vibrations and the vibrator this shape sets on
                                     // the device.
                                     card.setAllowsSounds(true);
                                     card.setAllowsVibrations(true);
                                 });
                  }},
        CardShape{"empty_card_with_the_note_always_shown", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      // The person has nothing but a first name, so of the four displayed
                      // properties only the note has a reason to show in display mode: the style
                      // asks for it even when unset.
                      t.people = {t.person({})};
                      t.showCard(NotesStyle::make(true, false),
                                 KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonNoteProperty,
                                                kKRPersonURLProperty});
                  }},
        CardShape{"linkable_card_without_linked_cards", false,
                  [](KRPersonTableViewDataSourceEditingTest& t) {
                      t.people = {t.person({{kKRPersonEmailProperty, t.strings({"ada@example.org"})}})};
                      // With no linked cards the linking section is absent in display mode and
                      // present while editing, so the switch inserts and deletes a whole section,
                      // not just a row.
                      t.showCard([](Source& card) { card.setLinkingDelegate(LinkedCards::make(0, true)); });
                  }}),
    [](const testing::TestParamInfo<CardShape>& info) { return std::string(info.param.name); });

TEST_F(KRPersonTableViewDataSourceEditingTest, a_switch_without_animation_reloads_and_rows_slide_by_position) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
    showCard(NotesStyle::make(false, false), KRPropertyList{kKRPersonPhoneProperty});
    source->setEditing_animated(true, false);
    EXPECT_TRUE(source->isEditing() && table->isEditing());
    EXPECT_EQ(shown(), reloaded());
    // The flag is global to the toolkit. If a switch without animation left it off, later changes
    // anywhere in the process would stop animating.
    EXPECT_TRUE(tk::View::areAnimationsEnabled());

    // Row 0 slides from the bottom, the others from the top, unless the style fades rows.
    struct Case {
        // Inputs and expected result of one question to the source. The third row shows the fade
        // setting overruling the slide of row 0; sections and reloaded rows fade even when the
        // style doesn't ask for it, and action 0 gives no animation.
        int action;
        bool first, fades;
        tk::TableViewRowAnimation expected;
    } cases[] = {
        {Source::kInsertRowsAction, true, false, tk::TableViewRowAnimationBottom},
        {Source::kDeleteRowsAction, false, false, tk::TableViewRowAnimationTop},
        {Source::kDeleteRowsAction, true, true, tk::TableViewRowAnimationFade},
        {Source::kDeleteSectionsAction, true, false, tk::TableViewRowAnimationFade},
        {Source::kReloadRowsAction, false, false, tk::TableViewRowAnimationFade},
        {0, true, false, tk::TableViewRowAnimationNone},
    };
    for (const Case& c : cases) {
        // The style is replaced on the live source, so the answer has to follow the provider in
        // force at the time of the call.
        source->setStyleProvider(NotesStyle::make(false, c.fades));
        EXPECT_EQ(source->tableViewRowAnimationForUpdateAction_isFirstRow(c.action, c.first), c.expected)
            << c.action << " first " << c.first << " fades " << c.fades;
    }
}

// ---- Swipe-to-delete, unlinking and the editing controls

TEST_F(KRPersonTableViewDataSourceEditingTest, swiping_away_the_last_number_takes_the_sections_that_needed_it) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})},
                      {kKRPersonEmailProperty, strings({"ada@example.org"})}})};
    // Every kind of action that can depend on the phone is present, next to ones that don't.
    // "Share Contact" keeps the top section alive when "Dial Top" goes, and "Mail Card" keeps its
    // own section because the email remains.
    showCard([this](Source& card) {
        card.setAllowsActions(true);
        addAction("Call Later", kKRPersonTableActionGroupingInline, kKRPersonPhoneProperty);
        addAction("Phone Sections", 5, kKRPersonPhoneProperty);
        addAction("Share Contact", kKRPersonTableActionGroupingTop);
        addAction("Dial Top", kKRPersonTableActionGroupingTop)
            ->setProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty});
        addAction("Dial Card", 9)->setProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty});
        addAction("Mail Card", 10)->setProperties(std::vector<KRPropertyID>{kKRPersonEmailProperty});
    });
    // Taken before the swipe, since the expected result is a difference. Three sections go; the
    // top section loses one row but stays, so it isn't part of the three.
    const int64_t sectionsBefore = table->numberOfSections();
    const int64_t phone = sectionOf(kKRPersonPhoneProperty);
    ASSERT_NE(phone, kKRPersonTableNotFound);
    // The phone section with its inline row and its action section.
    EXPECT_EQ(table->numberOfRowsInSection(phone), 2);

    ASSERT_TRUE(table->swipeToDeleteRowAtIndexPath({phone, 0}));
    EXPECT_EQ(table->deleteConfirmationTitleForRowAtIndexPath({phone, 0}), "Delete");
    ASSERT_TRUE(table->tapDeleteConfirmationButton());
    // The group can still be looked up after its section has gone; it is just empty.
    EXPECT_EQ(group(kKRPersonPhoneProperty)->itemCount(), 0);
    EXPECT_EQ(delegate->count("personTableViewDataSourceDidSwipeToDelete"), 1u);
    EXPECT_EQ(delegate->count("personTableViewDataSource_didUpdateValueForProperty"), 1u);
    // Gone: the phone section, its action section and the card action that only dialled.
    EXPECT_EQ(table->numberOfSections(), sectionsBefore - 3);
    EXPECT_EQ(shown(), reloaded());
    // Searches the row texts for leftovers by title. "Dial" covers both the top action and the
    // card action that were tied to the phone.
    for (const std::string& row : shown()) {
        EXPECT_EQ(row.find("Dial"), std::string::npos) << row;
        EXPECT_EQ(row.find("Phone Sections"), std::string::npos) << row;
    }
}

TEST_F(KRPersonTableViewDataSourceEditingTest, swiping_a_value_of_several_deletes_its_row_and_renumbers_the_rest) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100", "+1 415 555 0101", "+1 415 555 0102"})}})};
    showCard();
    const int64_t phone = sectionOf(kKRPersonPhoneProperty);
    // Read before the deletion. Removing item 1 of three moves "+1 415 555 0102" from index 2 to
    // index 1, where it is looked for afterwards.
    const std::optional<std::string> third = group(kKRPersonPhoneProperty)->stringValueAtIndex(2);
    ASSERT_TRUE(table->swipeToDeleteRowAtIndexPath({phone, 1}));
    ASSERT_TRUE(table->tapDeleteConfirmationButton());
    EXPECT_EQ(table->numberOfRowsInSection(phone), 2);
    EXPECT_EQ(group(kKRPersonPhoneProperty)->stringValueAtIndex(1), third);
    // The row below took the removed item's index: no cell shows a stale item.
    EXPECT_EQ(shown(), reloaded());
}

TEST_F(KRPersonTableViewDataSourceEditingTest, swiping_away_the_last_note_keeps_an_empty_note_when_notes_always_show) {
    // Two rounds with a card of their own. When notes always show, the section count stays and one
    // empty row remains; otherwise the note's section is deleted and the count drops by one.
    for (bool always : {true, false}) {
        SCOPED_TRACE(always ? "notes always shown" : "notes shown when set");
        people = {person({{kKRPersonNoteProperty, Value("Met at the fair")}})};
        showCard(NotesStyle::make(always, false), KRPropertyList{kKRPersonNoteProperty});
        const int64_t sections = table->numberOfSections();
        const int64_t note = sectionOf(kKRPersonNoteProperty);
        ASSERT_TRUE(table->swipeToDeleteRowAtIndexPath({note, 0}));
        ASSERT_TRUE(table->tapDeleteConfirmationButton());
        EXPECT_EQ(table->numberOfSections(), always ? sections : sections - 1);
        if (always) {
            EXPECT_EQ(table->numberOfRowsInSection(note), 1);
        }
        EXPECT_EQ(shown(), reloaded());
        // Detaches and drops this round's table and source before the next showCard() makes new
        // ones.
        releaseTestObjects();
    }
}

TEST_F(KRPersonTableViewDataSourceEditingTest, unlinking_cards_deletes_rows_then_the_section_or_keeps_the_link_row) {
    struct Case {
        const char* name;
        bool editing, linkAnother;
        // The link row is what remains in the second case: with 0 cards,
        // shouldIncludeLinkingUISectionWhenEditing(true) is still true because another contact can
        // be linked. In the other two cases it is false and the section goes.
        int64_t rowsLeft;  // in the section after both cards went; -1: no section
    } cases[] = {{"display mode", false, true, -1},
                 {"edit mode, another contact linkable", true, true, 1},
                 {"edit mode, nothing more to link", true, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
        // Held by the test so that refuses can be flipped while the card is using it.
        Ref<LinkedCards> linking = LinkedCards::make(2, c.linkAnother);
        showCard([&](Source& card) { card.setLinkingDelegate(linking); });
        source->setEditing_animated(c.editing, false);
        const int64_t section = source->indexOfLinkingUISectionWhenEditing(c.editing);
        ASSERT_NE(section, kKRPersonTableNotFound);
        EXPECT_EQ(table->deleteConfirmationTitleForRowAtIndexPath({section, 0}), "Unlink");
        EXPECT_EQ(source->tableView_editingStyleForRowAtIndexPath(table.get(), {section, 0}),
                  tk::TableViewCellEditingStyleDelete);

        // A refused unlink changes no row.
        linking->refuses = true;
        // The commit is sent straight to the source, as a tap on the confirmation button would do,
        // so that row and outcome are under the test's control.
        source->tableView_commitEditingStyle_forRowAtIndexPath(table.get(), tk::TableViewCellEditingStyleDelete,
                                                               {section, 1});
        // Both cards are still there, plus the link row if it shows: 3 rows in the second case, 2
        // in the others.
        EXPECT_EQ(table->numberOfRowsInSection(section), 2 + (c.editing && c.linkAnother ? 1 : 0));
        linking->refuses = false;
        // Row 5 lies beyond the 2 or 3 rows of the section in all the cases, so it can't name a
        // card and the source must assert.
        EXPECT_ASSERTION(source->tableView_commitEditingStyle_forRowAtIndexPath(
                             table.get(), tk::TableViewCellEditingStyleDelete, {section, 5}),
                         "Tried to delete linked card cell that didn't exist.");

        // The lower row goes first, so row 0 still names a linked card for the second commit. The
        // first commit deletes just a row; the second empties the cards and decides whether the
        // section stays.
        source->tableView_commitEditingStyle_forRowAtIndexPath(table.get(), tk::TableViewCellEditingStyleDelete,
                                                               {section, 1});
        source->tableView_commitEditingStyle_forRowAtIndexPath(table.get(), tk::TableViewCellEditingStyleDelete,
                                                               {section, 0});
        // The unlinking state must not outlast the commit.
        EXPECT_FALSE(source->isUnlinkingPerson());
        EXPECT_EQ(source->indexOfLinkingUISectionWhenEditing(c.editing) == kKRPersonTableNotFound, c.rowsLeft < 0);
        if (c.rowsLeft >= 0) {
            EXPECT_EQ(table->numberOfRowsInSection(section), c.rowsLeft);
        }
        EXPECT_EQ(shown(), reloaded());
        releaseTestObjects();
    }
}

TEST_F(KRPersonTableViewDataSourceEditingTest, rows_offer_the_editing_control_their_value_allows) {
    KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
    Ref<KRUIPerson> own = person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}});
    // The email exists only on the read-only copy, so its row stands for a value the user can't
    // delete, next to the phone number of the person's own record.
    Ref<KRUIPerson> copy = person({{kKRPersonEmailProperty, strings({"dir@example.org"})}}, directory);
    ASSERT_TRUE(own->linkToPerson(*copy));
    people = {own, copy};
    showCard(KRStyleProvider::defaultStyleProvider(),
             KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonAddressProperty},
             [](Source& card) { card.setUsesAddNewValueCell_forProperty(true, kKRPersonAddressProperty); });
    const int64_t phone = sectionOf(kKRPersonPhoneProperty);
    const int64_t email = sectionOf(kKRPersonEmailProperty);
    // Display mode: an own value may be swiped away, a read-only one not.
    EXPECT_TRUE(source->tableView_canEditRowAtIndexPath(table.get(), {phone, 0}));
    EXPECT_FALSE(source->tableView_canEditRowAtIndexPath(table.get(), {email, 0}));
    EXPECT_FALSE(table->swipeToDeleteRowAtIndexPath({email, 0}));
    // The same row that could be edited a moment ago is refused once the card disallows editing;
    // the setting is restored for the checks in edit mode.
    source->setAllowsEditing(false);
    EXPECT_FALSE(source->tableView_canEditRowAtIndexPath(table.get(), {phone, 0}));
    source->setAllowsEditing(true);

    source->setEditing_animated(true, true);
    // Used as a row index below: rows count from 0, so the row just after the group's counted rows
    // is the add row.
    const int64_t phoneRows = group(kKRPersonPhoneProperty)->rowCountWhenEditing(true);
    // Neither person has an address, and the add-field row belongs to editing, so both sections
    // are looked up after the switch.
    const int64_t address = sectionOf(kKRPersonAddressProperty);
    const int64_t addField = addFieldSection();
    struct Case {
        const char* name;
        tk::IndexPath row;
        tk::TableViewCellEditingStyle style;
    } cases[] = {
        {"own value", {phone, 0}, tk::TableViewCellEditingStyleDelete},
        {"add row with an editor", {phone, phoneRows}, tk::TableViewCellEditingStyleNone},
        {"add-new cell", {address, 0}, tk::TableViewCellEditingStyleInsert},
        {"add-field row", {addField, 0}, tk::TableViewCellEditingStyleInsert},
    };
    for (const Case& c : cases)
        EXPECT_EQ(source->tableView_editingStyleForRowAtIndexPath(table.get(), c.row), c.style) << c.name;
    // In edit mode the read-only email, refused above in display mode, counts as editable.
    EXPECT_TRUE(source->tableView_canEditRowAtIndexPath(table.get(), {email, 0}));

    // Once the add-new cell turned into an editor it offers no insert button;
    // entering edit mode again brings the add-new cell back.
    source->swapAddNewValueCellForProperty_atIndexPath(kKRPersonAddressProperty, {address, 0});
    EXPECT_FALSE(source->shouldUseAddNewValueCellForProperty(kKRPersonAddressProperty));
    EXPECT_EQ(source->tableView_editingStyleForRowAtIndexPath(table.get(), {address, 0}),
              tk::TableViewCellEditingStyleNone);
    EXPECT_EQ(shown(), reloaded());
    // Leaving and entering again resets the swap made above, so a property set to use the add-new
    // cell starts with it in the next round of editing.
    source->setEditing_animated(false, true);
    source->setEditing_animated(true, true);
    EXPECT_TRUE(source->shouldUseAddNewValueCellForProperty(kKRPersonAddressProperty));
}

// ---- Adding a field

TEST_F(KRPersonTableViewDataSourceEditingTest, an_added_field_comes_in_is_scrolled_to_then_focused) {
    // The person has no instant message value. The property is among those displayed but has no
    // section until the field is added.
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
    showCard(KRStyleProvider::defaultStyleProvider(),
             KRPropertyList{kKRPersonPhoneProperty, kKRPersonInstantMessageProperty});
    source->setEditing_animated(true, true);
    // The switch has to be finished first, so that the sections counted next and the focus checked
    // later come from adding the field alone.
    runUntilIdle();
    ASSERT_NE(addFieldSection(), kKRPersonTableNotFound);
    const int64_t sections = table->numberOfSections();

    source->updateByAddingFieldForProperty_whenEditing(kKRPersonInstantMessageProperty, true);
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    const tk::IndexPath added{sectionOf(kKRPersonInstantMessageProperty), 0};
    ASSERT_NE(added.section, kKRPersonTableNotFound);
    // The new row is recorded at once, before the scroll and the focus, and pinning is locked from
    // the same moment.
    EXPECT_EQ(source->lastActiveMultiCellIndexPath(), added);
    EXPECT_TRUE(source->isPinningLocked());
    EXPECT_EQ(shown(), reloaded());
    // Not yet focused: first the scroll, then the focus, then pinning is cancelled 0.2 s later.
    EXPECT_FALSE(focusedInTable());
    // Advances in steps of 0.01 s and stops as soon as the field has the keyboard, at most 200
    // steps or 2 s. Small steps matter: one long jump could run past the delay that releases
    // pinning, and the check that it is still locked would fail.
    for (int step = 0; step < 200 && !focusedInTable(); ++step) advanceBy(0.01);
    // Fetched after the scroll, so it is the cell now in the table for the added row.
    auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath(added));
    ASSERT_TRUE(cell);
    tk::View* focused = focusedInTable();
    ASSERT_TRUE(focused);
    // The keyboard may belong to the content view itself or to a text field inside it; both count
    // as focusing the new field.
    EXPECT_TRUE(focused == cell->multiCellContentView() || focused->isDescendantOfView(cell->multiCellContentView()));
    EXPECT_TRUE(source->isPinningLocked());
    // A little more than the delay, so the timer is certainly due in spite of the 0.01 s steps and
    // rounding.
    advanceBy(Source::kAddFieldCancelPinningDelay + 0.01);
    EXPECT_FALSE(source->isPinningLocked());
}

TEST_F(KRPersonTableViewDataSourceEditingTest, a_card_gone_before_its_deferred_pinning_cancel_is_not_called_back) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
    showCard(KRStyleProvider::defaultStyleProvider(),
             KRPropertyList{kKRPersonPhoneProperty, kKRPersonInstantMessageProperty});
    source->setEditing_animated(true, false);
    source->updateByAddingFieldForProperty_whenEditing(kKRPersonInstantMessageProperty, true);
    // Both animations end and the field is focused; the cancel is still to come.
    for (int step = 0; step < 200 && !focusedInTable(); ++step) advanceBy(0.01);
    ASSERT_TRUE(focusedInTable());
    ASSERT_TRUE(source->isPinningLocked());
    // Counted while the pinning lock is still on, so the timer that will release it is among the
    // pending ones.
    const size_t pending = base::RunLoop::main().pendingTimerCount();
    // Drops the fixture's reference to the source with the timer outstanding. The test keeps no
    // reference of its own, which would hold the card alive and defeat the purpose.
    releaseTestObjects();
    EXPECT_LT(base::RunLoop::main().pendingTimerCount(), pending);
    // Runs what is left on the loop. A callback still aimed at the released card would fire here.
    runUntilIdle();
}

}  // namespace
