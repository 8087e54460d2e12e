// The legacy card's label catalogue: built-in lists per property, the labels
// a source policy allows with their limits, forced labels, and the best label
// for a new value across the people of an item.

#include "KRItemLabelPicker.h"

#include "CardControllerStandIn.h"
#include "KRTabletStyleProvider.h"
#include "LabelPickerStandIns.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPolicy.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/NavigationController.h"

namespace {

using Labels = KRItemLabelPicker::Labels;

// Labels are held in this wrapped form, while the table rows show them as "home", "work" or
// "other". A custom label such as "Gym" has no wrapper and reads the same in both places.
const std::string kMobile = "_$!<Mobile>!$_", kHome = "_$!<Home>!$_", kWork = "_$!<Work>!$_", kOther = "_$!<Other>!$_",
                  kMain = "_$!<Main>!$_";

// Fixture for the catalogue alone, with no view. People are made on the open handle and stay
// pending, so a case can set up label usage without a save.
class KRItemLabelPickerTests : public testing_support::DatabaseHandleTest {
protected:
    // A person of the database, not yet saved.
    base::Ref<KRUIPerson> newPerson(const std::string& name) {
        // The database record is wrapped in a KRUIPerson because the picker's functions and the
        // property group take people in that form.
        return *KRUIPerson::initWithKRPerson(addPerson(kinroll.get(), Saving::Pending, name).ptr());
    }
    // Gives the person values of the property with these labels, each value its own.
    static void give(KRUIPerson& person, KRPropertyID property, const Labels& labels) {
        // All the values go into one multi-value that is set as a whole. With no labels the person
        // gets an empty multi-value, which counts as no label used.
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        // The index in the text keeps values apart even when their labels repeat, so Ann's first
        // two values are "<description> 0" and "<description> 1".
        for (size_t i = 0; i < labels.size(); ++i)
            KRMultiValueAddValueAndLabel(values.ptr(), base::Value(person.description() + " " + std::to_string(i)),
                                         labels[i], nullptr);
        person.setValue_forProperty(base::Value(base::RefPtr<base::Object>(values.ptr())), property);
    }
    // A policy that allows these labels of the phone property, each up to its count.
    static base::Ref<KRPolicy> phonePolicy(std::vector<std::pair<std::string, int>> labels) {
        // One rule covers the phone property of a person. An empty label list still makes a rule,
        // one that allows nothing, which differs from having no policy at all.
        kr_detail::PolicyRule rule;
        rule.recordType = kKRPersonType;
        rule.property = kKRPersonPhoneProperty;
        rule.labels = std::move(labels);
        return KRPolicy::create({rule});
    }
    // The phone group of the people, for whom the policy stands in: their
    // values are its items, and the new value goes to each of them.
    static base::Ref<KRPropertyGroup> phoneGroup(const std::vector<base::Ref<KRUIPerson>>& people,
                                                 base::RefPtr<KRPolicy> policy) {
        // The group is what ties people and policy together: the picker gets no person in the
        // group calls and reads both from here.
        auto group = KRPropertyGroup::initWithProperty_context(kKRPersonPhoneProperty, 0);
        group->setDefaultPolicy(std::move(policy));
        group->setPeople(people);
        return group;
    }
    // Asks for the labels of an item that is still to be added, without a database handle. Leaving
    // out the last argument means that nothing is forced into the offer.
    static std::optional<Labels> offerForNewItem(const KRPropertyGroup& group, int64_t* best,
                                                 std::optional<Labels> force = std::nullopt) {
        return KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
            &group, kKRPropertyGroupNewItemIndex, nullptr, best, force);
    }
};

