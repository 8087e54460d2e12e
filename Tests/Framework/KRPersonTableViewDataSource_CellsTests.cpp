// The legacy card's rows through the headless toolkit: the cell and tag of
// every kind of row (and tag mode, which builds nothing), badges, the row
// being edited keeping its view, section headers and add rows, taps reaching
// the card's delegate, and the copy menu.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRChameleonCell.h"
#include "KRConferenceCell.h"
#include "KRCustomContentCell.h"
#include "KRFavoritesList.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPersonTableTinyActionCell.h"
#include "KRPropertyPickerViewController.h"
#include "KRStyleProvider.h"
#include "PersonCellFixtures.h"
#include "RecordingDataSourceDelegate.h"
#include "TableActionFixtures.h"

#include "Base/Bundle.h"
#include "Base/ClassRegistry.h"
#include "Drawing/BitmapContext.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/VideoCallService.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"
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

// Badges told apart by tag, and section headers told apart by height.
class BadgeStyle final : public KRStyleProvider {
public:
    static Ref<BadgeStyle> make() { return base::adoptRef(new BadgeStyle); }
    // Tags start at 1 because badgeOf, in the badge test, answers 0 for a cell without an
    // accessory view. A badge tagged 0 would read as no badge.
    static constexpr int64_t kVIP = 1, kVideo = 2, kFavorite = 3;
    KRViewRef accessoryViewForMailVIPBadge() override { return badge(kVIP); }
    KRViewRef accessoryViewForVideoBadge() override { return badge(kVideo); }
    KRViewRef accessoryViewForFavoritesBadge() override { return badge(kFavorite); }
    // These four heights differ from one another, so a height read back through the data source
    // tells which method supplied it. A height also needs its section to want a header: the header
    // test expects 0 for the first card actions under this style, although this class answers 11
    // for them.
    float cardSectionHeaderHeightForBottomActions() override { return 7; }
    float cardSectionHeaderHeightForFirstCardActions() override { return 11; }
    float cardSectionHeaderHeightForFollowingCardActions() override { return 13; }
    float cardNotesHeaderViewHeight() override { return 17; }
    KRImageRef cardActionConferenceIcon() override {
        // Drawn at scale 1, the 16 by 12 bitmap gives an image 16 points wide. The conference cell
        // test looks for that width to tell that the icon in the cell came from here.
        Ref<gfx::BitmapContext> icon = *gfx::BitmapContext::create(gfx::Size{16, 12}, 1);
        icon->fillRect(tk::makeRect(0, 0, 16, 12));
        return tk::Image::imageWithCGImage_scale_orientation(icon->makeImage(), 1, tk::ImageOrientationUp);
    }
    bool cardTableView_wantsHeaderForProperty_inSection_whenEditing(tk::TableView*, KRPropertyID property, KRInt,
                                                                    bool) override {
        // Wanting a header for the note alone gives the header test both outcomes on one card: the
        // note group gets the height 17, the phone group gets 0.
        return property == kKRPersonNoteProperty;
    }

private:
    static KRViewRef badge(int64_t tag) {
        // Each call makes a new view, so two rows with the same badge, as in the favourites case,
        // get a view each, and the tag is what identifies the kind.
        Ref<tk::View> view = tk::View::initWithFrame(tk::makeRect(0, 0, 20, 20));
        view->setTag(tag);
        return view;
    }
};

// Counts the questions only building a cell asks.
class CountingStyle final : public KRStyleProvider {
public:
    static Ref<CountingStyle> make() { return base::adoptRef(new CountingStyle); }
    // Each override raises this count and then returns the base class's answer through the comma
    // operator, so the card looks as it would with the default style. The count covers the table's
    // own cell building too, so a test must set it to 0 just before the calls it wants to measure.
    int asked = 0;
    KRInt cardCellSelectionStyle() override { return ++asked, KRStyleProvider::cardCellSelectionStyle(); }
    KRInt cardCellAccessoryType() override { return ++asked, KRStyleProvider::cardCellAccessoryType(); }
    KRFontRef personLabelFont() override { return ++asked, KRStyleProvider::personLabelFont(); }
    KRFontRef personActionFont() override { return ++asked, KRStyleProvider::personActionFont(); }
    KRFontRef cardLabelTextFont() override { return ++asked, KRStyleProvider::cardLabelTextFont(); }
};

// Answers for one linked card, and allows linking another contact. The linking section therefore
// has the card at row 0 and, while editing, the row for linking another contact at row 1; the row
// cases and tap tests rely on both positions.
class LinkedCards final : public KRPersonTableViewLinkingDelegate {
public:
    static Ref<LinkedCards> make() { return base::adoptRef(new LinkedCards); }
    int64_t numberOfLinkedCardRows() override { return 1; }
    // The mode is ignored, so the linking section is there in display mode as well as while
    // editing.
    bool shouldIncludeLinkingUISectionWhenEditing(bool) override { return true; }
    bool shouldAllowLinkingAnotherContact() override { return true; }
    std::optional<std::string> sourceNameForCardAtRow(int64_t) override { return std::string("Work"); }
    std::optional<std::string> personNameForCardAtRow(int64_t) override { return std::string("Ada Byron"); }

private:
    LinkedCards() : KRPersonTableViewLinkingDelegate(nullptr) {}
};

