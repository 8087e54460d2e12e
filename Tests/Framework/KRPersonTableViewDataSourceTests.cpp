// The legacy card's table layout over real people of a database: the sections
// of both modes and the rows of each, the actions a section shows, the maps
// between table positions and group items, the group stores, the insertion
// value, and a table fed by the data source on a linked contact.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRMultiCell.h"
#include "KRPersonTableTinyActionCellContentView.h"
#include "KRStyleProvider.h"
#include "TableActionFixtures.h"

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

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using table_action_fixtures::Host;
using People = std::vector<Ref<KRUIPerson>>;

// A card style that keeps the notes section even when there are no notes.
class AlwaysNotesStyle final : public KRStyleProvider {
public:
    static Ref<AlwaysNotesStyle> make() { return base::adoptRef(new AlwaysNotesStyle); }
    // The layouts use this with a person without a note: the note group then keeps one empty row,
    // "note:1", where the default style would leave the empty group out in display mode.
    bool cardAlwaysShowsNotes() override { return true; }
};

// A card style with room between card-action buttons.
class SpacedActionsStyle final : public KRStyleProvider {
public:
    static Ref<SpacedActionsStyle> make() { return base::adoptRef(new SpacedActionsStyle); }
    // A non-zero spacing makes the first card-action row differ from later ones. With 6, the first
    // row is as tall as its button and the second is 6 taller, which the height test checks.
    float cardActionButtonSpacing() override { return 6; }
};

// An action's own content, as tall as it is asked to be wide, halved.
class HalfAsTallView final : public tk::View {
public:
    static Ref<HalfAsTallView> make() { return base::adoptRef(new HalfAsTallView); }
    // The height offered is ignored, so a row that measures this view at a width of 300 gets 150.
    // The result depends on the width alone, which lets a test tell whether the row was measured
    // at the table's real content width.
    tk::Size sizeThatFits(const tk::Size& size) const override { return {size.width, size.width / 2}; }

private:
    // The frame starts out empty, so a row height taken from the frame instead of from
    // sizeThatFits would come out as 0 and be noticed.
    HalfAsTallView() : tk::View(tk::Rect()) {}
};

// A linking delegate of a card with linked cards to list.
class LinkedCards final : public KRPersonTableViewLinkingDelegate {
public:
    // The two arguments are independent. With 2 rows and linking refused the section has two rows;
    // with 2 rows and linking allowed the edited card shows a third one for linking another
    // contact.
    static Ref<LinkedCards> make(int64_t rows, bool allowsLinking) {
        return base::adoptRef(new LinkedCards(rows, allowsLinking));
    }
    int64_t numberOfLinkedCardRows() override { return rows; }
    // Linked cards are listed in both modes. Without any, the section appears only while editing
    // and only if linking is allowed, so that there is a place to start from: 0 rows with linking
    // allowed gives false for display and true for editing.
    bool shouldIncludeLinkingUISectionWhenEditing(bool editing) override {
        return rows > 0 || (editing && allowsLinking);
    }
    bool shouldAllowLinkingAnotherContact() override { return allowsLinking; }

private:
    // The base is given null, and the overridden answers come from the two fields alone. They do
    // not change after construction, so a test that needs other answers sets a new delegate on the
    // card.
    LinkedCards(int64_t rows, bool allowsLinking)
        : KRPersonTableViewLinkingDelegate(nullptr), rows(rows), allowsLinking(allowsLinking) {}
    int64_t rows;
    bool allowsLinking;
};

// Gives the expected layouts readable words. A property missing from the map is shown by its
// number, so an unexpected section still appears in a failure message instead of being lost.
std::string nameOf(KRPropertyID property) {
    static const std::map<KRPropertyID, std::string> names = {{kKRPersonPhoneProperty, "phone"},
                                                              {kKRPersonEmailProperty, "email"},
                                                              {kKRPersonURLProperty, "url"},
                                                              {kKRPersonAddressProperty, "address"},
                                                              {kKRPersonNoteProperty, "note"},
                                                              {kKRPersonSoundProperty, "sound"},
                                                              {kKRPersonBirthdayProperty, "birthday"},
                                                              {kKRPersonRelatedNamesProperty, "related"},
                                                              {kKRPersonInstantMessageProperty, "message"}};
    auto found = names.find(property);
    return found == names.end() ? std::to_string(property) : found->second;
}