// Count, first and last label pin each list down without repeating it in full. The last entry
// matters most, since Other is the fallback when every label is used.
TEST_F(KRItemLabelPickerTests, EveryPropertyHasItsBuiltInListAndOthersGetTheEmailList) {
    struct Case {
        KRPropertyID property;
        size_t count;
        std::string first, last;
    } cases[] = {
        {kKRPersonPhoneProperty, 10, kMobile, kOther},
        {kKRPersonURLProperty, 4, "_$!<HomePage>!$_", kOther},
        {kKRPersonDateProperty, 2, "_$!<Anniversary>!$_", kOther},
        {kKRPersonEmailProperty, 3, kHome, kOther},
        {kKRPersonRelatedNamesProperty, 12, "_$!<Mother>!$_", kOther},
        {kKRPersonAddressProperty, 3, kHome, kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // A property without labels gives an empty list rather than a failure, as the note
        // property shows below.
        const Labels& labels = KRItemLabelPicker::builtInLabelsForProperty(c.property);
        ASSERT_EQ(labels.size(), c.count);
        EXPECT_EQ(labels.front(), c.first);
        EXPECT_EQ(labels.back(), c.last);
    }
    EXPECT_EQ(KRItemLabelPicker::builtInLabelsForProperty(kKRPersonPhoneProperty)[1], kKRPersonPhoneHandixLabel);
    EXPECT_TRUE(KRItemLabelPicker::builtInLabelsForProperty(kKRPersonNoteProperty).empty());
    auto person = newPerson("Ann");
    // Starts at 0, a valid index, so the later check shows that the call itself writes the
    // not-found value when it has nothing to offer.
    int64_t best = 0;
    // With an empty built-in list the offer is nullopt, not an empty list, so callers have one way
    // to see that there are no labels.
    EXPECT_EQ(KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
                  kKRPersonNoteProperty, person.ptr(), nullptr, &best, std::nullopt),
              std::nullopt);
    EXPECT_EQ(best, KRItemLabelPicker::kLabelIndexNotFound);

    // The question takes no property, so a label is looked up as built in for the catalogue as a
    // whole.
    EXPECT_TRUE(KRItemLabelPicker::isBuiltInLabel(kKRPersonPhoneHandixLabel));
    EXPECT_TRUE(KRItemLabelPicker::isBuiltInLabel("_$!<OtherFAX>!$_"));
    EXPECT_FALSE(KRItemLabelPicker::isBuiltInLabel("Cabin"));
}

// Without a policy, usage only steers the best index and takes nothing out of the offer. With Home
// and Work used, email still offers three labels and the best is index 2, Other; once Other is
// used too, the answer stays 2.
TEST_F(KRItemLabelPickerTests, WithoutAPolicyTheBestLabelIsTheFirstUnusedOrElseOther) {
    struct Case {
        KRPropertyID property;
        Labels used;
        // The expected index into the full built-in list. In the URL case HomePage and Work are
        // used, which leaves a gap at index 1: the first unused label wins, not the one after the
        // last used.
        int64_t best;
    } cases[] = {
        {kKRPersonEmailProperty, {}, 0},
        {kKRPersonEmailProperty, {kHome, kWork}, 2},
        {kKRPersonEmailProperty, {kHome, kWork, kOther}, 2},
        {kKRPersonRelatedNamesProperty, KRItemLabelPicker::builtInLabelsForProperty(kKRPersonRelatedNamesProperty), 11},
        {kKRPersonURLProperty, {"_$!<HomePage>!$_", kWork}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.property << " using " << c.used.size());
        // A new person for each case, so labels used in one case do not count in the next.
        auto person = newPerson("Ann");
        give(*person, c.property, c.used);
        // -5 is no index into a list, so a call that forgets to write its result cannot pass by
        // chance.
        int64_t best = -5;
        auto offered = KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
            c.property, person.ptr(), nullptr, &best, std::nullopt);
        EXPECT_EQ(offered, KRItemLabelPicker::builtInLabelsForProperty(c.property));
        EXPECT_EQ(best, c.best);
        // The single-label call has to agree with the list and its best index, so both must apply
        // the same choice.
        EXPECT_EQ(KRItemLabelPicker::defaultLabelForProperty_person_kinroll(c.property, person.ptr(), nullptr),
                  KRItemLabelPicker::builtInLabelsForProperty(c.property)[size_t(c.best)]);
    }
    // A person is a precondition here, and a null one raises an assertion. The output pointer is
    // null as well, but the message names only the missing person.
    EXPECT_ASSERTION(KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
                         kKRPersonEmailProperty, nullptr, nullptr, nullptr, std::nullopt),
                     "Tried to get default labels without property group or person.");
}