// Holds one card and everything around it. A test first fills people, then calls showCard, which
// builds the source and the table from them, and then asks for rows through rowOf, sections and
// cellAt. Device capabilities, call history, favourites and the linked SDK version are set before
// or during showCard, so that the first cells are already built with them.
class KRPersonTableViewDataSourceCellsTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
public:
    void SetUp() override {
        WindowTest::SetUp();
        // The default device can call and text, and the video call service is available. A test
        // for a lesser device changes both before it shows its card.
        setDevice(true);
        svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 1);
    }
    void TearDown() override {
        // The capabilities manager, the video call history and the linked SDK version live outside
        // the fixture. They are put back here so that a setting made by one test does not reach
        // the next.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        WindowTest::TearDown();
        svc::VideoCall::standIn().clearHistory();
        base::setLinkedSDKVersion(base::kCurrentSDKVersionCode);
    }
    void releaseTestObjects() override {
        // The table is detached while both it and the source are still alive; the source is then
        // dropped before the delegate and the action hosts, which were handed to it as plain
        // pointers. The null check and the clearing of containers let this run a second time,
        // which matters because the custom cell test also calls it by hand.
        if (source) source->setTableView(nullptr);
        table = nullptr;
        root = nullptr;
        source = nullptr;
        delegate = nullptr;
        people.clear();
        hosts.clear();
    }
    static void setDevice(bool telephony) {
        auto& capabilities = svc::Capabilities::standIn();
        // One flag drives calling, cellular calling and texting together, so a device here can do
        // all three or none. The vibrator stays off in both cases.
        capabilities.set(svc::capability::kAnyTelephony, telephony);
        capabilities.set(svc::capability::kCellularTelephony, telephony);
        capabilities.set(svc::capability::kSMS, telephony);
        capabilities.set(svc::capability::kVibrator, false);
    }
    static Value strings(const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        // All entries share the home label, so rows differ by text and identifier only. The
        // identifiers are not collected here; tests that need one read it back from the saved
        // record by index.
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    Ref<KRUIPerson> person(std::map<KRPropertyID, Value> values) {
        // emplace adds the first name only when the caller gave none, so a name in the map wins.
        // The map is taken by value, which leaves the caller's copy unchanged.
        values.emplace(kKRPersonFirstNameProperty, Value("Ada"));
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), nullptr, values));
    }

    // A linked contact: two phone numbers and a note, linked to a person with an e-mail address.
    void linkedContact() {
        // The row numbers used throughout come from this contact: phone values at rows 0 and 1
        // with the add row at 2 while editing, and one e-mail value at row 0 with its add row at
        // 1. people[0] owns the phones and the note, people[1] the e-mail address.
        Ref<KRUIPerson> first = person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100", "+1 415 555 0101"})},
                                        {kKRPersonNoteProperty, Value("Met at the fair")}});
        Ref<KRUIPerson> second = person({{kKRPersonEmailProperty, strings({"ada@example.org"})}});
        // A failed ASSERT leaves only this helper, not the test that called it. people is filled
        // after the check, so it stays as it was if linking fails.
        ASSERT_TRUE(first->linkToPerson(*second));
        people = {first, second};
    }
    // The card of the people in a tall table of a shown window.
    void showCard(Ref<KRStyleProviderProtocol> style = KRStyleProvider::defaultStyleProvider(),
                  std::function<void(Source&)> configure = nullptr) {
        // The source is set up completely before it meets the table. Assigning the member first
        // matters too, because addAction and the configure callbacks reach the card through it.
        source = Source::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(std::move(style));
        source->setPeople(people);
        source->setDisplayedProperties_andRefreshUI(
            KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonNoteProperty}, false);
        source->setAllowsSounds(false);
        source->setAllowsEditing(true);
        source->setLinkingDelegate(LinkedCards::make());
        // The fixture keeps the delegate itself, since the source is given a plain pointer and the
        // tests read from it what was reported. Its answers are keyed by method name; tests add
        // more of them the same way.
        delegate = RecordingDataSourceDelegate::make();
        delegate->answers["personTableViewDataSource_shouldShowAction"] = true;
        source->setDelegate(delegate.get());
        source->resetPropertyGroupStores();
        // Runs after the property groups are built and before a table is attached. A callback can
        // therefore read the groups, as the badge test does to get the shown phone number, and
        // what it sets is in place when the first cell is made.
        if (configure) configure(*source);
        root = tk::ViewController::create();
        driver->show(root.get());
        // The height of 4000 leaves room for the whole card, since a table view hands out cells
        // only for rows in view and cellAt would otherwise find nothing for the lower rows.
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 4000), tk::TableViewStyleGrouped);
        root->view()->addSubview(table.get());
        source->setTableView(table);
        // Besides choosing display mode, this performs the first reload and layout, so cells exist
        // when showCard returns.
        setEditing(false);
    }
    void setEditing(bool editing) {
        // The source and the table each hold an editing flag, and both must change before the
        // reload, which asks the source for the sections and rows of the new mode. The layout at
        // the end builds the cells at once instead of leaving them to a later pass. Paths and
        // cells fetched before this call belong to the old mode and must be fetched again.
        source->setEditing(editing);
        table->setEditing_animated(editing, false);
        table->reloadData();
        table->layoutIfNeeded();
    }
    Ref<KRPersonTableAction> addAction(const std::string& name, int32_t grouping) {
        // The first action creates the host and later ones share it, so hosts.front() records the
        // calls of all actions. The name serves as both title and selector name. The grouping
        // decides the section: top and bottom have their own constants, while other numbers, such
        // as 8 and 9 in the header test, give card action sections.
        if (hosts.empty()) hosts.push_back(base::makeRef<Host>());
        return *source->actionsDelegate()
                    ->actionDataSource()
                    ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                        name, std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, hosts.front().ptr(),
                        KRPersonTableActionSelector::make<Host>(name, &Host::share), -1, grouping, 0);
    }
    struct Sections {
        // Section indexes for the mode the card was in when they were read. A section that the
        // card lacks is reported as kKRPersonTableNotFound, as the primary property test checks.
        // The values are a snapshot, so they must be read again after setEditing.
        int64_t first, last, addField, linking, primary, top, bottom, card, cardCount, total;
    };
    Sections sections() {
        // The ten out parameters that follow have the same type, so a swapped pair would compile
        // and silently give wrong sections. Their order must stay that of the names within the
        // method's own name.
        Sections s{};
        source
            ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
                &s.first, &s.last, &s.addField, &s.linking, &s.primary, &s.top, &s.bottom, &s.card, &s.cardCount,
                &s.total, source->isEditing());
        return s;
    }
    // The position of a group's row in the current mode.
    tk::IndexPath rowOf(KRPropertyID property, int64_t row) {
        // The section is looked up in the group list of the current mode, because display and
        // editing can show different groups. Only the group with context 0 is looked for, and the
        // row is passed through unchecked, which lets tests name the add row just past the last
        // value.
        const auto& groups = *source->propertyGroupsForEditing(source->isEditing());
        return {source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(property, 0, groups,
                                                                                                    source->isEditing()),
                row};
    }
    KRPropertyGroup* group(KRPropertyID property) { return source->propertyGroupForProperty_context(property, 0); }
    tk::TableViewCell* cellAt(tk::IndexPath path) { return table->cellForRowAtIndexPath(path); }

    // The order matters: linkedContact puts the owner of the phones first and the owner of the
    // e-mail address second, and tests index into it on that basis.
    std::vector<Ref<KRUIPerson>> people;
    std::vector<Ref<Host>> hosts;
    RefPtr<Source> source;
    RefPtr<RecordingDataSourceDelegate> delegate;
    RefPtr<tk::ViewController> root;
    RefPtr<tk::TableView> table;
};