// Builds a card step by step: person() saves contacts, card() makes the data source and reads
// their groups, addAction() adds to that source, and describe(), sections() and actionRows() ask
// it for the result. card() has to come before the others that use the source, because the source
// is null until then.
class KRPersonTableViewDataSourceTest : public testing_support::DatabaseHandleTest {
public:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // Each test starts on a device that can call but cannot vibrate: phone actions may show,
        // and the sound property has a single group. Tests that need another device change this
        // before they call card().
        setDevice(true, false);
    }
    void TearDown() override {
        // The source goes first, since it was given the people and its actions point at the hosts.
        // All three are released before the base fixture takes down its own state.
        source = nullptr;
        people.clear();
        hosts.clear();
        // Clears the shared default manager, so that one made for this test's device is not
        // carried over to the next test, which may describe a different device.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    // Static, so that the layout cases can call it by class name. Both telephony capabilities are
    // set together, because the tests distinguish only between a device that can call and one that
    // cannot.
    static void setDevice(bool telephony, bool vibrator) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, telephony);
        capabilities.set(svc::capability::kCellularTelephony, telephony);
        capabilities.set(svc::capability::kVibrator, vibrator);
    }

    // Builds a multi-value holding the texts in the given order, each under the home label. Equal
    // texts are added as they come; nothing here removes duplicates.
    static Value strings(KRPropertyType type, const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(type);
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // A saved person: a first name, and that many phone numbers, e-mail
    // addresses and web addresses; a note when given.
    Ref<KRUIPerson> person(int phones, int emails, int urls = 0, std::optional<std::string> note = std::nullopt) {
        // The first name is always present, so a person with all counts at zero is still a named
        // contact. That is the starting point of the names-only layouts.
        std::map<KRPropertyID, Value> values{{kKRPersonFirstNameProperty, Value("Ada")}};
        auto list = [&](KRPropertyID property, int count, const std::string& pattern) {
            std::vector<std::string> texts;
            // Values are numbered from 0, so two phones are "+1 415 555 0100" and "+1 415 555
            // 0101". Two people made this way therefore share their first values: linking one with
            // 2 phones and 1 e-mail address to one with 1 phone and 2 addresses gives a card with
            // two of each, not three.
            for (int i = 0; i < count; ++i) texts.push_back(pattern + std::to_string(i));
            // A count of zero leaves the property out of the record instead of storing an empty
            // list, so the group has no value to read at all.
            if (count) values[property] = strings(kKRMultiStringPropertyType, texts);
        };
        list(kKRPersonPhoneProperty, phones, "+1 415 555 010");
        list(kKRPersonEmailProperty, emails, "ada@example.org.");
        list(kKRPersonURLProperty, urls, "https://example.org/");
        if (note) values[kKRPersonNoteProperty] = Value(*note);
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), nullptr, values));
    }
    // The card of the people, showing these properties, its groups read.
    KRPersonTableViewDataSource& card(People shown, std::optional<KRPropertyList> properties,
                                      Ref<KRStyleProviderProtocol> style = KRStyleProvider::defaultStyleProvider()) {
        // Kept in the fixture as well as handed to the source. Calling card() again replaces both
        // people and source, and with the source go the actions added to it.
        people = std::move(shown);
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        // The style has to be in place before a table is attached, because setTableView asserts
        // without one. It also decides whether an empty note is shown, so it is set before the
        // groups are read.
        source->setStyleProvider(std::move(style));
        source->setPeople(people);
        // No refresh is requested, as no table is attached yet.
        source->setDisplayedProperties_andRefreshUI(std::move(properties), false);
        // Comes last, so that the groups are read with the database, people, style and displayed
        // properties all settled.
        source->resetPropertyGroupStores();
        return *source;
    }

    // An action of a host kept by the test, under its own selector name.
    Ref<KRPersonTableAction> addAction(const std::string& name, KRPropertyID property, int32_t grouping, int32_t ordering,
                                       std::optional<KRPropertyList> properties = std::nullopt) {
        // One host serves all the actions of a test and is made when the first is added. The
        // action receives a plain pointer to it, so the vector is what keeps the host alive for
        // the length of the test.
        if (hosts.empty()) hosts.push_back(base::makeRef<Host>());
        // The name doubles as title and selector name, so actions stay distinguishable although
        // they all call the same host method. A property of -1 makes the action belong to the card
        // and not to a property.
        auto made = source->actionsDelegate()
                        ->actionDataSource()
                        ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                            name, std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, hosts.front().ptr(),
                            KRPersonTableActionSelector::make<Host>(name, &Host::share), property, grouping, ordering);
        EXPECT_TRUE(made) << name;
        // The list limits when the action shows. The tests use a birthday-only list to hide an
        // action from people who have no birthday; without a list no such limit applies.
        made->setProperties(std::move(properties));
        return *made;
    }

    // Receives the results of the long layout query. The card actions are a range, cardCount
    // sections starting at card, while the other named sections are single positions; first and
    // last enclose the property groups together with their action sections.
    struct Sections {
        int64_t first, last, addField, linking, primary, top, bottom, card, cardCount, total;
    };
    Sections sections(bool editing) {
        // Zeroed before the call, so no field is ever read uninitialised.
        Sections s{};
        source
            ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
                &s.first, &s.last, &s.addField, &s.linking, &s.primary, &s.top, &s.bottom, &s.card, &s.cardCount,
                &s.total, editing);
        return s;
    }
    // Each section as "what:rows": a group by its property, "actions" for an
    // action section of the group before it, and the named sections.
    std::vector<std::string> describe(bool editing) {
        Sections s = sections(editing);
        std::vector<std::string> shown;
        // For each section the layout indexes, the group or actions lookup and the row count are
        // asked separately and joined into one string. A disagreement between those methods then
        // shows up as a wrong entry.
        for (int64_t section = 0; section < s.total; ++section) {
            RefPtr<KRPropertyGroup> group;
            std::optional<KRPersonTableViewDataSource::ActionList> actions;
            source->propertyGroup_orActions_forSection_whenEditing(&group, &actions, section, editing);
            // The named positions are tested before the group and the actions, since a top, bottom
            // or card section would otherwise be reported as plain "actions". A section that
            // nothing claims becomes "?", which matches no expected layout.
            std::string what = section == s.top                                      ? "top"
                               : section == s.primary                                ? "primary"
                               : section == s.bottom                                 ? "bottom"
                               : section == s.linking                                ? "linked"
                               : section == s.addField                               ? "add field"
                               : section >= s.card && section < s.card + s.cardCount ? "card"
                               : group                                               ? nameOf(group->property())
                               : actions                                             ? "actions"
                                                                                     : "?";
            shown.push_back(what + ":" + std::to_string(source->numberOfRowsInSection_whenEditing(section, editing)));
        }
        return shown;
    }
    // The titles of the actions a row shows, walking every row of the section.
    std::vector<std::string> actionRows(int64_t section, bool editing = false) {
        std::vector<std::string> titles;
        for (int64_t row = 0; row < source->numberOfRowsInSection_whenEditing(section, editing); ++row) {
            std::optional<KRPersonTableViewDataSource::ActionList> actions;
            // Null is passed for the group because only the actions matter here. Rows of values
            // leave the actions unset and are skipped. For an action row the returned index counts
            // within the returned list, not within the section: with two phone numbers and one
            // shown action, row 2 gives the index of that action.
            int64_t index = source->rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(nullptr, &actions, row,
                                                                                                   section, editing);
            if (actions) titles.push_back((*actions)[size_t(index)]->title());
        }
        return titles;
    }

    // The same people the source was given, held for the whole test and released in TearDown after
    // the source.
    People people;
    RefPtr<KRPersonTableViewDataSource> source;
    // Owns the targets of the actions. It holds at most one host, which addAction reuses.
    std::vector<Ref<Host>> hosts;
};

// The order matters: groups appear in the order of this list. Its note is optional, so while
// editing an empty one is offered by the add-field row, whereas phone, e-mail and web address get
// rows of their own.
const KRPropertyList kPhoneEmailURLNote = {kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonURLProperty,
                                           kKRPersonNoteProperty};

// ---- Layouts