// With a policy, usage does take labels out: a label is offered while its count is below its
// maximum. Ann has one Mobile, so a maximum of 1 is used up and a maximum of 3 leaves room.
TEST_F(KRItemLabelPickerTests, APolicyOffersItsLabelsWithinTheirLimitsUnlessForced) {
    auto ann = newPerson("Ann");
    give(*ann, kKRPersonPhoneProperty, {kMobile});

    struct Case {
        std::string name;
        // Each pair is a label and the number of values that may carry it. A maximum of 0 names
        // the label but leaves no room for any value.
        std::vector<std::pair<std::string, int>> allowed;
        // Forced labels come back even at or above their maximum, which keeps a saved label
        // selectable. The policy must still name them: "Cabin" is forced in one case but not
        // allowed, so it is left out.
        std::optional<Labels> force;
        // The order is that of the built-in list, not of the policy, followed by other labels
        // sorted by text. That is why a forced Main comes after Work although the policy names it
        // first.
        std::optional<Labels> offered;
        // Index into the offered list, not the built-in one. When Mobile is forced beside Home the
        // best is 1, because Mobile is already in use and Home is not.
        int64_t best;
    } cases[] = {
        {"once each, Mobile used", {{kMobile, 1}, {kHome, 1}, {kWork, 1}}, std::nullopt, Labels{kHome, kWork}, 0},
        {"an empty dictionary", {}, std::nullopt, std::nullopt, KRItemLabelPicker::kLabelIndexNotFound},
        {"a saved label used up is forced", {{kMobile, 1}, {kHome, 1}}, Labels{kMobile}, Labels{kMobile, kHome}, 1},
        {"a maximum of 0 only when forced", {{kMain, 0}, {kWork, 2}}, std::nullopt, Labels{kWork}, 0},
        {"a maximum of 0 forced", {{kMain, 0}, {kWork, 2}}, Labels{kMain}, Labels{kWork, kMain}, 0},
        {"policy labels after the built-in ones, by their strings",
         {{"zeta", 1}, {"Alpha", 1}, {kHome, 1}, {kMobile, 3}},
         std::nullopt,
         Labels{kMobile, kHome, "Alpha", "zeta"},
         1},
        {"an unknown forced label is not offered", {{kHome, 1}}, Labels{"Cabin"}, Labels{kHome}, 0},
        {"everything used", {{kMobile, 1}}, std::nullopt, std::nullopt, KRItemLabelPicker::kLabelIndexNotFound},
    };
    // Ann is shared by the cases, which works because asking for labels adds no value: her usage
    // stays at one Mobile throughout. Policy and group are built anew.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto policy = phonePolicy(c.allowed);
        auto group = phoneGroup({ann}, policy.ptr());
        int64_t best = -5;
        EXPECT_EQ(offerForNewItem(*group, &best, c.force), c.offered);
        EXPECT_EQ(best, c.best);
    }
}