std::string kindOf(tk::TableViewCell* cell) {
    // The first matching class wins, and dynamic_cast also accepts subclasses, so a class derived
    // from another one listed here has to be tested before it. A missing cell gives a word of its
    // own, which keeps the failure message readable, and a cell of a class not listed counts as
    // plain.
    if (!cell) return "none";
    if (dynamic_cast<KRMultiCell*>(cell)) return "multi";
    if (dynamic_cast<KRPersonTableTinyActionCell*>(cell)) return "tiny";
    if (dynamic_cast<KRConferenceCell*>(cell)) return "conference";
    if (dynamic_cast<KRCustomContentCell*>(cell)) return "custom content";
    if (dynamic_cast<KRChameleonCell*>(cell)) return "chameleon";
    return "plain";
}

// ---- Cells

struct RowCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    bool editing;
    // The row, found on the card.
    std::function<tk::IndexPath(KRPersonTableViewDataSourceCellsTest&)> row;
    std::string kind;
    std::string identifier;  // empty: the value row's own family
    // Action rows have 0 here; values, add rows, the linking rows and the add field row have a
    // constant of the source.
    int64_t tag;
    // When empty, the text label is not compared, as for value rows, which show their text in a
    // content view.
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failures; without it
// the case would appear as raw bytes.
void PrintTo(const RowCase& row, std::ostream* os) { *os << row.name; }

class KRPersonTableViewDataSourceRowTest : public KRPersonTableViewDataSourceCellsTest,
                                           public testing::WithParamInterface<RowCase> {
public:
    // Every kind of row: a top action, a drawn action, a card action, the bottom row besides the groups.
    void cardWithActions() {
        linkedContact();
        showCard(BadgeStyle::make(), [this](Source& card) {
            card.setAllowsActions(true);
            addAction("Share Contact", kKRPersonTableActionGroupingTop);
            // Grouping 9 is neither top nor bottom, so this action lands in the first card actions
            // section. Its own content view is what makes the row a custom content cell instead of
            // a plain one.
            addAction("drawn", 9)->setActionContentView(tk::View::initWithFrame(tk::makeRect(0, 0, 10, 10)));
            addAction("Send Message", kKRPersonTableActionGroupingBottom);
        });
    }
};

// Each case takes the same row twice: first as the cell that the table built, then as a bare tag
// with no place given for a cell. Both answers must equal the expected tag, so the two ways of
// classifying a row cannot drift apart unnoticed.
TEST_P(KRPersonTableViewDataSourceRowTest, builds_the_cell_of_its_kind_and_answers_the_same_tag_without_building) {
    const RowCase& c = GetParam();
    cardWithActions();
    setEditing(c.editing);
    // The path is worked out only now, after the mode was set, because section numbers and the
    // rows of a section depend on it.
    const tk::IndexPath path = c.row(*this);
    tk::TableViewCell* cell = cellAt(path);
    ASSERT_TRUE(cell) << path.section << "," << path.row;
    EXPECT_EQ(kindOf(cell), c.kind);
    if (!c.identifier.empty()) {
        EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
    }
    EXPECT_EQ(cell->tag(), c.tag);
    if (!c.text.empty()) {
        EXPECT_EQ(cell->textLabel()->text(), c.text);
    }

    // Starting from -1 shows whether the call wrote the tag at all. Starting from 0, an untouched
    // variable would pass for the action rows, whose tag is 0.
    int64_t tag = -1;
    source->tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table.get(), nullptr, &tag, path, true);
    EXPECT_EQ(tag, c.tag);
}

// The paths are functions because no card exists when the cases are listed. For example,
// add_row_while_editing asks for phone row 2: the contact has numbers at rows 0 and 1, and editing
// adds one row after them. In the same way, link_another_contact is row 1 because the only linked
// card takes row 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, KRPersonTableViewDataSourceRowTest,
    testing::Values(RowCase{"value_row", false, [](auto& t) { return t.rowOf(kKRPersonPhoneProperty, 1); }, "multi", "",
                            Source::kValueRowTag, ""},
                    RowCase{"linked_person_value", false, [](auto& t) { return t.rowOf(kKRPersonEmailProperty, 0); },
                            "multi", "", Source::kValueRowTag, ""},
                    RowCase{"add_row_while_editing", true, [](auto& t) { return t.rowOf(kKRPersonPhoneProperty, 2); },
                            "multi", "", Source::kAddRowTag, ""},
                    RowCase{"top_action", false,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().top, 0};
                            },
                            "plain", "KRPersonTableActionCellReuseIdentifier", 0, "Share Contact"},
                    RowCase{"action_with_its_own_view", false,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().card, 0};
                            },
                            "custom content", "KRPersonTableViewCustomContentCell", 0, ""},
                    RowCase{"bottom_row", false,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().bottom, 0};
                            },
                            "tiny", "KRPersonTableViewTinyActionCell", 0, ""},
                    RowCase{"linked_card", false,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().linking, 0};
                            },
                            "chameleon", "KRPersonTableViewLinkedCardCell", Source::kLinkedCardRowTag, "Work"},
                    RowCase{"link_another_contact", true,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().linking, 1};
                            },
                            "chameleon", "KRPersonTableViewAddValueCell", Source::kLinkAnotherContactRowTag,
                            "link contacts…"},
                    RowCase{"add_field", true,
                            [](auto& t) {
                                return tk::IndexPath{t.sections().addField, 0};
                            },
                            "chameleon", "KRPersonTableViewAddFieldCell", Source::kAddFieldRowTag, "add field"}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST_F(KRPersonTableViewDataSourceCellsTest, tag_mode_builds_no_cell_and_logs_nothing_for_any_row) {
    linkedContact();
    Ref<CountingStyle> style = CountingStyle::make();
    // The test keeps its own reference to the style in order to read the count later. The actions
    // are added after the card is shown, and the reload in setEditing brings their rows into the
    // table.
    showCard(style);
    source->setAllowsActions(true);
    addAction("Share Contact", kKRPersonTableActionGroupingTop);
    addAction("Send Message", kKRPersonTableActionGroupingBottom);
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "display");
        setEditing(editing);
        std::map<std::pair<int64_t, int64_t>, int64_t> tags;
        // The map filled below holds only integers, so collecting the tags does not change this
        // count. The count finds objects still alive after the loop; the style's counter adds the
        // questions asked on the way, which would also betray a cell that was built and dropped
        // again.
        const int64_t objects = base::Object::liveObjectCount();
        // setEditing has just built cells and raised the count, so it starts afresh here.
        style->asked = 0;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                int64_t tag = -1;
                source->tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table.get(), nullptr, &tag, {section, row},
                                                                             false);
                tags[{section, row}] = tag;
            }
        EXPECT_EQ(base::Object::liveObjectCount(), objects);
        EXPECT_EQ(style->asked, 0);
        EXPECT_TRUE(logs().lines().empty());
        // The tags agree with those of the cells built for the same rows.
        for (const auto& [row, tag] : tags) {
            RefPtr<tk::TableViewCell> built;
            // Now a cell is asked for and no tag. With dequeuing off, the cell is not taken from
            // the table's reuse pool, so its tag was set by this very call and not left over from
            // an earlier row.
            source->tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table.get(), &built, nullptr,
                                                                         {row.first, row.second}, false);
            ASSERT_TRUE(built);
            EXPECT_EQ(built->tag(), tag) << row.first << "," << row.second;
        }
    }
}