struct LayoutCase {
    const char* name;
    // Runs inside the test body on the ready fixture, so it may seed people, build the card and
    // add actions.
    std::function<void(KRPersonTableViewDataSourceTest&)> setUp;
    bool editing;
    // The entries are compared in order with what describe() returns. An empty list means a card
    // without a single section.
    std::vector<std::string> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failure would print the case as raw bytes.
void PrintTo(const LayoutCase& layout, std::ostream* os) { *os << layout.name; }

// Adds the parameter to the fixture and nothing else, so the cases can use all of its helpers.
class KRPersonTableViewDataSourceLayoutTest : public KRPersonTableViewDataSourceTest,
                                              public testing::WithParamInterface<LayoutCase> {};

TEST_P(KRPersonTableViewDataSourceLayoutTest, lays_out_sections_and_counts_every_row) {
    GetParam().setUp(*this);
    EXPECT_EQ(describe(GetParam().editing), GetParam().expected);
}

// The full display card: top actions (one hidden), the primary property's
// actions, groups with inline actions and action sections, card-level
// groupings (one all hidden), the bottom row and the linked cards.
void fullDisplayCard(KRPersonTableViewDataSourceTest& t, KRPersonTableViewDataSource& card) {
    // Lets the primary property's actions appear; the same setting is made in the position test
    // that expects a primary section.
    card.setAllowsActions(true);
    // The web address becomes the primary property. It is shown as "primary:1" in display mode and
    // gets no group section in either mode, although the person has one.
    card.setPrimaryProperty_countryCode(kKRPersonURLProperty, std::nullopt);
    card.setLinkingDelegate(LinkedCards::make(2, false));
    // Of the three top actions the second is hidden, because the person has no birthday. The third
    // belongs to the phone property but still counts here, since its grouping is top. That makes
    // "top:2".
    t.addAction("top shown", -1, kKRPersonTableActionGroupingTop, 0);
    t.addAction("top hidden", -1, kKRPersonTableActionGroupingTop, 1, KRPropertyList{kKRPersonBirthdayProperty});
    t.addAction("top phone", kKRPersonPhoneProperty, kKRPersonTableActionGroupingTop, 2);
    // An inline action is a further row of its group's section: one address and one action give
    // "email:2".
    t.addAction("email inline", kKRPersonEmailProperty, kKRPersonTableActionGroupingInline, 0);
    // A grouping that is neither inline, top nor bottom gives the property a section of its own
    // directly after its group, hence "actions:1" behind "email:2".
    t.addAction("email own section", kKRPersonEmailProperty, 5, 0);
    // Groupings 6 and 7 belong to the card. All of 6 is hidden, so it takes up no section and a
    // single "card:1" remains.
    t.addAction("card hidden", -1, 6, 0, KRPropertyList{kKRPersonBirthdayProperty});
    t.addAction("card shown", -1, 7, 0);
    t.addAction("bottom", -1, kKRPersonTableActionGroupingBottom, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KRPersonTableViewDataSourceLayoutTest,
    testing::Values(
        LayoutCase{"names_only_display",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The displayed groups are all empty and nothing requires them in display
                       // mode, so no section is left.
                       auto& card = t.card({t.person(0, 0)}, kPhoneEmailURLNote);
                       card.setAllowsSounds(false);
                   },
                   false,
                   {}},
        LayoutCase{"names_only_edit_shows_required_groups_with_add_rows",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // While editing, phone, e-mail, web address and address appear even without
                       // values, each with just its add row. The other empty properties are
                       // reached through the single add-field row. Disallowing sounds keeps the
                       // sound group out of the list.
                       auto& card = t.card({t.person(0, 0)}, KRPersonAdditions::copyDefaultDisplayedProperties());
                       card.setAllowsSounds(false);
                   },
                   true,
                   {"phone:1", "email:1", "url:1", "address:1", "add field:1"}},
        LayoutCase{"display_with_every_kind_of_section",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The note is displayed but empty, so it gets no section between the e-mail
                       // actions and the card actions.
                       fullDisplayCard(t, t.card({t.person(2, 1, 1)}, kPhoneEmailURLNote));
                   },
                   false,
                   {"top:2", "primary:1", "phone:2", "email:2", "actions:1", "card:1", "bottom:1", "linked:2"}},
        LayoutCase{"edit_drops_action_sections_and_adds_the_add_field_row",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The same card while editing: two phones and an add row make 3, and one
                       // e-mail address and an add row make 2. The inline e-mail action is gone,
                       // as are the top, primary, card and bottom sections.
                       fullDisplayCard(t, t.card({t.person(2, 1, 1)}, kPhoneEmailURLNote));
                       // Replaces the delegate that refuses linking. Two linked cards and the row
                       // for linking another contact give "linked:3".
                       t.source->setLinkingDelegate(LinkedCards::make(2, true));
                   },
                   true,
                   {"phone:3", "email:2", "add field:1", "linked:3"}},
        LayoutCase{"card_actions_without_bottom_still_show_linked_cards",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The two groupings, 9 and 8, give two card sections of one row each. Both
                       // are described as "card", so this case checks their number and the place
                       // of the linked cards behind them, not which grouping comes first.
                       t.card({t.person(1, 0)}, kPhoneEmailURLNote).setLinkingDelegate(LinkedCards::make(1, false));
                       t.addAction("card a", -1, 9, 0);
                       t.addAction("card b", -1, 8, 0);
                   },
                   false,
                   {"phone:1", "card:1", "card:1", "linked:1"}},
        LayoutCase{"hidden_phone_actions_count_no_rows",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // Set before the card is built, so that the source is made on a device that
                       // cannot call.
                       KRPersonTableViewDataSourceTest::setDevice(false, false);
                       t.card({t.person(2, 1)}, kPhoneEmailURLNote);
                       t.addAction("phone inline", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 0);
                       // This one still shows because its list also names the e-mail property,
                       // which needs no telephone. Two numbers and this action give "phone:3"; the
                       // action before it is hidden and adds nothing.
                       t.addAction("phone or email", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 1,
                                   KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty});
                       t.addAction("phone section", kKRPersonPhoneProperty, 4, 0);
                   },
                   false,
                   // Phone actions cannot show on a device that cannot call: no action section either.
                   {"phone:3", "email:1"}},
        LayoutCase{"always_shown_note_keeps_an_empty_row_but_no_action_sections",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The person has no note, yet the style keeps the group. Its action section
                       // is left out all the same, so the e-mail group follows directly.
                       t.card({t.person(0, 1)}, KRPropertyList{kKRPersonNoteProperty, kKRPersonEmailProperty},
                              AlwaysNotesStyle::make());
                       t.addAction("note section", kKRPersonNoteProperty, 4, 0);
                   },
                   false,
                   {"note:1", "email:1"}},
        LayoutCase{"name_and_primary_properties_get_no_sections",
                   [](KRPersonTableViewDataSourceTest& t) {
                       // The first name is no group of the list, and the web address is primary.
                       // Actions are not switched on here, and the expected layout has no primary
                       // section either, so only the phone is left.
                       t.card({t.person(1, 1, 1)},
                              KRPropertyList{kKRPersonFirstNameProperty, kKRPersonPhoneProperty, kKRPersonURLProperty})
                           .setPrimaryProperty_countryCode(kKRPersonURLProperty, std::nullopt);
                   },
                   false,
                   {"phone:1"}},
        LayoutCase{"no_displayed_properties_no_group_sections",
                   [](KRPersonTableViewDataSourceTest& t) { t.card({t.person(1, 1, 1)}, std::nullopt); },
                   false,
                   {}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// ---- Actions a section shows

TEST_F(KRPersonTableViewDataSourceTest, action_rows_show_count_and_run_only_the_shown_actions) {
    setDevice(false, false);
    card({person(2, 1)}, kPhoneEmailURLNote);
    addAction("top hidden", -1, kKRPersonTableActionGroupingTop, 0, KRPropertyList{kKRPersonBirthdayProperty});
    addAction("top shown", -1, kKRPersonTableActionGroupingTop, 1);
    addAction("phone inline", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 0);
    addAction("phone or email", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 1,
              KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty});
    // Fixes the shape first and stops if it is wrong, since the section numbers used below depend
    // on it. The phone section has two numbers and one action; its hidden inline action is not
    // counted.
    ASSERT_EQ(describe(false), (std::vector<std::string>{"top:1", "phone:3", "email:1"}));
    // Each action row stands for one shown action, in order, and no action twice.
    EXPECT_EQ(actionRows(0), std::vector<std::string>{"top shown"});
    // Rows 0 and 1 are numbers and are skipped. Row 2 must lead to the shown action although the
    // hidden one comes before it in the store's order; an index into the unfiltered actions would
    // give "phone inline".
    EXPECT_EQ(actionRows(1), std::vector<std::string>{"phone or email"});
    EXPECT_EQ(actionRows(2), std::vector<std::string>{});
    // The store knows which actions the table hides.
    auto* store = source->actionsDelegate()->actionDataSource();
    // The store returns hidden and shown actions alike, by ordering, so index 0 is the hidden one
    // and index 1 the shown one. Filtering happens when the table layout is worked out.
    auto top = *store->actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingTop);
    EXPECT_TRUE(store->isActionHidden(top[0].ptr()));
    EXPECT_FALSE(store->isActionHidden(top[1].ptr()));
}