// Each person is checked against the limits separately and the lists are joined in the order of
// the people. Duplicates stay: Work appears once for Ann and once for Bob.
TEST_F(KRItemLabelPickerTests, TwoPeopleOnOneItemOfferBothListsInTurn) {
    auto ann = newPerson("Ann"), bob = newPerson("Bob");
    give(*ann, kKRPersonPhoneProperty, {kMobile, kHome});
    give(*bob, kKRPersonPhoneProperty, {kHome});
    auto policy = phonePolicy({{kMobile, 1}, {kHome, 1}, {kWork, 2}});
    auto group = phoneGroup({ann, bob}, policy.ptr());
    // The item not yet added already has a label, and it counts as one more use for every person
    // of the group. Here it raises Work from 0 to 1 of 2 for both.
    group->setPropertyLabel_atIndex(kWork, kKRPropertyGroupNewItemIndex);

    auto annUsage = KRItemLabelPicker::copyLabelUsageForPropertyGroup_person(group.ptr(), ann.ptr());
    // intOr(0) reads a label missing from the usage dictionary as unused.
    EXPECT_EQ(annUsage.get(kMobile).intOr(0), 1);
    EXPECT_EQ(annUsage.get(kWork).intOr(0), 1) << "the item being added counts";

    int64_t best = -5;
    // Ann: Work (1 of 2 used). Bob: Mobile (unused), Work (1 of 2 used).
    EXPECT_EQ(offerForNewItem(*group, &best), (Labels{kWork, kMobile, kWork}));
    // Mobile at index 1 is unused by Bob, yet the best index stays with the first person's part of
    // the list.
    EXPECT_EQ(best, 0) << "Ann took a label first, though she uses it already";

    // Home now passes its limit for both: one value of their own plus the new item makes 2 against
    // a maximum of 1. Work falls back to 0 of 2, so the offer is the same as before.
    group->setPropertyLabel_atIndex(kHome, kKRPropertyGroupNewItemIndex);
    // Ann: Work (unused). Bob: Mobile (unused), Work (unused).
    EXPECT_EQ(offerForNewItem(*group, &best), (Labels{kWork, kMobile, kWork}));
    EXPECT_EQ(best, 0);

    // Counting by property sees only the person's saved-up values and knows nothing of the group's
    // new item. Home therefore stays at 1 although the new item carries it too.
    auto personUsage = KRItemLabelPicker::copyLabelUsageForProperty_person(kKRPersonPhoneProperty, ann.ptr());
    EXPECT_EQ(personUsage.get(kHome).intOr(0), 1);
    EXPECT_EQ(personUsage.get(kWork).intOr(0), 0);
}

// The picker as its host sees it: a view controller in a navigation
// controller, the picker in its view, on a real database.
class LabelPickerHost : public tk::ViewController,
                        public KRItemLabelPickerDelegate,
                        public KRItemLabelPickerDelegate::Opt_itemLabelPicker_endedWithSelectionConfirmed_animate,
                        public KRItemLabelPickerDelegate::Opt_itemLabelPickerDidChangeSelection,
                        public KRItemLabelPickerDelegate::Opt_itemLabelPicker_deletedCustomLabel,
                        public KRItemLabelPickerDelegate::Opt_itemLabelPickerDeletedLastCustomLabel {
public:
    // adoptRef takes over the reference that the new object starts with, so the host is freed when
    // the last holder lets go.
    static base::Ref<LabelPickerHost> create() { return base::adoptRef(new LabelPickerHost); }
    void itemLabelPicker_endedWithSelectionConfirmed_animate(KRItemLabelPicker* picker, bool confirmed,
                                                             bool animate) override {
        // Label and new-label flag are read during the callback, because the picker resets the
        // flag afterwards. A tap on Work gives "ended confirmed animated _$!<Work>!$_".
        events.push_back(base::format("ended %@ %@ %@%@", confirmed ? "confirmed" : "unconfirmed",
                                      animate ? "animated" : "at once", picker->selectedLabel().value_or("(none)"),
                                      picker->didCreateNewLabel() ? " new" : ""));
        // Closing the entry screen is the host's part. The check lets the same callback serve a
        // tapped row, where nothing is presented, and a host without a navigation controller.
        if (auto* nav = navigationController(); nav && nav->presentedViewController())
            nav->dismissViewControllerAnimated_completion(false, nullptr);
    }
    // The label is asked from the picker, so the selection must already have changed when this is
    // called.
    void itemLabelPickerDidChangeSelection(KRItemLabelPicker* picker) override {
        events.push_back("selection " + picker->selectedLabel().value_or("(none)"));
    }
    void itemLabelPicker_deletedCustomLabel(KRItemLabelPicker*, const std::string& label) override {
        events.push_back("deleted " + label);
    }
    void itemLabelPickerDeletedLastCustomLabel(KRItemLabelPicker*) override { events.push_back("deleted last"); }
    // Callbacks in the order they came in. Tests compare the whole list, so an extra or misplaced
    // callback fails too, and they clear it between steps.
    std::vector<std::string> events;
};