TEST_F(KRPersonTableViewDataSourceCellsTest, a_row_of_no_kind_gets_a_plain_cell_and_a_warning) {
    linkedContact();
    showCard();
    RefPtr<tk::TableViewCell> cell;
    int64_t tag = -1;
    // Section 99 lies beyond the card. The source is asked directly, since the table would not
    // request a row it does not have. The fallback must still hand back a cell, because a table
    // cannot go on without one.
    source->tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table.get(), &cell, &tag, {99, 0}, true);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "KRPersonTableViewPlainCell");
    const auto& lines = logs().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].message, "We are not building the right kind of cell");
}

TEST_F(KRPersonTableViewDataSourceCellsTest, primary_property_rows_take_conference_cells_for_video_calls) {
    linkedContact();
    // The address enters the history before the card is shown, so the conference cell already
    // finds it when it is first built.
    svc::VideoCall::standIn().addToHistory("ada@example.org");
    showCard(BadgeStyle::make(), [](Source& card) {
        card.setAllowsActions(true);
        card.setPrimaryProperty_countryCode(kKRPersonEmailProperty, std::nullopt);
    });
    const int64_t primary = sections().primary;
    ASSERT_NE(primary, kKRPersonTableNotFound);
    // Row n of this section stands for action n of the controller, so the title and the kind of
    // cell expected for a row are both read from the controller at the row's own index.
    KRActionsController* controller = source->actionsController();
    // Without this flag the test would also pass if the section had no rows or offered no video
    // call, because the checks on the conference cell would be skipped.
    bool sawConference = false;
    for (int64_t row = 0; row < table->numberOfRowsInSection(primary); ++row) {
        tk::TableViewCell* cell = cellAt({primary, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->tag(), Source::kPrimaryPropertyActionRowTag);
        EXPECT_EQ(cell->textLabel()->text(), controller->titleAtIndex_forProperty(size_t(row), kKRPersonEmailProperty));
        const bool video =
            controller->actionAtIndex_forProperty(size_t(row), kKRPersonEmailProperty) == KRActionVideoCall;
        EXPECT_EQ(cell->reuseIdentifier(), video ? "KRPersonTableViewConferenceCell" : "KRPrimaryPropertyActionsCell");
        if (video) {
            sawConference = true;
            EXPECT_EQ(kindOf(cell), "conference");
            // The address was called by video before: the cell shows the icon.
            ASSERT_TRUE(cell->imageView()->image());
            EXPECT_FLOAT_EQ(cell->imageView()->bounds().size.width, 16);
        }
    }
    EXPECT_TRUE(sawConference);
}

// A host's own value cell.
class HostCardCell final : public tk::TableViewCell {
public:
    // Needs no arguments because the factory registered for the class creates it without knowing
    // the row. The source has to set the tag and the paired row afterwards.
    HostCardCell() : tk::TableViewCell(tk::TableViewCellStyleValue2, "") {}
};
class HostCellStyle final : public KRStyleProvider {
public:
    // The class is passed by name, so this text must match the one under which the test registers
    // the factory.
    KRClassName customCardCellClass() override { return "HostCardCell"; }
};

TEST_F(KRPersonTableViewDataSourceCellsTest, a_custom_cell_class_shows_values_with_the_row_paired_beside_it) {
    // Registration comes before showCard, which builds the first cells at once and needs the
    // factory by then.
    base::ClassRegistry::registerClass("HostCardCell",
                                       [] { return RefPtr<base::Object>(base::adoptRef(new HostCardCell)); });
    linkedContact();
    showCard(base::adoptRef(new HostCellStyle));
    const tk::IndexPath path = rowOf(kKRPersonPhoneProperty, 1);
    // The cast fails if the source fell back on a cell of its own, so this also proves that the
    // registered factory was used.
    auto* cell = dynamic_cast<HostCardCell*>(cellAt(path));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->tag(), Source::kValueRowTag);
    KRMultiCellContentView* row = source->_multiCellContentViewForCustomPropertyCell(cell);
    // With a custom class the source keeps a content view for each cell without placing it in the
    // cell: the view knows its cell but is not among the cell's subviews. It carries the row's
    // binding, here index 1 and editable, matching the path asked for.
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->usesCustomPropertyCell());
    EXPECT_FALSE(row->isDescendantOfView(cell));
    EXPECT_EQ(row->cell(), cell);
    EXPECT_EQ(row->propertyGroupInfo(), Source::rowInfoForIndex_editableFlag(1, true));
    // Reused for another row, the cell keeps its row, bound again.
    table->reloadRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationNone);
    table->layoutIfNeeded();
    EXPECT_EQ(source->_multiCellContentViewForCustomPropertyCell(cellAt(path)), row);
    // The source and the table are released first, so that the cells they hold are gone before the
    // name and its factory are taken out of the registry.
    releaseTestObjects();
    base::ClassRegistry::unregisterClass("HostCardCell");
}

// ---- Badges

struct BadgeCase {
    const char* name;
    // Turns on the VIP badge for e-mail rows. With it on, the phone row is expected to show no
    // badge, even when the number is a favourite and was called by video.
    bool vip;
    // When video calls are offered on the card, a number called by video before gets no video
    // badge; its favourite badge, if it has one, shows instead.
    bool allowsConferencing;
    // Applies to the first number only, like the favourite flag after it. The second number serves
    // as the row that must stay without a badge.
    bool phoneCalledByVideo;
    bool phoneIsFavorite;
    bool emailIsFavorite;
    int64_t phoneBadge;  // 0: none
    int64_t emailBadge;
};
void PrintTo(const BadgeCase& badge, std::ostream* os) { *os << badge.name; }

class KRPersonTableViewDataSourceBadgeTest : public KRPersonTableViewDataSourceCellsTest,
                                             public testing::WithParamInterface<BadgeCase> {};