TEST_F(KRPersonTableViewDataSourceTest, a_card_grouping_takes_its_own_actions_whatever_groupings_hide) {
    card({person(1, 0)}, kPhoneEmailURLNote);
    // Grouping 6 is entirely hidden and precedes 7. The one card section that remains must be
    // matched with grouping 7; counting hidden groupings when turning a section into its grouping
    // would pick the wrong actions.
    addAction("hidden", -1, 6, 0, KRPropertyList{kKRPersonBirthdayProperty});
    addAction("shown", -1, 7, 0);
    Sections s = sections(false);
    ASSERT_EQ(s.cardCount, 1);
    EXPECT_EQ(actionRows(s.card), std::vector<std::string>{"shown"});
}

// ---- Positions

TEST_F(KRPersonTableViewDataSourceTest, group_sections_follow_top_primary_and_action_sections) {
    // The expected layout is top at 0, primary at 1, phone at 2, its two action sections at 3 and
    // 4, and e-mail at 5. The web address is primary and the note is empty, so neither has a group
    // section.
    card({person(2, 1, 1)}, kPhoneEmailURLNote);
    source->setAllowsActions(true);
    source->setPrimaryProperty_countryCode(kKRPersonURLProperty, std::nullopt);
    addAction("top", -1, kKRPersonTableActionGroupingTop, 0);
    addAction("phone section", kKRPersonPhoneProperty, 4, 0);
    addAction("phone other section", kKRPersonPhoneProperty, 9, 0);
    const auto& groups = *source->propertyGroupsForEditing(false);
    ASSERT_EQ(groups.size(), 2u);
    Sections s = sections(false);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.primary, 1);
    EXPECT_EQ(s.first, 2);
    // The last group's section is 5 and not 3, as the two action sections of the phone group lie
    // between the two groups.
    EXPECT_EQ(s.last, 5);
    EXPECT_EQ(source->sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(groups[0].ptr(), groups, false), 2);
    // Finding a group means adding up what lies before it: two leading sections, the phone group
    // and its two action sections, 2 + 1 + 2 = 5. Looking it up by property below must give the
    // same answer.
    EXPECT_EQ(source->sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(groups[1].ptr(), groups, false), 5);
    EXPECT_EQ(source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(kKRPersonEmailProperty,
                                                                                                  0, groups, false),
              5);
    // While editing the top, primary and action sections are gone, so phone is at 0 and e-mail at
    // 1. The position is only right if the group list and the mode passed along belong together.
    const auto& editing = *source->propertyGroupsForEditing(true);
    EXPECT_EQ(source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(kKRPersonEmailProperty,
                                                                                                  0, editing, true),
              1);
    // The address is not among the displayed properties, so the result is the not-found constant
    // and not some neighbouring section.
    EXPECT_EQ(source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                  kKRPersonAddressProperty, 0, groups, false),
              kKRPersonTableNotFound);
    // A caller names either a group or a property. Passing both is a programming error and
    // asserts, even though here both mean the same phone group.
    EXPECT_ASSERTION(source->_sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                         groups[0].ptr(), kKRPersonPhoneProperty, 0, groups, false),
                     "Should only use a property group or a property, not both.");
}