// Fixture for the picker on screen, working on email item 0, which is labelled Gym. It leaves the
// table unloaded: each test sets labels and selection first and then calls reloadData.
class KRItemLabelPickerViewTests : public CardWindowTest {
protected:
    // The base class goes first because the database handle and the driver are used right after
    // it.
    void SetUp() override {
        CardWindowTest::SetUp();
        // Labels stored in the database: two custom ones and a built-in one.
        KRTestSeedPerson(
            kinroll.get(), nullptr,
            {{kKRPersonPhoneProperty,
              asValue(multiString({{"555 0100", "Gym"}, {"555 0101", "Boat"}, {"555 0102", "_$!<Home>!$_"}}))}});
        // The picker works on this person's email, while Boat occurs only on the other person's
        // phone. Seeing Boat in the table shows that custom labels come from the whole database,
        // not from the item's property.
        KRRecordRef record = KRTestSeedPerson(
            kinroll.get(), nullptr, {{kKRPersonEmailProperty, asValue(multiString({{"ann@example.com", "Gym"}}))}});
        person = KRUIPerson::initWithKRPerson(record);
        group = KRPropertyGroup::initWithProperty_context(kKRPersonEmailProperty, 0);
        group->setPeople({base::Ref<KRUIPerson>(*person)});

        host = LabelPickerHost::create();
        navigation = tk::NavigationController::initWithRootViewController(host.get());
        // The host is shown and settled before its bounds are read, so the picker gets the
        // laid-out size and its rows have room to be visible.
        driver->show(navigation.get());
        driver->settle();
        picker = KRItemLabelPicker::initWithFrame(host->view()->bounds());
        host->view()->addSubview(picker.get());
        picker->setKinroll(kinroll);
        picker->setDelegate(host.get());
        picker->setPropertyGroup_itemIndex(group.get(), 0);
    }
    // References are dropped from user to used: the picker goes before the host it reports to and
    // the group and person it works on.
    void releaseTestObjects() override {
        picker = nullptr;
        navigation = nullptr;
        host = nullptr;
        group = nullptr;
        person = nullptr;
    }
    // The texts of a section's rows, as shown.
    std::vector<std::string> rowTexts(int64_t section) {
        std::vector<std::string> texts;
        tk::TableView* table = picker->tableView();
        for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // A row outside the visible area has no cell. The placeholder text turns that into a
            // readable mismatch instead of a null access.
            tk::TableViewCell* cell = table->cellForRowAtIndexPath({section, row});
            texts.push_back(cell ? cell->textLabel()->text() : "(not shown)");
        }
        return texts;
    }
    // Taps the row whose cell shows the text.
    void tapRowWithText(const std::string& text) { testing_support::tapRowWithText(*driver, *picker->tableView(), text); }
    std::vector<std::string> storedLabels() {
        // Reads through a second handle, which sees only what has been saved. Changes still
        // pending on the picker's own handle do not show up here.
        auto other = open();
        return KRKinrollCopyAllLabels(other.ptr());
    }
    bool stored(const std::string& label) {
        auto labels = storedLabels();
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }
    // Deletes a row the way the user does in editing: its delete button, then the confirmation.
    void deleteRow(tk::IndexPath path) {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(picker->tableView()->swipeToDeleteRowAtIndexPath(path));
        ASSERT_TRUE(picker->tableView()->tapDeleteConfirmationButton());
    }

    base::RefPtr<KRUIPerson> person;
    base::RefPtr<KRPropertyGroup> group;
    base::RefPtr<LabelPickerHost> host;
    base::RefPtr<tk::NavigationController> navigation;
    base::RefPtr<KRItemLabelPicker> picker;
};