TEST_P(KRPersonTableViewDataSourceBadgeTest, badges_values_in_order_vip_video_favourite) {
    const BadgeCase& c = GetParam();
    linkedContact();
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    ASSERT_TRUE(favorites);
    // A favourite is stored by person, property and value identifier, so marking index 0 leaves
    // the second phone number alone. This is done on the same kinroll that the source uses, and
    // before the card is shown.
    auto favorite = [&](KRUIPerson& who, KRPropertyID property) {
        KRRecordRef record = who.record();
        auto values = KRRecordCopyValue(record, property);
        EXPECT_TRUE(favorites->addEntryForPerson_property_withIdentifier(
            record, property, KRMultiValueGetIdentifierAtIndex(values.asObjectOf<KRMultiValue>().get(), 0)));
    };
    if (c.phoneIsFavorite) favorite(*people[0], kKRPersonPhoneProperty);
    if (c.emailIsFavorite) favorite(*people[1], kKRPersonEmailProperty);
    showCard(BadgeStyle::make(), [&](Source& card) {
        // The call history knows the number as the card shows it.
        if (c.phoneCalledByVideo)
            svc::VideoCall::standIn().addToHistory(
                *card.propertyGroupForProperty_context(kKRPersonPhoneProperty, 0)->stringValueAtIndex(0));
        card.setBadgeEmailPropertiesForMailVIP(c.vip);
        // No reload is asked for, since the table is attached only after this callback and is
        // loaded then.
        card.setAllowsConferencing_andReload(c.allowsConferencing, false);
    });
    auto badgeOf = [&](tk::IndexPath path) -> int64_t {
        // Either no cell or no accessory view gives 0, which is the value the cases use for no
        // badge.
        tk::TableViewCell* cell = cellAt(path);
        return cell && cell->accessoryView() ? cell->accessoryView()->tag() : 0;
    };
    EXPECT_EQ(badgeOf(rowOf(kKRPersonPhoneProperty, 0)), c.phoneBadge);
    EXPECT_EQ(badgeOf(rowOf(kKRPersonEmailProperty, 0)), c.emailBadge);
    // The second number is neither called nor a favourite.
    EXPECT_EQ(badgeOf(rowOf(kKRPersonPhoneProperty, 1)), 0);
    // No badges while editing.
    setEditing(true);
    // The table shows a different accessory view while editing, so that one is checked here. The
    // cells are fetched again because the mode switch rebuilt them.
    for (KRPropertyID property : {kKRPersonPhoneProperty, kKRPersonEmailProperty}) {
        tk::TableViewCell* cell = cellAt(rowOf(property, 0));
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->editingAccessoryView());
    }
}

// The last two cases differ only in whether video calls are offered. The phone number is a
// favourite called by video in both: with video calls not offered the row shows kVideo, which thus
// ranks above the favourite; with them offered it shows kFavorite. In the VIP case the e-mail
// address is also a favourite and still shows kVIP.
INSTANTIATE_TEST_SUITE_P(Badges, KRPersonTableViewDataSourceBadgeTest,
                         testing::Values(BadgeCase{"none", false, true, false, false, false, 0, 0},
                                         BadgeCase{"favourites", false, true, false, true, true, BadgeStyle::kFavorite,
                                                   BadgeStyle::kFavorite},
                                         BadgeCase{"vip_wins_over_a_favourite_and_silences_other_rows", true, false, true,
                                                   true, true, 0, BadgeStyle::kVIP},
                                         BadgeCase{"video_where_video_calls_are_not_offered", false, false, true, true,
                                                   false, BadgeStyle::kVideo, 0},
                                         BadgeCase{"no_video_badge_where_video_calls_are_offered", false, true, true,
                                                   true, false, BadgeStyle::kFavorite, 0}),
                         [](const testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

// ---- The row being edited, and binding

TEST_F(KRPersonTableViewDataSourceCellsTest, the_row_being_edited_keeps_its_view_across_a_reload_of_its_row) {
    linkedContact();
    auto updates = person_cell_testing::RowRecorder::create();
    // The recorder is set before any row exists, so whatever the first binding of the rows
    // reported would show up in its list.
    showCard(KRStyleProvider::defaultStyleProvider(), [&](Source& card) { card.setMultiCellDelegate(updates.ptr()); });
    setEditing(true);
    const tk::IndexPath first = rowOf(kKRPersonPhoneProperty, 0);
    auto* cell = dynamic_cast<KRMultiCell*>(cellAt(first));
    ASSERT_TRUE(cell);
    // This reference keeps the view alive through the reload. The comparison of pointers
    // afterwards then cannot be fooled by a new view made at the same address.
    RefPtr<KRMultiCellContentView> edited = cell->multiCellContentView();
    // Configuring the rows told the update delegate nothing; it is set once they are bound.
    EXPECT_TRUE(updates->heard.empty());
    EXPECT_EQ(edited->updateDelegate(), updates.ptr());

    // Marking the view as last active is what makes it the row being edited. The source derives
    // the path from the view, so the next check also shows that it can find the row again.
    source->setLastActiveMultiCellContentView(edited);
    EXPECT_EQ(source->lastActiveMultiCellIndexPath(), first);
    table->reloadRowsAtIndexPaths_withRowAnimation({first}, tk::TableViewRowAnimationNone);
    table->layoutIfNeeded();
    auto* reloaded = dynamic_cast<KRMultiCell*>(cellAt(first));
    ASSERT_TRUE(reloaded);
    // The cell may be a new one after the reload, but the view must be the same object, with its
    // cell pointer and its row info matching the cell it now sits in. Otherwise text being typed
    // would be lost with the old view.
    EXPECT_EQ(reloaded->multiCellContentView(), edited.get());
    EXPECT_EQ(edited->cell(), reloaded);
    EXPECT_EQ(edited->propertyGroupInfo(), Source::rowInfoForIndex_editableFlag(0, true));

    // Another row built in the cell that held the view gets a view of its own.
    const tk::IndexPath second = rowOf(kKRPersonPhoneProperty, 1);
    table->reloadRowsAtIndexPaths_withRowAnimation({second}, tk::TableViewRowAnimationNone);
    table->layoutIfNeeded();
    auto* other = dynamic_cast<KRMultiCell*>(cellAt(second));
    ASSERT_TRUE(other);
    // The edited view belongs to row 0 even if the cell that held it is reused here, so row 1 must
    // not pick it up. Its own view is bound to index 1.
    EXPECT_NE(other->multiCellContentView(), edited.get());
    EXPECT_EQ(other->multiCellContentView()->propertyGroupInfo(), Source::rowInfoForIndex_editableFlag(1, true));
    // The reloads told the update delegate nothing but the edited row's focus
    // coming and going.
    for (const std::string& heard : updates->heard)
        EXPECT_TRUE(heard == "should begin" || heard == "did begin" || heard.rfind("end ", 0) == 0) << heard;
}

TEST_F(KRPersonTableViewDataSourceCellsTest, the_highlighted_value_is_emphasised_and_marked_important_when_asked) {
    linkedContact();
    auto phones = KRRecordCopyValue(people[0]->record(), kKRPersonPhoneProperty);
    // Highlighting goes by value identifier, not by row. This is the identifier of the second
    // number, so phone row 1 is the one expected to stand out.
    const KRMultiValueIdentifier second = KRMultiValueGetIdentifierAtIndex(phones.asObjectOf<KRMultiValue>().get(), 1);
    for (bool important : {false, true}) {
        SCOPED_TRACE(important ? "important" : "plain");
        showCard(KRStyleProvider::defaultStyleProvider(), [&](Source& card) {
            card.setHighlightedItemForProperty_withIdentifier_person_important(kKRPersonPhoneProperty, second,
                                                                               people[0]->record(), important);
        });
        std::vector<std::pair<bool, bool>> shown;
        for (int64_t row = 0; row < 2; ++row) {
            auto* cell = dynamic_cast<KRMultiCell*>(cellAt(rowOf(kKRPersonPhoneProperty, row)));
            ASSERT_TRUE(cell);
            shown.emplace_back(cell->multiCellContentView()->isEmphasized(), cell->multiCellContentView()->isImportant());
        }
        // Row 0 is neither emphasised nor important. Row 1 is emphasised in both rounds, while its
        // second flag follows the loop: false in the first round, true in the second.
        EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{false, false}, {true, important}}));
        // Rows of other properties are not emphasised.
        auto* email = dynamic_cast<KRMultiCell*>(cellAt(rowOf(kKRPersonEmailProperty, 0)));
        ASSERT_TRUE(email);
        EXPECT_FALSE(email->multiCellContentView()->isEmphasized());
        // showCard replaces the source and the table in the next round, so the old pair is
        // separated first.
        source->setTableView(nullptr);
    }
}