TEST_F(KRPersonTableViewDataSourceTest, an_empty_always_shown_note_counts_no_action_sections_before_the_next_group) {
    // The empty note is section 0 and its action section is not shown, so e-mail is section 1. If
    // the position lookup counted that action section, it would answer 2 and disagree with the
    // layout.
    card({person(0, 1)}, KRPropertyList{kKRPersonNoteProperty, kKRPersonEmailProperty}, AlwaysNotesStyle::make());
    addAction("note section", kKRPersonNoteProperty, 4, 0);
    ASSERT_EQ(describe(false), (std::vector<std::string>{"note:1", "email:1"}));
    KRPropertyGroup* email = source->propertyGroupForProperty_context(kKRPersonEmailProperty, 0);
    EXPECT_EQ(source->sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(
                  email, *source->propertyGroupsForEditing(false), false),
              1);
    // The path must use the same section count. Item 0 of the e-mail group is its only address,
    // hence row 0 of section 1.
    EXPECT_EQ(source->_indexPathForPropertyGroup_index_editableFlag(email, 0, true), (tk::IndexPath{1, 0}));
}

TEST_F(KRPersonTableViewDataSourceTest, positions_and_items_map_both_ways_in_both_modes) {
    // A linked person of a read-only source shares one phone number: while
    // editing that item has a writable and a read-only row.
    KRRecordRef readonly = KRTestSeedReadonlySource(kinroll.get());
    Ref<KRUIPerson> owner = person(2, 1);
    // This copy belongs to the read-only source and holds the same number as the owner's first
    // one, so the two merge into one item of the linked card.
    Ref<KRUIPerson> copy = *KRUIPerson::initWithKRPerson(KRTestSeedPerson(
        kinroll.get(), readonly, {{kKRPersonPhoneProperty, strings(kKRMultiStringPropertyType, {"+1 415 555 0100"})}}));
    // Linking comes before card(), so that the groups are read from people who are already linked.
    ASSERT_TRUE(owner->linkToPerson(*copy));
    card({owner, copy}, kPhoneEmailURLNote);
    addAction("email inline", kKRPersonEmailProperty, kKRPersonTableActionGroupingInline, 0);

    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "display");
        // The index-path methods take no mode argument and use the source's own, so it has to
        // match the mode of the surrounding loops.
        source->setEditing(editing);
        // Counted anew for each mode. The totals prove that the special rows were really visited,
        // because a loop that skipped them would pass its inner checks unnoticed.
        int readonlyRows = 0, addRows = 0, actionRowsSeen = 0;
        for (int64_t section = 0; section < source->numberOfSectionsWhenEditing(editing); ++section)
            for (int64_t row = 0; row < source->numberOfRowsInSection_whenEditing(section, editing); ++row) {
                tk::IndexPath path{section, row};
                RefPtr<KRPropertyGroup> group;
                int64_t index = 0;
                bool editable = false;
                source->_getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, path);
                if (!group) continue;  // the add-field row
                // The two ways of asking whether a row can be edited have to agree, for action
                // rows too.
                EXPECT_EQ(source->_isReadonlyAtIndexPath(path), !editable);
                if (index == kKRPropertyGroupNotFound) {
                    // Only an action row is no item.
                    std::optional<KRPersonTableViewDataSource::ActionList> actions;
                    source->rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(nullptr, &actions, row,
                                                                                           section, editing);
                    EXPECT_TRUE(actions) << section << "," << row;
                    ++actionRowsSeen;
                    continue;
                }
                // In display mode this stays 0, because the shared number has a single row there.
                readonlyRows += !editable;
                addRows += index == kKRPropertyGroupNewItemIndex;
                // The way back needs the editable flag as well as the index: the writable and the
                // read-only row of the shared number have the same index, and without the flag
                // both would lead to one path.
                EXPECT_EQ(source->_indexPathForPropertyGroup_index_editableFlag(group.get(), index, editable), path);
            }
        EXPECT_EQ(readonlyRows, editing ? 1 : 0);
        EXPECT_EQ(addRows, editing ? 3 : 0);  // phone, e-mail and web address
        // The inline e-mail action is the one action row in display mode; editing shows no
        // actions.
        EXPECT_EQ(actionRowsSeen, editing ? 0 : 1);
    }
    // Past the layout: nothing.
    int64_t total = source->numberOfSectionsWhenEditing(true);
    EXPECT_EQ(source->numberOfRowsInSection_whenEditing(total, true), 0);
    RefPtr<KRPropertyGroup> group;
    std::optional<KRPersonTableViewDataSource::ActionList> actions;
    source->propertyGroup_orActions_forSection_whenEditing(&group, &actions, total, true);
    EXPECT_FALSE(group);
    EXPECT_FALSE(actions);
    // The address group exists once it is asked for with creation, but the card does not display
    // that property, so there is no path for it.
    EXPECT_FALSE(source->_indexPathForPropertyGroup_index_editableFlag(
        source->propertyGroupForProperty_context_createIfEmpty(kKRPersonAddressProperty, 0, true), 0, true));
}

// ---- Groups

TEST_F(KRPersonTableViewDataSourceTest, groups_move_to_the_used_store_only_when_they_have_values_or_are_made) {
    card({person(1, 1, 0, "a note")}, kPhoneEmailURLNote);
    // Neither the "no property" value -1 nor a name property has a group of this kind. The web
    // address has none yet because it is empty and was not asked to be made.
    EXPECT_EQ(source->propertyGroupForProperty_context(-1, 0), nullptr);
    EXPECT_EQ(source->propertyGroupForProperty_context(kKRPersonFirstNameProperty, 0), nullptr);
    EXPECT_EQ(source->propertyGroupForProperty_context(kKRPersonURLProperty, 0), nullptr);
    // Asking with creation makes the empty group and keeps it, so the plain lookup that follows
    // returns the same object.
    KRPropertyGroup* url = source->propertyGroupForProperty_context_createIfEmpty(kKRPersonURLProperty, 0, true);
    ASSERT_TRUE(url);
    EXPECT_EQ(source->propertyGroupForProperty_context(kKRPersonURLProperty, 0), url);
    // The same objects whichever list shows them, until the stores are reset.
    KRPropertyGroup* phone = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    // Pointers are compared on purpose: the editing and the display list share their group
    // objects, so a change made through one list is seen in the other.
    EXPECT_EQ(source->displayedPropertyGroupForProperty_context_whenEditing(kKRPersonPhoneProperty, 0, true), phone);
    // Discards the lists but not the groups behind them. The rebuilt display list must hold the
    // same phone object, otherwise pointers kept across the call would go stale.
    source->invalidateAllPropertyGroups();
    EXPECT_EQ(source->displayedPropertyGroupForProperty_context_whenEditing(kKRPersonPhoneProperty, 0, false), phone);
    EXPECT_EQ(source->displayedPropertyGroupForProperty_context_whenEditing(kKRPersonAddressProperty, 0, false), nullptr);
    // The name group's primary value comes from the property's group.
    EXPECT_EQ(source->namePropertyGroup_primaryValueForProperty(source->namePropertyGroup(), kKRPersonEmailProperty),
              std::optional<std::string>("ada@example.org.0"));
    // The web address group was made above but holds no value, so there is no primary value. The
    // existence of a group alone is not enough.
    EXPECT_EQ(source->namePropertyGroup_primaryValueForProperty(source->namePropertyGroup(), kKRPersonURLProperty),
              std::nullopt);
    // Without people there are no lists at all.
    source->setPeople({});
    EXPECT_EQ(source->propertyGroupsForEditing(false), nullptr);
    EXPECT_EQ(source->numberOfSectionsWhenEditing(false), 0);
}

