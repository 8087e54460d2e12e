// The legacy card's table layout over real people of a database: the sections
// of both modes and the rows of each, the actions a section shows, the maps
// between table positions and group items, the group stores, the insertion
// value, and a table fed by the data source on a linked contact.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRStyleProvider.h"
#include "TableActionFixtures.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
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
using People = std::vector<Ref<KRUIPerson>>;

// A card style that keeps the notes section even when there are no notes.
class AlwaysNotesStyle final : public KRStyleProvider {
public:
    static Ref<AlwaysNotesStyle> make() { return base::adoptRef(new AlwaysNotesStyle); }
    bool cardAlwaysShowsNotes() override { return true; }
};

// A linking delegate of a card with linked cards to list.
class LinkedCards final : public KRPersonTableViewLinkingDelegate {
public:
    static Ref<LinkedCards> make(int64_t rows, bool allowsLinking) {
        return base::adoptRef(new LinkedCards(rows, allowsLinking));
    }
    int64_t numberOfLinkedCardRows() override { return rows; }
    bool shouldIncludeLinkingUISectionWhenEditing(bool editing) override {
        return rows > 0 || (editing && allowsLinking);
    }
    bool shouldAllowLinkingAnotherContact() override { return allowsLinking; }

private:
    LinkedCards(int64_t rows, bool allowsLinking)
        : KRPersonTableViewLinkingDelegate(nullptr), rows(rows), allowsLinking(allowsLinking) {}
    int64_t rows;
    bool allowsLinking;
};

std::string nameOf(KRPropertyID property) {
    static const std::map<KRPropertyID, std::string> names = {
        {kKRPersonPhoneProperty, "phone"},     {kKRPersonEmailProperty, "email"},
        {kKRPersonURLProperty, "url"},         {kKRPersonAddressProperty, "address"},
        {kKRPersonNoteProperty, "note"},       {kKRPersonSoundProperty, "sound"},
        {kKRPersonBirthdayProperty, "birthday"}, {kKRPersonRelatedNamesProperty, "related"}};
    auto found = names.find(property);
    return found == names.end() ? std::to_string(property) : found->second;
}

class KRPersonTableViewDataSourceTest : public testing_support::DatabaseHandleTest {
public:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        setDevice(true, false);
    }
    void TearDown() override {
        source = nullptr;
        people.clear();
        hosts.clear();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    static void setDevice(bool telephony, bool vibrator) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, telephony);
        capabilities.set(svc::capability::kCellularTelephony, telephony);
        capabilities.set(svc::capability::kVibrator, vibrator);
    }

    static Value strings(KRPropertyType type, const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(type);
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // A saved person: a first name, and that many phone numbers, e-mail
    // addresses and web addresses; a note when given.
    Ref<KRUIPerson> person(int phones, int emails, int urls = 0, std::optional<std::string> note = std::nullopt) {
        std::map<KRPropertyID, Value> values{{kKRPersonFirstNameProperty, Value("Ada")}};
        auto list = [&](KRPropertyID property, int count, const std::string& pattern) {
            std::vector<std::string> texts;
            for (int i = 0; i < count; ++i) texts.push_back(pattern + std::to_string(i));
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
        people = std::move(shown);
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(std::move(style));
        source->setPeople(people);
        source->setDisplayedProperties_andRefreshUI(std::move(properties), false);
        source->resetPropertyGroupStores();
        return *source;
    }

    // An action of a host kept by the test, under its own selector name.
    Ref<KRPersonTableAction> addAction(const std::string& name, KRPropertyID property, int32_t grouping,
                                       int32_t ordering, std::optional<KRPropertyList> properties = std::nullopt) {
        if (hosts.empty()) hosts.push_back(base::makeRef<Host>());
        auto made = source->actionsDelegate()->actionDataSource()
                        ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                            name, std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, hosts.front().ptr(),
                            KRPersonTableActionSelector::make<Host>(name, &Host::share), property, grouping, ordering);
        EXPECT_TRUE(made) << name;
        made->setProperties(std::move(properties));
        return *made;
    }

    struct Sections {
        int64_t first, last, addField, linking, primary, top, bottom, card, cardCount, total;
    };
    Sections sections(bool editing) {
        Sections s{};
        source->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
            &s.first, &s.last, &s.addField, &s.linking, &s.primary, &s.top, &s.bottom, &s.card, &s.cardCount,
            &s.total, editing);
        return s;
    }
    // Each section as "what:rows": a group by its property, "actions" for an
    // action section of the group before it, and the named sections.
    std::vector<std::string> describe(bool editing) {
        Sections s = sections(editing);
        std::vector<std::string> shown;
        for (int64_t section = 0; section < s.total; ++section) {
            RefPtr<KRPropertyGroup> group;
            std::optional<KRPersonTableViewDataSource::ActionList> actions;
            source->propertyGroup_orActions_forSection_whenEditing(&group, &actions, section, editing);
            std::string what = section == s.top       ? "top"
                               : section == s.primary ? "primary"
                               : section == s.bottom  ? "bottom"
                               : section == s.linking ? "linked"
                               : section == s.addField ? "add field"
                               : section >= s.card && section < s.card + s.cardCount ? "card"
                               : group                                          ? nameOf(group->property())
                               : actions                                        ? "actions"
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
            int64_t index =
                source->rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(nullptr, &actions, row, section,
                                                                                       editing);
            if (actions) titles.push_back((*actions)[size_t(index)]->title());
        }
        return titles;
    }

    People people;
    RefPtr<KRPersonTableViewDataSource> source;
    std::vector<Ref<Host>> hosts;
};