// ---- Add rows, heights and section headers

TEST_F(KRPersonTableViewDataSourceCellsTest, an_add_new_cell_replaces_the_editor_of_an_add_row_at_the_default_height) {
    linkedContact();
    showCard();
    // The choice is made for one property and takes effect with the reload that setEditing
    // performs, which is why it comes first.
    source->setUsesAddNewValueCell_forProperty(true, kKRPersonPhoneProperty);
    setEditing(true);
    // The two numbers take rows 0 and 1, so the add row is row 2.
    const tk::IndexPath add = rowOf(kKRPersonPhoneProperty, 2);
    tk::TableViewCell* cell = cellAt(add);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "KRPersonTableViewAddValueCell");
    EXPECT_EQ(cell->tag(), Source::kAddRowTag);
    EXPECT_EQ(cell->textLabel()->text(),
              KRCCopyLocalizedStringForPropertyWithFormatKey("ADD_NEW_ITEM", kKRPersonPhoneProperty));
    EXPECT_FLOAT_EQ(source->tableView_heightForRowAtIndexPath(table.get(), add),
                    source->styleProvider()->personViewRowHeightWhenEditing(true));
    // The e-mail group's add row is still an editor.
    EXPECT_EQ(kindOf(cellAt(rowOf(kKRPersonEmailProperty, 1))), "multi");
    // Tapping the add cell deselects it.
    table->tapRowAtIndexPath(add);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(delegate->selections.empty());
}

TEST_F(KRPersonTableViewDataSourceCellsTest, section_headers_follow_the_style_provider_in_display_mode_only) {
    linkedContact();
    showCard(BadgeStyle::make(), [this](Source& card) {
        card.setAllowsActions(true);
        addAction("first card action", 8);
        addAction("second card action", 9);
        addAction("bottom", kKRPersonTableActionGroupingBottom);
    });
    // Groupings 8 and 9 give two sections of one action each, the second directly after the first.
    // The later checks rely on this when they use s.card + 1.
    const Sections s = sections();
    ASSERT_EQ(s.cardCount, 2);
    struct Case {
        const char* what;
        int64_t section;
        bool wanted;
        float height;
    };
    const Case cases[] = {
        {"phone group", rowOf(kKRPersonPhoneProperty, 0).section, false, 0},
        {"note group", rowOf(kKRPersonNoteProperty, 0).section, true, 17},
        {"first card actions", s.card, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(source->tableView_wantsHeaderForSection(table.get(), c.section), c.wanted) << c.what;
        EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), c.section), c.height) << c.what;
    }
    // The linked cards' header is the linking header view, as tall as it fits.
    RefPtr<tk::View> linking = source->tableView_viewForHeaderInSection(table.get(), s.linking);
    ASSERT_TRUE(linking);
    // The source hands out the linking header that it keeps rather than a new one for each
    // request, so the height can be read from the frame of the very view that is shown.
    EXPECT_EQ(linking.get(), source->_linkingHeaderView());
    EXPECT_TRUE(source->tableView_wantsHeaderForSection(table.get(), s.linking));
    EXPECT_GT(source->tableView_heightForHeaderInSection(table.get(), s.linking), 0);
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), s.linking), linking->frame().size.height);
    EXPECT_FALSE(source->tableView_viewForHeaderInSection(table.get(), rowOf(kKRPersonPhoneProperty, 0).section));
    // With every section wanting a header, the action sections take their own heights.
    class AllHeaders final : public KRStyleProvider {
    public:
        bool cardSectionAlwaysWantsHeader() override { return true; }
        float cardSectionHeaderHeightForBottomActions() override { return 7; }
        float cardSectionHeaderHeightForFirstCardActions() override { return 11; }
        float cardSectionHeaderHeightForFollowingCardActions() override { return 13; }
    };
    // The table is not reloaded after this change: the source is asked directly, and reads its
    // heights from the new style. The section numbers in s stay usable because the mode and the
    // actions are the same as before.
    source->setStyleProvider(base::adoptRef(new AllHeaders));
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), s.card), 11);
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), s.card + 1), 13);
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), s.bottom), 7);
    // A property group still gets 0, because the style wants headers but supplies no height for
    // this one; the heights above belong to action sections only.
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), s.first), 0);
    setEditing(true);
    // The add field section belongs to edit mode, so its index is read again after the switch
    // instead of being taken from s.
    EXPECT_FLOAT_EQ(source->tableView_heightForHeaderInSection(table.get(), sections().addField), 0);
}