TEST_F(KRPersonTableViewDataSourceTest, the_sound_property_has_a_call_and_a_text_group_only_with_vibrations) {
    struct Case {
        bool vibrator;
        std::vector<std::pair<KRPropertyID, int64_t>> groups;
    };
    // With a vibrator the sound property is split into contexts 1 and 2; without one it has the
    // single context 0. The phone group has context 0 in both cases.
    for (const Case& c :
         {Case{true, {{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 1}, {kKRPersonSoundProperty, 2}}},
          Case{false, {{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 0}}}}) {
        SCOPED_TRACE(c.vibrator);
        // Set before the card is made, since the device decides which contexts the sound property
        // gets when its groups are built.
        setDevice(true, c.vibrator);
        card({person(1, 0)}, KRPropertyList{kKRPersonPhoneProperty, kKRPersonSoundProperty});
        std::vector<std::pair<KRPropertyID, int64_t>> shown;
        // The editing list is used because the person has no sound values, and an empty group
        // would not show in display mode.
        for (const auto& group : *source->propertyGroupsForEditing(true))
            shown.emplace_back(group->property(), group->context());
        EXPECT_EQ(shown, c.groups);
    }
    // A walk that stops at the first context sees only it.
    std::vector<int64_t> seen;
    setDevice(true, true);
    // No properties are displayed here. The walk over contexts depends on the property and the
    // device, not on what the card shows.
    card({person(0, 0)}, std::nullopt);
    source->_enumerateContextPointersForProperty_usingBlock(kKRPersonSoundProperty, [&](int64_t context, bool* stop) {
        seen.push_back(context);
        *stop = true;
    });
    // Context 2 also exists on this device; it is missing because the block set the stop flag
    // during its first call.
    EXPECT_EQ(seen, std::vector<int64_t>{1});
    // A card that allows no sounds shows no alert group.
    source->setAllowsSounds(false);
    source->setDisplayedProperties(KRPropertyList{kKRPersonSoundProperty});
    // With people present the list exists and is empty, unlike the null list of a card without
    // people. The sound property is displayed, but disallowing sounds removes its groups.
    EXPECT_TRUE(source->propertyGroupsForEditing(true)->empty());
}

TEST_F(KRPersonTableViewDataSourceTest, the_index_of_a_group_is_that_of_the_last_match) {
    auto group = [](KRPropertyID property, int64_t context) {
        return KRPropertyGroup::initWithProperty_context(property, context);
    };
    // The phone group appears twice, at 0 and 2, to tell a search for the last match from one for
    // the first.
    KRPropertyGroupList groups{group(kKRPersonPhoneProperty, 0), group(kKRPersonSoundProperty, 1),
                               group(kKRPersonPhoneProperty, 0), group(kKRPersonEmailProperty, 0)};
    EXPECT_EQ(KRIndexOfPropertyGroupForProperty(groups, kKRPersonPhoneProperty, 0), 2);
    EXPECT_EQ(KRIndexOfPropertyGroupForProperty(groups, kKRPersonSoundProperty, 1), 1);
    // The property matches but the context does not, 1 against 2. Both must agree for a match.
    EXPECT_EQ(KRIndexOfPropertyGroupForProperty(groups, kKRPersonSoundProperty, 2), kKRPersonTableNotFound);
    EXPECT_EQ(KRIndexOfPropertyGroupForProperty({}, kKRPersonPhoneProperty, 0), kKRPersonTableNotFound);
}

TEST_F(KRPersonTableViewDataSourceTest, the_add_field_row_offers_displayed_optional_properties_without_values) {
    card({person(1, 0, 0, "a note")},
         KRPropertyList{kKRPersonPhoneProperty, kKRPersonNoteProperty, kKRPersonBirthdayProperty});
    const KRPropertyList& offered = source->additionalProperties();
    // Counts instead of merely searching, so that a property offered twice would fail the expected
    // 1 as well.
    auto has = [&](KRPropertyID property) { return std::count(offered.begin(), offered.end(), property); };
    EXPECT_EQ(has(kKRPersonBirthdayProperty), 1);
    EXPECT_EQ(has(kKRPersonNoteProperty), 0);          // it has a value
    EXPECT_EQ(has(kKRPersonRelatedNamesProperty), 0);  // not displayed
    EXPECT_EQ(has(kKRPersonPhoneProperty), 0);         // not optional
}

// ---- Insertion