// Section 0 holds the labels offered for the item, section 1 the custom ones and the add row. The
// indices in the checks follow from that layout.
TEST_F(KRItemLabelPickerViewTests, OffersTheItemsLabelsThenTheCustomOnesOnceEachAndTheAddRow) {
    // One new label, one that is also stored and one built in. Only Cabin adds a row: Boat is
    // merged with the stored one and Work is left to section 0.
    picker->setAdditionalLabels({"Cabin", "Boat", "_$!<Work>!$_"});
    picker->setSelectedLabel(std::string("Gym"));
    picker->reloadData();

    tk::TableView* table = picker->tableView();
    EXPECT_EQ(table->style(), tk::TableViewStyleGrouped);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"home", "work", "other"}));
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Boat", "Cabin", "Gym", "Add Custom Label"}))
        << "stored and added labels once each, no built-in one, by their text";
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->reuseIdentifier(), kKRItemLabelPickerReuseIdentifier);
    // Boat, Cabin and Gym sort to rows 0, 1 and 2, so the selection set before the reload lands on
    // row 2.
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{1, 2}));
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 2})->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    EXPECT_TRUE(picker->canEdit());
    EXPECT_EQ(picker->customLabelInfos()->front().description(), "{ label=Boat, localized=Boat }");

    // A built-in label is found in the offered section first.
    picker->setSelectedLabel(std::string(kWork));
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{0, 1}));

    // Editing: only the custom rows, the add row inserts.
    EXPECT_EQ(picker->tableView_editingStyleForRowAtIndexPath(table, {0, 0}), tk::TableViewCellEditingStyleNone);
    EXPECT_EQ(picker->tableView_editingStyleForRowAtIndexPath(table, {1, 0}), tk::TableViewCellEditingStyleDelete);
    // Three custom labels fill rows 0 to 2, which makes row 3 the add row.
    EXPECT_EQ(picker->tableView_editingStyleForRowAtIndexPath(table, {1, 3}), tk::TableViewCellEditingStyleInsert);

    picker->setAddLabelDisabled(true);
    picker->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);

    // An item without writable people allows no custom labels.
    auto lonely = testing_support::readonlyEmailGroup(kinroll.get());
    // The whole custom section goes, add row included, so editing has nothing to work on.
    picker->setPropertyGroup_itemIndex(lonely.ptr(), 0);
    picker->reloadData();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_FALSE(picker->canEdit());
    // Clearing the group is accepted; only asking about custom labels without one raises an
    // assertion.
    picker->setPropertyGroup_itemIndex(nullptr, 0);
    EXPECT_ASSERTION(picker->allowsCustomLabels(),
                     "Should have property group if we're asking about whether we allow custom labels.");
}

TEST_F(KRItemLabelPickerViewTests, TappingARowEndsPickingWithItsLabel) {
    picker->setSelectedLabel(std::string("Gym"));
    picker->reloadData();
    tapRowWithText("work");
    // A tap that ends picking reports once. The host also takes selection changes, but none is
    // sent for the tap.
    EXPECT_EQ(host->events, (std::vector<std::string>{"ended confirmed animated _$!<Work>!$_"}));
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{0, 1}));
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, 1})->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    // Gym was at row 1, after Boat, so both the new and the old cell must be updated.
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({1, 1})->accessoryType(), tk::TableViewCellAccessoryNone)
        << "the old selection's mark goes";
}