const KRPropertyList kPhoneEmailURLNote = {kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonURLProperty,
                                           kKRPersonNoteProperty};

// ---- Layouts

struct LayoutCase {
    const char* name;
    std::function<void(KRPersonTableViewDataSourceTest&)> setUp;
    bool editing;
    std::vector<std::string> expected;
};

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
    card.setAllowsActions(true);
    card.setPrimaryProperty_countryCode(kKRPersonURLProperty, std::nullopt);
    card.setLinkingDelegate(LinkedCards::make(2, false));
    t.addAction("top shown", -1, kKRPersonTableActionGroupingTop, 0);
    t.addAction("top hidden", -1, kKRPersonTableActionGroupingTop, 1, KRPropertyList{kKRPersonBirthdayProperty});
    t.addAction("top phone", kKRPersonPhoneProperty, kKRPersonTableActionGroupingTop, 2);
    t.addAction("email inline", kKRPersonEmailProperty, kKRPersonTableActionGroupingInline, 0);
    t.addAction("email own section", kKRPersonEmailProperty, 5, 0);
    t.addAction("card hidden", -1, 6, 0, KRPropertyList{kKRPersonBirthdayProperty});
    t.addAction("card shown", -1, 7, 0);
    t.addAction("bottom", -1, kKRPersonTableActionGroupingBottom, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KRPersonTableViewDataSourceLayoutTest,
    testing::Values(
        LayoutCase{"names_only_display",
                   [](KRPersonTableViewDataSourceTest& t) {
                       auto& card = t.card({t.person(0, 0)}, kPhoneEmailURLNote);
                       card.setAllowsSounds(false);
                   },
                   false,
                   {}},
        LayoutCase{"names_only_edit_shows_required_groups_with_add_rows",
                   [](KRPersonTableViewDataSourceTest& t) {
                       auto& card = t.card({t.person(0, 0)}, KRPersonAdditions::copyDefaultDisplayedProperties());
                       card.setAllowsSounds(false);
                   },
                   true,
                   {"phone:1", "email:1", "url:1", "address:1", "add field:1"}},
        LayoutCase{"display_with_every_kind_of_section",
                   [](KRPersonTableViewDataSourceTest& t) {
                       fullDisplayCard(t, t.card({t.person(2, 1, 1)}, kPhoneEmailURLNote));
                   },
                   false,
                   {"top:2", "primary:1", "phone:2", "email:2", "actions:1", "card:1", "bottom:1", "linked:2"}},
        LayoutCase{"edit_drops_action_sections_and_adds_the_add_field_row",
                   [](KRPersonTableViewDataSourceTest& t) {
                       fullDisplayCard(t, t.card({t.person(2, 1, 1)}, kPhoneEmailURLNote));
                       t.source->setLinkingDelegate(LinkedCards::make(2, true));
                   },
                   true,
                   {"phone:3", "email:2", "add field:1", "linked:3"}},
        LayoutCase{"card_actions_without_bottom_still_show_linked_cards",
                   [](KRPersonTableViewDataSourceTest& t) {
                       t.card({t.person(1, 0)}, kPhoneEmailURLNote).setLinkingDelegate(LinkedCards::make(1, false));
                       t.addAction("card a", -1, 9, 0);
                       t.addAction("card b", -1, 8, 0);
                   },
                   false,
                   {"phone:1", "card:1", "card:1", "linked:1"}},
        LayoutCase{"hidden_phone_actions_count_no_rows",
                   [](KRPersonTableViewDataSourceTest& t) {
                       KRPersonTableViewDataSourceTest::setDevice(false, false);
                       t.card({t.person(2, 1)}, kPhoneEmailURLNote);
                       t.addAction("phone inline", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 0);
                       t.addAction("phone or email", kKRPersonPhoneProperty, kKRPersonTableActionGroupingInline, 1,
                                   KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty});
                       t.addAction("phone section", kKRPersonPhoneProperty, 4, 0);
                   },
                   false,
                   // Phone actions cannot show on a device that cannot call: no action section either.
                   {"phone:3", "email:1"}},
        LayoutCase{"always_shown_note_keeps_an_empty_row_but_no_action_sections",
                   [](KRPersonTableViewDataSourceTest& t) {
                       t.card({t.person(0, 1)}, KRPropertyList{kKRPersonNoteProperty, kKRPersonEmailProperty},
                              AlwaysNotesStyle::make());
                       t.addAction("note section", kKRPersonNoteProperty, 4, 0);
                   },
                   false,
                   {"note:1", "email:1"}},
        LayoutCase{"name_and_primary_properties_get_no_sections",
                   [](KRPersonTableViewDataSourceTest& t) {
                       t.card({t.person(1, 1, 1)},
                              KRPropertyList{kKRPersonFirstNameProperty, kKRPersonPhoneProperty, kKRPersonURLProperty})
                           .setPrimaryProperty_countryCode(kKRPersonURLProperty, std::nullopt);
                   },
                   false,
                   {"phone:1"}},
        LayoutCase{"no_displayed_properties_no_group_sections",
                   [](KRPersonTableViewDataSourceTest& t) { t.card({t.person(1, 1, 1)}, std::nullopt); }, false, {}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