TEST_F(KRPersonTableViewDataSourceTest, an_insertion_shows_its_group_with_a_default_label_and_may_be_set_again) {
    card({person(1, 0)}, kPhoneEmailURLNote);
    // Name properties cannot be inserted this way: the call is ignored without an assertion, the
    // insertion property stays -1, and a real insertion can still follow.
    source->setInsertionProperty_value_label(kKRPersonFirstNameProperty, Value("Bea"), std::nullopt);
    EXPECT_EQ(source->insertionProperty(), -1);

    // No label is given, so the card chooses one. It is read back below instead of being written
    // into the test, which therefore does not depend on which label is the default.
    source->setInsertionProperty_value_label(kKRPersonURLProperty, Value("https://example.org/new"), std::nullopt);
    // Shown even in display mode, where an empty group is not.
    KRPropertyGroup* url = source->displayedPropertyGroupForProperty_context_whenEditing(kKRPersonURLProperty, 0, false);
    ASSERT_TRUE(url);
    std::optional<std::string> label = source->insertionLabel();
    ASSERT_TRUE(label);
    // The inserted value is an item of its own with a special index, not one of the stored values.
    // Its label must be the one the source reports.
    EXPECT_EQ(url->propertyValueAtIndex(kKRPropertyGroupInsertionItemIndex), Value("https://example.org/new"));
    EXPECT_EQ(url->propertyLabelAtIndex(kKRPropertyGroupInsertionItemIndex), label);

    // The card prepared again with the same insertion stays as it is, with the label chosen.
    for (const auto& again : {std::optional<std::string>(), label}) {
        source->setInsertionProperty_value_label(kKRPersonURLProperty, Value("https://example.org/new"), again);
        EXPECT_EQ(source->insertionProperty(), kKRPersonURLProperty);
        EXPECT_EQ(source->insertionLabel(), label);
    }
    // A different property is refused while an insertion is pending. It has to be cleared first,
    // as the call with -1 and an empty value below does.
    EXPECT_ASSERTION(
        source->setInsertionProperty_value_label(kKRPersonEmailProperty, Value("bea@example.org"), std::nullopt),
        "expected setting it first time or else setting it nil");
    source->setInsertionProperty_value_label(-1, Value(), std::nullopt);
    EXPECT_EQ(source->insertionProperty(), -1);
}

// ---- Wiring

TEST_F(KRPersonTableViewDataSourceTest, a_table_needs_a_style_provider) {
    // Made without card(), which would set a style. The assertion makes the order binding: style
    // provider first, table second.
    auto bare = KRPersonTableViewDataSource::init();
    EXPECT_ASSERTION(
        bare->setTableView(tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 480), tk::TableViewStyleGrouped)),
        "expected style provider");
}

// ---- Through the toolkit

class KRPersonTableViewDataSourceTableTest : public testing_support::WindowTest<KRPersonTableViewDataSourceTest> {
protected:
    // Drops the view controller and the table and takes the table off the source while the source
    // still exists. The source is null if a test never built a card, hence the check.
    void releaseTestObjects() override {
        root = nullptr;
        table = nullptr;
        if (source) source->setTableView(nullptr);
    }
    RefPtr<tk::ViewController> root;
    RefPtr<tk::TableView> table;
};

TEST_F(KRPersonTableViewDataSourceTableTest, feeds_the_table_of_a_linked_contact_in_both_modes) {
    // After linking, the phones are 0100 and 0101 and the e-mail addresses end in 0 and 1, as the
    // first value of each kind is shared. This gives "phone:2" and "email:2" at the end of the
    // test.
    Ref<KRUIPerson> first = person(2, 1, 1, "first note");
    Ref<KRUIPerson> second = person(1, 2, 0);
    ASSERT_TRUE(first->linkToPerson(*second));
    card({first, second}, KRPersonAdditions::copyDefaultDisplayedProperties());
    source->setAllowsSounds(false);
    source->setLinkingDelegate(LinkedCards::make(1, true));
    addAction("bottom", -1, kKRPersonTableActionGroupingBottom, 0);

    root = tk::ViewController::create();
    // The controller is shown first, so that the table is added to a view that is already in a
    // window and its layout creates real cells.
    driver->show(root.get());
    table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
    root->view()->addSubview(table.get());
    source->setTableView(table);
    EXPECT_EQ(table->dataSource(), source.get());
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "display");
        // The mode changes before the reload, because the table asks for its counts while
        // reloading. Layout comes last and creates the cells that are checked below.
        source->setEditing(editing);
        table->reloadData();
        table->layoutIfNeeded();
        std::vector<std::string> rows;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            rows.push_back(std::to_string(table->numberOfRowsInSection(section)));
        std::vector<std::string> expected = describe(editing);
        // Keeps what follows the colon, so "phone:2" becomes "2". The table knows only numbers,
        // and comparing the whole list also checks the number of sections.
        for (auto& entry : expected) entry = entry.substr(entry.find(':') + 1);
        EXPECT_EQ(rows, expected);
        // Matching counts alone would not show that the source can build cells for them.
        EXPECT_FALSE(table->visibleCells().empty());
    }
    EXPECT_EQ(describe(false),
              (std::vector<std::string>{"phone:2", "email:2", "url:1", "note:1", "bottom:1", "linked:1"}));
}