TEST_F(KRPersonTableViewDataSourceCellsTest, read_only_rows_show_disabled_while_editing_only_for_hosts_linked_on_code_4) {
    Ref<KRUIPerson> writable = person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}});
    // The second person is seeded in a read-only source and then linked to the first. The phone
    // group thus has one value from each, in the order of people: row 0 can be edited, row 1
    // cannot.
    Ref<KRUIPerson> readonly = *KRUIPerson::initWithKRPerson(KRTestSeedPerson(
        kinroll.get(), KRTestSeedReadonlySource(kinroll.get()),
        {{kKRPersonFirstNameProperty, Value("Ada")}, {kKRPersonPhoneProperty, strings({"+1 415 555 0199"})}}));
    ASSERT_TRUE(writable->linkToPerson(*readonly));
    people = {writable, readonly};
    Ref<KRStyleProviderProtocol> style = KRStyleProvider::defaultStyleProvider();
    for (uint32_t version : {base::kSDKVersionCode4, base::kSDKVersionCode4 - 1}) {
        SCOPED_TRACE(version);
        // Set before the card is made, so that its cells are built under this version. TearDown
        // puts the current version back.
        base::setLinkedSDKVersion(version);
        showCard(style);
        setEditing(true);
        std::vector<std::string> backgrounds;
        for (int64_t row = 0; row < 2; ++row) {
            const tk::IndexPath path = rowOf(kKRPersonPhoneProperty, row);
            tk::TableViewCell* cell = cellAt(path);
            ASSERT_TRUE(cell);
            const bool readonlyRow = source->_isReadonlyAtIndexPath(path);
            tk::Color* shown = cell->backgroundColor();
            // For an earlier version the disabled colour must be absent from both rows, and a cell
            // without a background colour is accepted. From code 4 on, a colour is required and
            // must match the kind of row.
            if (version < base::kSDKVersionCode4)
                EXPECT_FALSE(shown && shown->isEqual(style->cardCellDisabledBackgroundColor().get()));
            else {
                ASSERT_TRUE(shown);
                EXPECT_TRUE(shown->isEqual(
                    (readonlyRow ? style->cardCellDisabledBackgroundColor() : style->cardCellBackgroundColor()).get()));
            }
            backgrounds.push_back(readonlyRow ? "read-only" : "writable");
        }
        // Confirms that both kinds of row were really seen. Without it the colour checks could
        // pass with two rows of the same kind.
        EXPECT_EQ(backgrounds, (std::vector<std::string>{"writable", "read-only"}));
        source->setTableView(nullptr);
    }
}

// ---- Taps

TEST_F(KRPersonTableViewDataSourceCellsTest, a_tap_on_a_value_reaches_the_delegate_with_its_person_and_identifier) {
    linkedContact();
    showCard();
    const tk::IndexPath email = rowOf(kKRPersonEmailProperty, 0);
    // The tap returns the path that ended up selected, so this also shows that the source let the
    // row be selected.
    EXPECT_EQ(table->tapRowAtIndexPath(email), email);
    ASSERT_EQ(delegate->selections.size(), 1u);
    // Copied, because later taps append to the same vector and may move its elements.
    const RecordingDataSourceDelegate::Selection tapped = delegate->selections[0];
    EXPECT_EQ(tapped.group, group(kKRPersonEmailProperty));
    EXPECT_EQ(tapped.cell, cellAt(email));
    EXPECT_FALSE(tapped.editing);
    ASSERT_EQ(tapped.index, 0);
    // The item names the linked person's own entry.
    const auto infos = tapped.group->allRecordInfosAtIndex(tapped.index);
    // The two people are linked, but only the second has this address, so the value has a single
    // origin.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].person->isEqual(people[1].ptr()));
    auto emails = KRRecordCopyValue(people[1]->record(), kKRPersonEmailProperty);
    EXPECT_EQ(infos[0].identifier, KRMultiValueGetIdentifierAtIndex(emails.asObjectOf<KRMultiValue>().get(), 0));
    EXPECT_EQ(tapped.group->stringValueAtIndex(tapped.index), "ada@example.org");
    // A NO leaves the row selected; a YES deselects it.
    EXPECT_EQ(table->indexPathForSelectedRow(), email);
    delegate->answers["personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing"] =
        true;
    table->tapRowAtIndexPath(rowOf(kKRPersonPhoneProperty, 1));
    ASSERT_EQ(delegate->selections.size(), 2u);
    EXPECT_EQ(delegate->selections[1].index, 1);
    // No row is selected at all: the new tap replaced the e-mail row's selection, and the
    // delegate's yes then cleared the new one.
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(KRPersonTableViewDataSourceCellsTest, a_phone_row_on_a_device_that_cannot_call_is_reported_without_selection) {
    setDevice(false);
    // Both ways of calling a number are taken away, by telephone and by video, before the card is
    // shown. With either one left, the phone row could still have a default action.
    svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 0);
    linkedContact();
    showCard();
    const tk::IndexPath phone = rowOf(kKRPersonPhoneProperty, 1);
    // An empty result means that the row refused selection. The delegate is told of the tap all
    // the same, with the index of the second number.
    EXPECT_FALSE(table->tapRowAtIndexPath(phone));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    ASSERT_EQ(delegate->selections.size(), 1u);
    EXPECT_EQ(delegate->selections[0].index, 1);
    EXPECT_EQ(delegate->selections[0].group, group(kKRPersonPhoneProperty));
    // The note has no default action either: reported, not selected.
    EXPECT_FALSE(table->tapRowAtIndexPath(rowOf(kKRPersonNoteProperty, 0)));
    EXPECT_EQ(delegate->selections.size(), 2u);
}

TEST_F(KRPersonTableViewDataSourceCellsTest, taps_on_action_linked_card_and_add_rows_go_where_they_belong) {
    linkedContact();
    showCard(KRStyleProvider::defaultStyleProvider(), [this](Source& card) {
        card.setAllowsActions(true);
        addAction("Share Contact", kKRPersonTableActionGroupingTop);
    });
    table->tapRowAtIndexPath({sections().top, 0});
    ASSERT_EQ(hosts.front()->log->size(), 1u);
    EXPECT_EQ(hosts.front()->log->front().operation, "share");
    EXPECT_FALSE(table->indexPathForSelectedRow());

    table->tapRowAtIndexPath({sections().linking, 0});
    // The number pushed is the row within the linking section, here 0 for the only linked card.
    EXPECT_EQ(delegate->pushedRow, 0);

    setEditing(true);
    // In the same section, row 1 must open the people picker instead of pushing a card. The counts
    // after the taps show this: one push from the earlier tap, one picker from this one.
    table->tapRowAtIndexPath({sections().linking, 1});
    const tk::IndexPath addField{sections().addField, 0};
    table->tapRowAtIndexPath(addField);
    EXPECT_EQ(delegate->count("personTableViewDataSource_pushLinkedCardAtRow"), 1u);
    EXPECT_EQ(delegate->count("presentLinkingPeoplePickerForPersonTableViewDataSource"), 1u);
    EXPECT_EQ(delegate->count("personTableViewDataSource_presentPickerViewController_fromView_forIndexPath"), 1u);
    auto* picker = dynamic_cast<KRPropertyPickerViewController*>(delegate->picker.get());
    ASSERT_TRUE(picker);
    // The picker offers exactly the properties that the source counts as additional, and the next
    // check shows that it is presented from the tapped cell.
    EXPECT_EQ(picker->properties(), std::optional<KRPropertyList>(source->additionalProperties()));
    EXPECT_EQ(delegate->pickerView, cellAt(addField));
    EXPECT_TRUE(delegate->selections.empty());
}