// The two cases run in turn on one picker. The cancelled entry must leave Home selected and list
// nothing, since the second case and the final row check build on that state.
TEST_F(KRItemLabelPickerViewTests, ANewLabelTypedOnTheEntryScreenIsReportedAndListed) {
    picker->setSelectedLabel(std::string(kHome));
    picker->reloadData();

    struct Case {
        const char* typed;
        bool save;
        std::string reported;
    } cases[] = {
        {"", false, "ended unconfirmed at once _$!<Home>!$_"},
        {"Gym bag", true, "ended confirmed at once Gym bag new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host->events.clear();
        tapRowWithText("Add Custom Label");
        driver->settle();
        // When presented, the entry screen sits in a navigation controller of its own, which gives
        // it the bar with the cancel and save buttons.
        auto* wrapper = dynamic_cast<tk::NavigationController*>(navigation->presentedViewController());
        ASSERT_TRUE(wrapper) << "the entry screen comes over the host";
        auto* entry = dynamic_cast<KRSimpleTextInputViewController*>(wrapper->topViewController());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->title(), "Custom Label");
        EXPECT_EQ(entry->placeholder(), std::optional<std::string>("Custom Label"));
        driver->type(c.typed);
        tk::NavigationItem* item = entry->navigationItem();
        // The right button saves and the left one cancels. Cancelling ends picking too, but
        // unconfirmed and with the earlier label.
        EXPECT_TRUE((c.save ? item->rightBarButtonItem() : item->leftBarButtonItem())->sendAction());
        driver->settle();
        EXPECT_EQ(host->events, std::vector<std::string>{c.reported});
        // The flag was set while the host was told, as "new" in the event shows, and is back to
        // false once the callback has returned.
        EXPECT_FALSE(picker->didCreateNewLabel());
        EXPECT_FALSE(navigation->presentedViewController());
    }
    // The new label lives only in the picker's additional labels, and the reloaded list gets it
    // from there. It sorts after Gym, which puts it at row 2.
    EXPECT_EQ(picker->additionalLabels(), (Labels{"Gym bag"}));
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Boat", "Gym", "Gym bag", "Add Custom Label"}));
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{1, 2}));
    EXPECT_FALSE(stored("Gym bag")) << "a picker never saves a new label";
}

// The style provider decides how the entry screen appears. Here it goes onto the host's own
// navigation stack, so there is no wrapper to look through and nothing to dismiss.
TEST_F(KRItemLabelPickerViewTests, AProviderThatPushesTheEditorPushesItOnTheHostsNavigation) {
    picker->setStyleProvider(KRTabletStyleProvider::defaultStyleProvider());
    picker->reloadData();
    tapRowWithText("Add Custom Label");
    driver->settle();
    EXPECT_FALSE(navigation->presentedViewController());
    auto* entry = dynamic_cast<KRSimpleTextInputViewController*>(navigation->topViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->styleProvider(), picker->styleProvider());
    EXPECT_TRUE(picker->simpleTextInputViewControllerShouldDismissKeyboard(entry))
        << "a host that does not answer lets the keyboard go";

    // Without a navigation controller there is nowhere to show it.
    auto alone = LabelPickerHost::create();
    picker->setDelegate(alone.ptr());
    picker->createNewCustomLabel();
    // The first entry screen was not closed, so finding it still on top shows that the second
    // request pushed nothing.
    EXPECT_EQ(navigation->topViewController(), entry);
}

TEST_F(KRItemLabelPickerViewTests, ABackgroundColourReachesTheTableButCellsKeepTheirOwn) {
    picker->reloadData();
    tk::TableView* table = picker->tableView();
    // Puts a background view in place first, so the later check can tell whether setting the
    // colour removed it.
    table->setBackgroundView(tk::View::create());
    // Holds a reference to the old colour, so the comparison stays valid even if the cells were
    // given another one.
    base::RefPtr<tk::Color> cellColour(table->visibleCells().back()->backgroundColor());
    auto blue = tk::Color::colorWithRed_green_blue_alpha(0, 0, 1, 1);
    picker->setBackgroundColor(blue.ptr());
    EXPECT_EQ(table->backgroundColor(), blue.ptr());
    EXPECT_TRUE(table->backgroundView()) << "the default provider keeps an opaque background";
    for (tk::TableViewCell* cell : table->visibleCells()) EXPECT_EQ(cell->backgroundColor(), cellColour.get());
}