TEST_F(KRPersonTableViewDataSourceTableTest, measured_value_row_heights_equal_the_laid_out_rows_in_both_modes) {
    // Two lines in the note make its row taller than a single line, so a fixed row height would
    // not pass for it.
    Ref<KRUIPerson> first = person(2, 1, 1, "first note\nsecond line");
    // A stacked row: one line shown, a row for each field while editing.
    auto messages = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    KRMultiValueAddValueAndLabel(
        messages.ptr(),
        Value(base::Dictionary{{std::string(kKRPersonInstantMessageUsernameKey), Value("ada")},
                               {std::string(kKRPersonInstantMessageServiceKey), Value("Jabber")}}),
        kKRHomeLabel, nullptr);
    // Built by hand because person() offers no instant message. The phone number and the first
    // e-mail address repeat the first person's, so they merge after linking.
    Ref<KRUIPerson> second = *KRUIPerson::initWithKRPerson(KRTestSeedPerson(
        kinroll.get(), nullptr,
        {{kKRPersonFirstNameProperty, Value("Ada")},
         {kKRPersonPhoneProperty, strings(kKRMultiStringPropertyType, {"+1 415 555 0100"})},
         {kKRPersonEmailProperty, strings(kKRMultiStringPropertyType, {"ada@example.org.0", "ada@example.org.1"})},
         {kKRPersonInstantMessageProperty, Value(RefPtr<base::Object>(messages.ptr()))}}));
    ASSERT_TRUE(first->linkToPerson(*second));
    card({first, second}, KRPersonAdditions::copyDefaultDisplayedProperties());
    source->setAllowsSounds(false);
    source->setAllowsEditing(true);
    // The instant message's row height for each mode, keyed by the editing flag and compared once
    // both passes are over.
    std::map<bool, float> messageHeights;
    source->setLinkingDelegate(LinkedCards::make(1, true));

    root = tk::ViewController::create();
    driver->show(root.get());
    // Tall enough for all rows to be laid out at once. The table returns a cell only for rows it
    // has on screen, and the loop below needs one for each row.
    table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 4000), tk::TableViewStyleGrouped);
    root->view()->addSubview(table.get());
    source->setTableView(table);
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "display");
        // Source and table keep separate editing flags. Both have to be switched before the
        // reload, or the rows would be measured for one mode and laid out for the other.
        source->setEditing(editing);
        table->setEditing_animated(editing, false);
        table->reloadData();
        table->layoutIfNeeded();
        // The width a content view really gets in this mode, with no delete confirmation and no
        // accessory view. Measuring at the full 320 points could wrap text differently.
        const float width =
            source->cellLayoutManager()
                ->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                    table.get(), editing, false, tk::Rect());
        int valueRows = 0;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                const tk::IndexPath path{section, row};
                RefPtr<KRPropertyGroup> group;
                int64_t index = kKRPropertyGroupNotFound;
                bool editable = true;
                source->_getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, path);
                // The cast gives null for other kinds of cell. Rows without a group, such as the
                // linked card and the add-field row, must not be value cells, and rows with a
                // group must be.
                auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath(path));
                if (!group) {
                    EXPECT_FALSE(cell) << section << "," << row;
                    continue;
                }
                SCOPED_TRACE(nameOf(group->property()) + " row " + std::to_string(row));
                // Stops the test here, because the cell is used directly from now on.
                ASSERT_TRUE(cell);
                ++valueRows;
                KRMultiCellContentView* shown = cell->multiCellContentView();
                EXPECT_EQ(shown->propertyGroup(), group.get());
                // The cell has to be bound to this row's item and editable flag; a reused cell
                // that kept an earlier binding would show up here.
                EXPECT_EQ(shown->propertyGroupInfo(),
                          KRPersonTableViewDataSource::rowInfoForIndex_editableFlag(index, editable));
                EXPECT_EQ(shown->isEditing(), editing);
                EXPECT_EQ(shown->updateDelegate(), source->multiCellContentViewDelegate());
                // The height is asked of the source directly and compared with three others: the
                // table's row, the frame of the content view, and what that view measures for
                // itself.
                const float measured = source->tableView_heightForRowAtIndexPath(table.get(), path);
                EXPECT_GT(measured, 0);
                EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath(path).height(), measured);
                EXPECT_FLOAT_EQ(shown->frame().height(), measured);
                // The row measured as it stands, bound and laid out, agrees too.
                EXPECT_FLOAT_EQ(shown->sizeThatFits(tk::Size(width, 10000)).height, measured);
                // Rows with a negative index are left out, so the group's add row cannot overwrite
                // the height of the message itself.
                if (group->property() == kKRPersonInstantMessageProperty && index >= 0)
                    messageHeights[editing] = measured;
            }
        // Two phones and two e-mail addresses (one of each shared by both
        // people), a web address, the instant message and the note; while
        // editing each group's add row too.
        EXPECT_EQ(valueRows, editing ? 7 + 5 : 7);
    }
    // The message shows one line in display mode and a row for each field while editing. Equal
    // heights would mean that the mode did not reach the measurement.
    EXPECT_GT(messageHeights[true], messageHeights[false]);
}

TEST_F(KRPersonTableViewDataSourceTest, rows_that_are_no_values_take_the_heights_of_what_they_show) {
    card({person(1, 0)}, kPhoneEmailURLNote, SpacedActionsStyle::make());
    source->setAllowsSounds(false);
    // Only the host's own buttons in the bottom grid.
    source->setAllowsSendingTextMessage(false);
    source->setAllowsConferencing(false);
    source->setAllowsSharing(false);
    source->setAllowsAddToFavorites(false);
    source->setAllowsActions(true);
    source->setLinkingDelegate(LinkedCards::make(1, false));
    // All three use grouping 7 and therefore share one section, in the order given by 0, 1 and 2.
    // Rows 0 to 2 of the cases rely on this.
    addAction("card first", -1, 7, 0);
    addAction("card second", -1, 7, 1);
    Ref<KRPersonTableAction> drawn = addAction("card drawn", -1, 7, 2);
    // With a view of its own the row takes the view's height and not the button's, and here no
    // spacing is added to it although it is not the first row.
    drawn->setActionContentView(HalfAsTallView::make());
    // Five actions share one row of the table, a grid, so the section counts as "bottom:1" and
    // only its height grows.
    for (int i = 0; i < 5; ++i) addAction("bottom " + std::to_string(i), -1, kKRPersonTableActionGroupingBottom, i);
    auto table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
    source->setTableView(table);

    Sections s = sections(false);
    // Stops if the layout differs, because the paths below use these sections and row numbers.
    ASSERT_EQ(describe(false), (std::vector<std::string>{"phone:1", "card:3", "bottom:1", "linked:1"}));
    KRStyleProviderProtocol& style = *source->styleProvider();
    const float button = style.cardActionButtonHeight();
    // The same content width the row is measured with, so that half of it is the exact height of
    // the self-drawn action.
    const float width =
        source->cellLayoutManager()
            ->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                table.get(), false, false, tk::Rect());
    struct Case {
        const char* what;
        tk::IndexPath path;
        float height;
    };
    const Case cases[] = {
        {"first card action", {s.card, 0}, button},
        {"later card action", {s.card, 1}, button + 6},
        {"card action drawing its own content", {s.card, 2}, width / 2},
        {"bottom grid of five",
         {s.bottom, 0},
         KRPersonTableTinyActionCellContentView::heightForActionCount_buttonHeight(5, button)},
        {"linked card", {s.linking, 0}, style.personViewRowHeightWhenEditing(false)},
    };
    // Asks the source without laying out the table; the description names the failing case, as the
    // loop goes on after a failure.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(source->tableView_heightForRowAtIndexPath(table.get(), c.path), c.height) << c.what;
    // Makes sure that the expected grid height is more than two buttons high. If the helper
    // ignored the count, the comparison above could still hold with both sides wrong.
    EXPECT_GT(KRPersonTableTinyActionCellContentView::heightForActionCount_buttonHeight(5, button), 2 * button);
    // The table is local to this test and ends with it, so the source lets go of it here.
    source->setTableView(nullptr);
}

}  // namespace