TEST_F(KRPersonTableViewDataSourceCellsTest, the_related_names_button_asks_for_a_person_only_while_editing) {
    people = {person({{kKRPersonRelatedNamesProperty, strings({"Charles"})}})};
    showCard(KRStyleProvider::defaultStyleProvider(), [](Source& card) {
        // Replaces the list that showCard set a moment earlier, so the card shows the related
        // names alone. No refresh is asked for, as no table is attached yet.
        card.setDisplayedProperties_andRefreshUI(KRPropertyList{kKRPersonRelatedNamesProperty}, false);
    });
    setEditing(true);
    const tk::IndexPath related = rowOf(kKRPersonRelatedNamesProperty, 0);
    auto* cell = dynamic_cast<KRMultiCell*>(cellAt(related));
    ASSERT_TRUE(cell);
    auto* row = dynamic_cast<KRMultiCellContentView_RelatedName*>(cell->multiCellContentView());
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->accessoryButton());
    // Sends the event that a finger lifted inside the button would cause, so the path from the
    // button through the row to the source's delegate is covered.
    row->accessoryButton()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->count("presentPeoplePickerNavigationControllerForRelatedNames"), 1u);
    // The row being edited keeps the keyboard while the picker is up.
    EXPECT_TRUE(source->isPinning());
    EXPECT_EQ(source->pinningMultiCellIndexPath(), std::optional<tk::IndexPath>(related));
    // Out of edit mode the button asks nothing.
    source->setLastActiveMultiCellContentView(nullptr);
    // The active row is cleared before leaving edit mode. The source is then called directly,
    // which shows that the mode check is in the source itself and does not depend on the button
    // being hidden.
    source->setEditing(false);
    source->presentRelatedNamesPicker(row->accessoryButton());
    EXPECT_EQ(delegate->count("presentPeoplePickerNavigationControllerForRelatedNames"), 1u);
}

// ---- The copy menu

TEST_F(KRPersonTableViewDataSourceCellsTest, copy_puts_a_value_on_the_pasteboard_and_is_offered_only_for_values) {
    linkedContact();
    showCard(KRStyleProvider::defaultStyleProvider(), [this](Source& card) {
        card.setAllowsActions(true);
        addAction("Share Contact", kKRPersonTableActionGroupingTop);
    });
    tk::Pasteboard& pasteboard = tk::Pasteboard::generalPasteboard();
    // A known text makes an unwanted write visible: wherever copying must do nothing, the
    // pasteboard is expected to hold this text still.
    pasteboard.setString("kept");

    const tk::IndexPath phone = rowOf(kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(table->longPressRowAtIndexPath(phone));
    EXPECT_TRUE(tk::MenuController::shared().performCommand("copy"));
    // The copied text is compared with the string that the group shows for index 1, which is the
    // value at the row pressed.
    EXPECT_EQ(pasteboard.string(), *group(kKRPersonPhoneProperty)->stringValueAtIndex(1));

    pasteboard.setString("kept");
    struct Case {
        const char* what;
        tk::IndexPath path;
    };
    const Case noValue[] = {
        {"action row", {sections().top, 0}}, {"linked card", {sections().linking, 0}}, {"no section", {99, 0}}};
    for (const Case& c : noValue) {
        // A row without a value must refuse at each step: no menu, no permission for copy, and no
        // effect when copy is performed regardless. The path in section 99 checks that an index
        // outside the card is also refused.
        EXPECT_FALSE(source->tableView_shouldShowMenuForRowAtIndexPath(table.get(), c.path)) << c.what;
        EXPECT_FALSE(
            source->tableView_canPerformAction_forRowAtIndexPath_withSender(table.get(), "copy", c.path, nullptr))
            << c.what;
        // Asked anyway, copy leaves the pasteboard as it was.
        source->tableView_performAction_forRowAtIndexPath_withSender(table.get(), "copy", c.path, nullptr);
        EXPECT_EQ(pasteboard.string(), "kept") << c.what;
    }
    EXPECT_FALSE(table->longPressRowAtIndexPath({sections().top, 0}));
    EXPECT_FALSE(source->tableView_canPerformAction_forRowAtIndexPath_withSender(table.get(), "paste", phone, nullptr));
    // Asking whether paste is possible simply gives no, while performing it breaks the method's
    // precondition and trips an assertion. Callers have to ask first.
    EXPECT_ASSERTION(source->tableView_performAction_forRowAtIndexPath_withSender(table.get(), "paste", phone, nullptr),
                     "only prepared to perform copy");
    EXPECT_EQ(pasteboard.string(), "kept");

    // A note being edited is not copied from its row.
    const tk::IndexPath note = rowOf(kKRPersonNoteProperty, 0);
    EXPECT_TRUE(source->tableView_canPerformAction_forRowAtIndexPath_withSender(table.get(), "copy", note, nullptr));
    auto* noteCell = dynamic_cast<KRMultiCell*>(cellAt(note));
    ASSERT_TRUE(noteCell);
    // Marks the note as being edited without putting the card into edit mode, so the refusal that
    // follows comes from the active row and not from the mode. Clearing it afterwards keeps the
    // later steps unaffected.
    source->setLastActiveMultiCellContentView(noteCell->multiCellContentView());
    EXPECT_FALSE(source->tableView_canPerformAction_forRowAtIndexPath_withSender(table.get(), "copy", note, nullptr));
    source->setLastActiveMultiCellContentView(nullptr);

    // The tap that dismisses the menu selects nothing while it fades.
    ASSERT_TRUE(table->longPressRowAtIndexPath(phone));
    tk::MenuController::shared().setMenuVisible(false);
    EXPECT_FALSE(table->tapRowAtIndexPath(rowOf(kKRPersonEmailProperty, 0)));
    // Twice the animation's duration is safely past the end of the fade, after which the same tap
    // that was refused selects the row.
    advanceBy(2 * tk::MenuController::kAnimationDuration);
    EXPECT_TRUE(table->tapRowAtIndexPath(rowOf(kKRPersonEmailProperty, 0)));

    // No copy while editing.
    setEditing(true);
    EXPECT_FALSE(source->tableView_shouldShowMenuForRowAtIndexPath(table.get(), rowOf(kKRPersonPhoneProperty, 1)));
    EXPECT_FALSE(table->longPressRowAtIndexPath(rowOf(kKRPersonPhoneProperty, 1)));
}

}  // namespace