// The rows start as Boat, Cabin, Gym with Cabin selected. Each deletion takes row 0, so the three
// steps cover a row before the selection, the selected row and the last custom row.
TEST_F(KRItemLabelPickerViewTests, DeletingCustomLabelsInEditingRemovesThemFromTheDatabase) {
    picker->setAdditionalLabels({"Cabin"});
    picker->setSelectedLabel(std::string("Cabin"));
    picker->reloadData();
    picker->toggleEditing();
    ASSERT_TRUE(picker->isEditing());
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{1, 1}));

    // Boat, before the selected row: the selection follows its label.
    deleteRow({1, 0});
    // No selection event comes with it: the path moved from row 1 to row 0, but the selected label
    // is still Cabin.
    EXPECT_EQ(host->events, (std::vector<std::string>{"deleted Boat"}));
    EXPECT_FALSE(stored("Boat"));
    EXPECT_TRUE(stored("Gym"));
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{1, 0}));
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Cabin", "Gym", "Add Custom Label"}));

    // The selected one: Other is selected instead.
    host->events.clear();
    deleteRow({1, 0});
    // The selection moves to Other before the deletion is reported, so a host never sees the
    // deleted label as selected in its callback. Cabin was not stored and is only dropped from the
    // additional labels.
    EXPECT_EQ(host->events, (std::vector<std::string>{"selection _$!<Other>!$_", "deleted Cabin"}));
    EXPECT_EQ(picker->selectedPath(), (tk::IndexPath{0, 2}));
    EXPECT_TRUE(picker->additionalLabels().empty());

    // The last one: editing ends.
    host->events.clear();
    deleteRow({1, 0});
    // The general callback comes first and the one for the last label after it. The add row does
    // not count as a custom label.
    EXPECT_EQ(host->events, (std::vector<std::string>{"deleted Gym", "deleted last"}));
    EXPECT_FALSE(picker->isEditing());
    EXPECT_FALSE(picker->canEdit());
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Add Custom Label"}));
    EXPECT_TRUE(storedLabels() == (std::vector<std::string>{kHome, kOther})) << "the values stay, labelled Other";
}

// The card and the picker share a handle with unsaved edits. Saving that handle to store a
// deletion would store the pending person too, so the deletion has to be saved apart from them.
TEST_F(KRItemLabelPickerViewTests, DeletingALabelLeavesTheHandlesUnsavedChangesUnsaved) {
    picker->reloadData();
    addPerson(kinroll.get(), Saving::Pending, "Unsaved");
    // Counted through a fresh handle, so the pending person is not included.
    int64_t storedPeople = KRKinrollGetPersonCount(open().ptr());
    int savesBefore = KRTestGetCounters().saves;

    deleteRow({1, 0});
    EXPECT_EQ(host->events, (std::vector<std::string>{"deleted Boat"}));
    EXPECT_FALSE(stored("Boat"));
    EXPECT_EQ(KRTestGetCounters().saves, savesBefore + 1);
    EXPECT_EQ(KRKinrollGetPersonCount(open().ptr()), storedPeople) << "the card's new person was not stored";
    EXPECT_EQ(KRKinrollGetPersonCount(kinroll.get()), storedPeople + 1) << "and it is still pending on its handle";
    // A later save of the card's handle still succeeds and stores the person, so the separate
    // deletion did not spoil or drop the pending changes.
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(KRKinrollGetPersonCount(open().ptr()), storedPeople + 1);
}

// Deleting takes two steps that can fail, the deletion and the save. After either failure the
// rows, the stored label and editing must be as before, and the host is told nothing.
TEST_F(KRItemLabelPickerViewTests, ARefusedDeletionKeepsTheRowAndTheLabel) {
    struct Case {
        const char* name;
        KRTestOperation failing;
    } cases[] = {{"the deletion", KRTestOperation::DeleteLabel}, {"the save", KRTestOperation::Save}};
    picker->reloadData();
    picker->setIsEditing_animate(true, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the message from the first failure cannot satisfy the
        // second.
        testing_support::LogCapture log;
        KRTestFailOperation(c.failing);
        deleteRow({1, 0});
        EXPECT_TRUE(host->events.empty());
        EXPECT_TRUE(stored("Boat"));
        // The second case depends on this as well: it deletes row 0 again and expects Boat to be
        // there.
        EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Boat", "Gym", "Add Custom Label"}));
        EXPECT_TRUE(picker->isEditing());
        EXPECT_TRUE(log.contains("Could not delete a custom label from the contacts database"));
        // Lifts the injected failure, so the next case fails only at the step it names.
        KRTestClearInjectedFailures();
    }
}

}  // namespace
