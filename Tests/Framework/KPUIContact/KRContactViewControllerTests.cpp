/*
 * Checks how a contact card displays, edits, saves, links and presents, by driving it in a test
 * window over a test database. The common path saves a person, looks it up again as the contact to
 * open, shows the card in a navigation controller, acts through bar buttons or table delegate
 * methods, and settles the driver before looking. Results are read from the shown rows, from a
 * recording host, and from a newly opened handle that sees what was really saved. Loops that open
 * several cards share one fixture card, navigation controller and host, so they reset these
 * between rounds where a check depends on it.
 */
#include "KPUIContact/KRContactViewController.h"

#include "CardControllerStandIn.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/IndexPath+KRContactView.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRContactCardOwner.h"
#include "KPUIContact/KRGlimcallCell.h"
#include "KPUIContact/KRLinkedCardsCell.h"
#include "KPUIContact/KRLinkedCardsPlaceholderCell.h"
#include "KRPixelAlignment.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KPUIContact/KRSpacerGroupItem.h"
#include "KRStyleProvider.h"

#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/ActivityViewController.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Application.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/Device.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/TabBarController.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using base::Ref;
using base::RefPtr;

// Owned strings made from the property constants, so they compare directly with the lists of names
// the card returns and can be passed to the helpers as they are.
const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);

// The host of a card: it records what the card reports.
class CardHost final : public base::Object,
                       public KRContactViewControllerDelegate,
                       public KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact,
                       public KRContactViewControllerDelegate::Opt_contactViewController_didChangeToEditMode {
public:
    // The contact may be null, as it is after Cancel. That still adds a null entry to completions,
    // so a test can tell "completed with nothing" from "never completed".
    void contactViewController_didCompleteWithContact(KRContactViewController*, KPContact* contact) override {
        completions.emplace_back(contact);
        events.push_back(contact ? "complete" : "complete(none)");
    }
    // Mode changes go into the same list as completions, which lets a test check the order in
    // which the two were reported.
    void contactViewController_didChangeToEditMode(KRContactViewController*, bool editing) override {
        events.push_back(editing ? "edit" : "display");
    }
    // Holds references, so a reported contact can still be compared after the card has moved on to
    // another one.
    std::vector<RefPtr<KPContact>> completions;
    std::vector<std::string> events;
};

// Fixture for one shown card at a time. Some helpers prepare or read database state (savedPerson,
// unified, storedNumbers), others act on the card as a user would (show, the tap helpers,
// typeIntoFirstRow). The tap helpers and show settle the driver themselves, so a test needs its
// own settle only after calling the card directly.
class KRContactViewControllerTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        // A new host for each test, so its records start out empty.
        host = base::adoptRef(new CardHost);
    }
    // The order matters: the navigation controller goes before the card it holds, and the card
    // before the host, which it knows through a plain pointer. The host is thus still there if the
    // card reports something while it is torn down.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        host = nullptr;
        // The video-call row asked the capabilities; the manager goes while
        // the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // A saved person named Ann with these phone numbers (label home).
    Ref<KPMutableContact> savedPerson(const std::vector<std::string>& numbers, KRKinrollRef into = nullptr) {
        Ref<KPMutableContact> person = KPMutableContact::contact();
        person->setGivenName("Ann");
        person->setFamilyName("Lee");
        // With no numbers the phone property is left unset rather than set to an empty list, so
        // the person has no phone values at all.
        if (!numbers.empty()) {
            KPLabeledValues values;
            for (const std::string& number : numbers)
                values.push_back(KPLabeledValue::labeledValueWithLabel_value(
                    std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue(number))));
            person->setPhoneNumbers(values);
        }
        // EXPECT is used because gtest's ASSERT macros work only in functions returning void, and
        // this one returns the person. A null "into" means the fixture's own handle.
        EXPECT_TRUE(person->saveContactInKinroll(into ? into : kinroll.get()));
        return person;
    }
    // Looks the person up by record ID on the fixture's handle, so the card opens on a contact
    // made from the record and not on the object the test edited. The person must have been saved
    // first, or there is no record to find.
    Ref<KPContact> unified(const KPContact& person) {
        return KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), person.recordID()))
            .releaseNonNull();
    }
    // The card in a navigation controller in the window, shown.
    void show(Ref<KPContact> contact) {
        // Replaces the fixture's previous card and navigation controller. The delegate is set
        // before the card enters the window, so the host hears whatever the card reports from its
        // first appearance on.
        card = KRContactViewController::initWithContact(std::move(contact));
        card->setContactDelegate(host.get());
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // Performs the button's action on its target directly, without a simulated touch, then settles
    // so the mode change or save has finished when the caller looks.
    void tapBarButton(tk::BarButtonItem* item) {
        // A failed ASSERT leaves this helper alone, not the test: a missing button is reported
        // here without being dereferenced, and the calling test carries on.
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    // Edit and Done share the right-hand button, so tapEdit and tapDone make the same call. Which
    // one takes effect depends on the mode the card is in; the two names state what the test
    // means.
    void tapEdit() { tapBarButton(card->navigationItem()->rightBarButtonItem()); }
    void tapDone() { tapBarButton(card->navigationItem()->rightBarButtonItem()); }
    // The left-hand button is Cancel only while the card is editing.
    void tapCancel() { tapBarButton(card->navigationItem()->leftBarButtonItem()); }

    std::vector<std::string> shownValues(const std::string& property) {
        return CardWindowTest::shownValues(*card, property);
    }
    void typeIntoFirstRow(const std::string& property, const std::string& text) {
        CardWindowTest::typeIntoFirstRow(*card, property, text);
    }
    // Reads through a newly opened handle, so changes still pending on the fixture's handle do not
    // show up. A record that no longer exists gives an empty list. Pass identifiers to learn the
    // multi-value identifiers as well.
    std::vector<std::string> storedNumbers(KRRecordID id, std::vector<int32_t>* identifiers = nullptr) {
        Ref<KRKinroll> fresh = open();
        std::vector<std::string> numbers;
        // Unifying is turned off, so the numbers of linked records are not mixed into this
        // record's own.
        RefPtr<KPContact> stored =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        if (!stored) return numbers;
        // A contact without a phone property yields no list; an empty one stands in for it and the
        // loop does nothing.
        for (const Ref<KPLabeledValue>& value : stored->phoneNumbers().value_or(KPLabeledValues())) {
            if (auto phone = value->value().asObjectOf<KPPhoneNumber>())
                numbers.push_back(phone->stringValue().value_or(""));
            // Appended for each stored value, even one that holds no KPPhoneNumber and so adds no
            // number. The caller's vector is not cleared first.
            if (identifiers) identifiers->push_back(value->multiValueIdentifier());
        }
        return numbers;
    }

    // The card gets this object as a plain pointer, so this reference has to keep it alive for as
    // long as a card may report to it.
    RefPtr<CardHost> host;
    RefPtr<KRContactViewController> card;
    RefPtr<tk::NavigationController> navigation;
};

// ---- Creation ------------------------------------------------------------------------

TEST_F(KRContactViewControllerTests, CreationBuildsOnlyGroupsAndEditableContacts) {
    // Creating the card prepares data without loading the view: the property groups exist in full,
    // while the display sections picked from them stay empty until a reload can run.
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    card = KRContactViewController::initWithContact(unified(*person));
    EXPECT_FALSE(card->isViewLoaded());
    EXPECT_TRUE(card->needsReload());
    ASSERT_EQ(card->mutableContacts().size(), 1u);
    // The editable contact carries the saved record's ID, so a later save changes that record
    // instead of adding one.
    EXPECT_TRUE(dynamic_cast<KPMutableContact*>(card->mutableContacts()[0].ptr()));
    EXPECT_EQ(card->mutableContacts()[0]->recordID(), person->recordID());
    EXPECT_EQ(card->propertyGroups().size(), KRContactView::allCardProperties().size());
    EXPECT_TRUE(card->displayGroups().empty());
    // Before the view exists a reload waits.
    card->reloadData();
    EXPECT_TRUE(card->needsReload());
    EXPECT_TRUE(card->displayGroups().empty());
}

TEST_F(KRContactViewControllerTests, ReadOnlyContactGetsOneNewEditableContactWithItsNames) {
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.readOnly = true;
    // The record is seeded straight into a read-only source, because savedPerson would put it in a
    // writable one.
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    ASSERT_TRUE(source);
    KRRecordRef seeded =
        KRTestSeedPerson(kinroll.get(), source, {{kKRPersonFirstNameProperty, base::Value(std::string("Bo"))}});
    ASSERT_TRUE(seeded);
    Ref<KPContact> contact = KPContact::initWithRecord(seeded).releaseNonNull();
    // Guards the set-up: on a writable contact the checks below would be testing something else.
    ASSERT_TRUE(contact->isReadonly());
    card = KRContactViewController::initWithContact(contact);
    // The second entry is the added contact. It has no valid record ID because it has not been
    // saved, and it takes over the name so that a later linked record is recognisable.
    ASSERT_EQ(card->mutableContacts().size(), 2u);
    KPContact* editable = card->mutableContacts()[1].ptr();
    EXPECT_FALSE(editable->isReadonly());
    EXPECT_FALSE(editable->hasValidRecordID());
    EXPECT_EQ(editable->givenName(), "Bo");
    EXPECT_FALSE(editable->phoneNumbers());
}

TEST_F(KRContactViewControllerTests, DisplayedPropertiesNoneRestoresAll) {
    card = KRContactViewController::initWithContact(unified(*savedPerson({})));
    card->setDisplayedProperties(std::vector<std::string>{kPhones});
    EXPECT_EQ(card->displayedProperties(), std::vector<std::string>{kPhones});
    // Passing no list brings back the full set, so the earlier choice of phones alone does not
    // linger.
    card->setDisplayedProperties(std::nullopt);
    EXPECT_EQ(card->displayedProperties(), KRContactView::allCardProperties());
}

// ---- Sections ------------------------------------------------------------------------

TEST_F(KRContactViewControllerTests, DisplaySectionsFollowTheOptions) {
    // Each case pairs the options with the sections expected from them. Making phones the primary
    // property takes the phone group out of its own section and brings up the primary property's
    // actions group in its stead, so those two flags swap between the first and second case.
    struct Case {
        const char* name;
        std::optional<std::string> primaryProperty;
        bool hideCardActions;
        bool phoneSectionShown;
        bool primaryGroupShown;
        bool cardActionsShown;
    };
    const Case cases[] = {
        {"plain", std::nullopt, false, true, false, true},
        {"primary phones", kPhones, false, false, true, true},
        {"hidden card actions", std::nullopt, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(unified(*savedPerson({"555-0100"})));
        card->setPrimaryProperty(c.primaryProperty);
        card->setHideCardActions(c.hideCardActions);
        // One action, even with no target, gives the actions group a row. Without it the group
        // would be missing for being empty, and hideCardActions would prove nothing.
        card->cardActionsGroup()->addActionWithTitle_target_selector("Share", nullptr, tk::Selector());
        // The options were set on a card already on screen, so the sections are rebuilt before
        // they are looked up.
        card->reloadData();
        // indexOfGroup gives -1 for a group that has no section in the current mode.
        auto shows = [&](const KRCardGroup* group) { return card->indexOfGroup(group) >= 0; };
        EXPECT_EQ(shows(card->cardGroupForProperty(kPhones)), c.phoneSectionShown);
        EXPECT_EQ(shows(card->cardPrimaryPropertyActionsGroup()), c.primaryGroupShown);
        EXPECT_EQ(shows(card->cardActionsGroup()), c.cardActionsShown);
        EXPECT_FALSE(shows(card->cardGroupForProperty(kEmails)));  // no values, no section
        // The window lets go of its root and settles before the references are dropped, so the
        // next case starts with no card on screen.
        window->setRootViewController(nullptr);
        driver->settle();
        navigation = nullptr;
        card = nullptr;
    }
}

TEST_F(KRContactViewControllerTests, GroupsPlacedAfterASkippedGroupStillAppear) {
    show(unified(*savedPerson({"555-0100"})));
    // The extra group is tied to the e-mail group, which this person leaves empty. Its action
    // gives it a row of its own, so it qualifies for a section even though its neighbour does not.
    Ref<KRCardGroup> extra = KRCardGroup::groupForContact(card->contact());
    extra->addActionWithTitle_target_selector("Extra", nullptr, tk::Selector());
    // The e-mail group has no rows and is skipped; what follows it is not.
    card->addCardGroup_afterGroup(extra, card->cardGroupForProperty(kEmails));
    card->reloadData();
    int64_t phones = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    // The extra group keeps the place the e-mail group would have had, after phones, although the
    // e-mail group itself has index -1.
    int64_t after = card->indexOfGroup(extra.ptr());
    EXPECT_GE(phones, 0);
    EXPECT_GT(after, phones);
    EXPECT_EQ(card->indexOfGroup(card->cardGroupForProperty(kEmails)), -1);
}

TEST_F(KRContactViewControllerTests, EditingShowsEveryPropertyGroupInCardOrder) {
    show(unified(*savedPerson({"555-0100"})));
    tapEdit();
    ASSERT_TRUE(card->isEditing());
    // Only property groups are collected; the cast skips groups of other kinds. Comparing the
    // result with the full list checks order and completeness at once, including properties for
    // which this person has no value.
    std::vector<std::string> shown;
    for (const Ref<KRCardGroup>& group : card->editingGroups())
        if (auto* property = dynamic_cast<KRCardPropertyGroup*>(group.ptr())) shown.push_back(property->property());
    EXPECT_EQ(shown, KRContactView::allCardProperties());
    // Editing runs in a table of its own, which is why tests ask for contactView() again after
    // switching modes instead of keeping the display table.
    EXPECT_EQ(card->tableView(), card->editingContactView());
}

// ---- Heights -------------------------------------------------------------------------

TEST_F(KRContactViewControllerTests, DisplayRowsOfASectionGetTheirEdgePadding) {
    struct Case {
        const char* name;
        std::vector<std::string> numbers;
        std::vector<float> extra;  // over the measured single-line height, per row
    };
    // A section has 7 points of padding, split between its first and last row. With three rows
    // that is 3.5, 0 and 3.5; a single row is both first and last and takes 3.5 + 3.5 = 7.
    const Case cases[] = {
        {"single row", {"555-0100"}, {7}},
        {"two rows", {"555-0100", "555-0101"}, {3.5f, 3.5f}},
        {"three rows", {"555-0100", "555-0101", "555-0102"}, {3.5f, 0, 3.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(unified(*savedPerson(c.numbers)));
        KRContactView* table = card->contactView();
        int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
        ASSERT_GE(section, 0);
        // Height of a cell without padding. The padding is added before rounding to the view's
        // scale, so the expected value rounds the sum and not its parts.
        const float base = KRPropertyCell::cellHeight();
        for (size_t row = 0; row < c.extra.size(); ++row)
            EXPECT_FLOAT_EQ(card->tableView_heightForRowAtIndexPath(table, tk::IndexPath{section, int64_t(row)}),
                            KRUIRoundToViewScale(base + c.extra[row], table))
                << "row " << row;
        // The card is taken down between cases, because the next one shows a person with a
        // different number of rows.
        window->setRootViewController(nullptr);
        driver->settle();
        navigation = nullptr;
        card = nullptr;
    }
}

TEST_F(KRContactViewControllerTests, MergedValuesStillPadTheLastShownRow) {
    // Two linked records sharing one number and holding one more each: three
    // shown rows from four values.
    Ref<KPMutableContact> first = savedPerson({"555-0100", "555-0111"});
    Ref<KPMutableContact> second = savedPerson({"555-0100", "555-0122"});
    // Linking makes both records part of one unified contact, so the card gathers the numbers of
    // both and shows the shared 555-0100 once.
    ASSERT_TRUE(first->linkToContact(second.ptr()));
    show(unified(*first));
    KRContactView* table = card->contactView();
    KRCardPropertyGroup* phones = card->cardGroupForProperty(kPhones);
    int64_t section = card->indexOfGroup(phones);
    ASSERT_GE(section, 0);
    int64_t rows = table->numberOfRowsInSection(section);
    // Makes sure that values were merged. If padding went by the items, the last of four would be
    // index 3, and the last shown row, index 2, would be taken for a middle row and get no
    // padding.
    ASSERT_LT(size_t(rows), phones->propertyItems().size());
    const float base = KRPropertyCell::cellHeight();
    EXPECT_FLOAT_EQ(card->tableView_heightForRowAtIndexPath(table, tk::IndexPath{section, rows - 1}),
                    KRUIRoundToViewScale(base + 3.5f, table));
}

TEST_F(KRContactViewControllerTests, EditingRowsAreFlatAndUnmeasuredRowsEstimate44) {
    show(unified(*savedPerson({"555-0100"})));
    tapEdit();
    KRContactView* table = card->contactView();
    int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    // Row 5 lies past the two rows of this section, the value and the placeholder, so it has no
    // measured height and the estimate falls back to 44.
    EXPECT_FLOAT_EQ(card->tableView_estimatedHeightForRowAtIndexPath(table, tk::IndexPath{section, 5}), 44);
    // In editing the sole value gets 44 flat, without the 7 points of padding it would have in
    // display.
    EXPECT_FLOAT_EQ(card->tableView_heightForRowAtIndexPath(table, tk::IndexPath{section, 0}), 44);
}

// Reloading an open card shows its rows with the cells it showed them with,
// however often it reloads.
TEST_F(KRContactViewControllerTests, ReloadsOfAnOpenCardBuildNoCellsAnew) {
    show(unified(savedPerson({"415 555 0100", "415 555 0101", "415 555 0102"})));
    KRContactView* table = card->contactView();
    // The cell pointers are kept to compare identities later; matching texts alone would not show
    // whether the cells were rebuilt.
    const std::vector<tk::TableViewCell*> shown = table->visibleCells();
    ASSERT_FALSE(shown.empty());
    // If a reload made further cells, this list would grow, so its size is compared as well as the
    // visible cells.
    const size_t recorded = table->cellsToBeReusedOnDealloc().size();
    const std::vector<std::string> numbers = shownValues(kPhones);
    // Several rounds, so that growth which starts only after the first reload is caught too.
    for (int i = 0; i < 3; ++i) {
        card->reloadData();
        driver->settle();
    }
    std::vector<tk::TableViewCell*> again = table->visibleCells();
    // Compared as sets, because a reload may hand the same cells to different rows. Which cells
    // are used matters here, not which row each one serves.
    EXPECT_EQ(std::set<tk::TableViewCell*>(again.begin(), again.end()),
              std::set<tk::TableViewCell*>(shown.begin(), shown.end()));
    EXPECT_EQ(table->cellsToBeReusedOnDealloc().size(), recorded);
    // Reused cells must still show the right values, in the right order.
    EXPECT_EQ(shownValues(kPhones), numbers);
}

// Every cell the card gives out carries its row item, reports to the card and
// follows the card's options, in both modes; in editing the value cells take
// the label column of their section.
TEST_F(KRContactViewControllerTests, GivenOutCellsTakeTheRowTheDelegatesAndTheOptions) {
    // Turns off one option at a time, so a cell that follows the wrong option fails in one of the
    // cases.
    const struct { bool allowsEditing, allowsActions; } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "editing " << c.allowsEditing << ", actions " << c.allowsActions);
        // Built by hand rather than with show(), because the options have to be set before the
        // card gives out its first cells.
        card = KRContactViewController::initWithContact(unified(*savedPerson({"415 555 0100", "415 555 0101"})));
        card->setAllowsEditing(c.allowsEditing);
        card->setAllowsActions(c.allowsActions);
        card->setShouldShowLinkedContacts(true);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();

        for (bool editing : {false, true}) {
            SCOPED_TRACE(editing ? "editing" : "display");
            if (editing) {
                // Editing is switched on directly and not through the Edit button, so the case
                // that does not allow editing goes through both modes as well.
                card->setEditing_animated(true, false);
                driver->settle();
            }
            KRContactView* table = card->contactView();
            table->layoutIfNeeded();
            size_t valueCells = 0, simpleCells = 0;
            for (int64_t section = 0; section < table->numberOfSections(); ++section) {
                for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                    // The cast gives null both when the table has no cell for the row and when the
                    // cell is of another kind; either way there is nothing to check.
                    auto* cell = dynamic_cast<KRContactCell*>(table->cellForRowAtIndexPath({section, row}));
                    if (!cell) continue;
                    // The cell must hold the very item the card keeps for that row, since taps and
                    // edits on the cell act on that item.
                    EXPECT_EQ(cell->cardGroupItem(), card->_itemAtIndexPath({section, row}));
                    if (auto* value = dynamic_cast<KRPropertyCell*>(cell)) {
                        ++valueCells;
                        EXPECT_EQ(value->delegate(), card.get());
                        EXPECT_EQ(value->presentingDelegate(), card->presentingDelegate());
                        EXPECT_EQ(value->allowsEditing(), c.allowsEditing);
                        // A section without a measured label width, or with one of zero, is passed
                        // over. Otherwise the label column is held between 44 and 80 points: a
                        // cached width of 30 gives 44, 60 stays 60, and 100 gives 80.
                        auto width = card->cachedLabelWidth().find(section);
                        if (editing && width != card->cachedLabelWidth().end() && width->second > 0) {
                            EXPECT_FLOAT_EQ(value->labelWidth(), std::clamp(width->second, 44.0f, 80.0f));
                        }
                    }
                    if (auto* simple = dynamic_cast<KRPropertySimpleCell*>(cell)) {
                        ++simpleCells;
                        EXPECT_EQ(simple->allowsActions(), c.allowsActions);
                    }
                    // Starts out as the card itself, so a cell of none of the kinds below passes.
                    // For those kinds the cell's own delegate replaces it and has to turn out to
                    // be the card.
                    KRPropertyCellDelegate* reportsTo = card.get();
                    if (auto* linked = dynamic_cast<KRLinkedCardsCell*>(cell)) reportsTo = linked->delegate();
                    if (auto* add = dynamic_cast<KRLinkedCardsPlaceholderCell*>(cell)) reportsTo = add->delegate();
                    if (auto* call = dynamic_cast<KRGlimcallCell*>(cell)) reportsTo = call->delegate();
                    EXPECT_EQ(reportsTo, card.get());
                }
            }
            // Ensures that the loops met cells of both kinds; without this, a table that gave out
            // no cells would pass unnoticed.
            EXPECT_GT(valueCells, 0u);
            EXPECT_GT(simpleCells, 0u);
        }
        window->setRootViewController(nullptr);
        driver->settle();
        navigation = nullptr;
        card = nullptr;
    }
}

TEST_F(KRContactViewControllerTests, LabelWidthsOnlyGrow) {
    card = KRContactViewController::initWithContact(unified(*savedPerson({})));
    // The first argument is the width, the second the section. After 30 for section 2, the smaller
    // 20 and 0 change nothing, while 40 replaces it. A row with a short label therefore cannot
    // narrow the column that a longer one needs.
    card->_setLabelWidth_forGroup(30, 2);
    card->_setLabelWidth_forGroup(20, 2);
    card->_setLabelWidth_forGroup(0, 2);
    EXPECT_FLOAT_EQ(card->cachedLabelWidth().at(2), 30);
    card->_setLabelWidth_forGroup(40, 2);
    EXPECT_FLOAT_EQ(card->cachedLabelWidth().at(2), 40);
}

// ---- Editing, Done and Cancel, end to end --------------------------------------------

TEST_F(KRContactViewControllerTests, DoneSavesTheTypedNumberUnderTheSameIdentifier) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    // The identifiers are read before the edit, so the test can tell a value changed in place from
    // one removed and added again, which would get a new identifier.
    std::vector<int32_t> before;
    storedNumbers(person->recordID(), &before);
    // Counted before editing: Done has to change the existing record and leave the number of
    // people as it was.
    const int64_t people = KRKinrollGetPersonCount(kinroll.get());
    show(unified(*person));
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0100"});
    tapEdit();
    ASSERT_TRUE(card->isEditing());
    typeIntoFirstRow(kPhones, "555-0199");
    tapDone();
    EXPECT_FALSE(card->isEditing());
    std::vector<int32_t> after;
    EXPECT_EQ(storedNumbers(person->recordID(), &after), std::vector<std::string>{"555-0199"});
    EXPECT_EQ(after, before);
    // Counted through a new handle, so that only saved people are included.
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people);
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0199"});
    // The mode switches before the completion.
    EXPECT_EQ(host->events, (std::vector<std::string>{"edit", "display", "complete"}));
    ASSERT_EQ(host->completions.size(), 1u);
    // The host gets the contact the card shows after the save, not the object that was being
    // edited.
    EXPECT_EQ(host->completions[0].get(), card->contact());
}

TEST_F(KRContactViewControllerTests, CancelDropsTheTypedNumber) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person));
    tapEdit();
    typeIntoFirstRow(kPhones, "555-0199");
    tapCancel();
    EXPECT_FALSE(card->isEditing());
    // Checked in the database and then on the card: Cancel must neither store the typed number nor
    // leave it on screen.
    EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0100"});
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0100"});
    // Cancel counts as a completion, but one that carries no contact.
    ASSERT_EQ(host->completions.size(), 1u);
    EXPECT_FALSE(host->completions[0]);
    // A later Done without changes stores nothing of it either.
    tapEdit();
    tapDone();
    EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0100"});
}

// A Done that stores nothing tells the user so, keeps the card editing with
// the edits, and tells the host of no completion.
TEST_F(KRContactViewControllerTests, AFailedDoneShowsTheAlertKeepsEditingAndReportsNoCompletion) {
    // Both cases make Done fail, the first through a refused save and the second because the
    // record is gone. The user sees the same alert in both; what may happen afterwards differs.
    struct Case {
        const char* name;
        bool deletedElsewhere;
    };
    for (const Case& c : {Case{"the database refuses the save", false}, Case{"deleted elsewhere", true}}) {
        SCOPED_TRACE(c.name);
        // The host is shared by both cases, and the first one ends with a completion of its own.
        host->completions.clear();
        Ref<KPMutableContact> person = savedPerson({"555-0100"});
        show(unified(*person));
        tapEdit();
        typeIntoFirstRow(kPhones, "555-0199");
        if (c.deletedElsewhere) {
            // The removal is made and saved through a second handle, as if by another program,
            // while the card is still editing the record.
            Ref<KRKinroll> other = open();
            ASSERT_TRUE(
                KRKinrollRemoveRecord(other.get(), KRKinrollGetPersonWithRecordID(other.get(), person->recordID())));
            ASSERT_TRUE(KRKinrollSave(other.get()));
        } else {
            // Armed just before Done, so that the saves made by savedPerson are not the ones
            // refused. It refuses a single save: the later saves of this case succeed without it
            // being reset.
            KRTestFailOperation(KRTestOperation::Save);
        }
        tapDone();

        std::vector<Ref<tk::AlertView>> alerts = tk::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Unable to Save Contact");
        EXPECT_EQ(alerts[0]->message(), "Your changes could not be saved. Please try again.");
        EXPECT_TRUE(card->isEditing());
        EXPECT_TRUE(host->completions.empty());
        // The typed text must survive the failure, or the user would have to enter it again.
        EXPECT_EQ(shownValues(kPhones).front(), "555-0199");
        // Closed before going on, so that the later check for no alert, and the count of one in
        // the next case, see new alerts only.
        tk::AlertView::dismissAllForTesting();
        // A deleted record must not be brought back by the failed save. There is nothing left to
        // store into, so the retry below is skipped.
        if (c.deletedElsewhere) {
            Ref<KRKinroll> fresh = open();
            EXPECT_FALSE(KRKinrollGetPersonWithRecordID(fresh.get(), person->recordID()));
            continue;
        }
        EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0100"});
        // The refused value is not left pending for the handle's next save.
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0100"});
        // The edit is still there: Done again stores it, with no alert.
        tapDone();
        EXPECT_FALSE(card->isEditing());
        EXPECT_TRUE(tk::AlertView::visibleAlerts().empty());
        EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0199"});
        // One completion for two taps on Done: the failed attempt reported none.
        EXPECT_EQ(host->completions.size(), 1u);
    }
}

TEST_F(KRContactViewControllerTests, OutsideChangeWhileEditingWaitsForTheEndOfEditing) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person));
    tapEdit();
    typeIntoFirstRow(kPhones, "555-0199");
    {
        Ref<KRKinroll> other = open();
        // The outside edit goes through its own handle and touches a different property from the
        // one being edited, so both changes can survive.
        Ref<KPMutableContact> elsewhere =
            KPMutableContact::initWithRecord(KRKinrollGetPersonWithRecordID(other.get(), person->recordID()));
        elsewhere->setFamilyName("Park");
        ASSERT_TRUE(elsewhere->saveContact());
    }
    // Moves the run loop on by two poll intervals, which leaves room for a poll to notice the
    // outside save.
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval * 2);
    driver->settle();
    // The change has arrived by now, but neither the mode nor the typed number may be disturbed by
    // it.
    EXPECT_TRUE(card->isEditing());
    EXPECT_EQ(shownValues(kPhones).front(), "555-0199");
    tapDone();
    EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0199"});
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0199"});
    // The outside change is kept, not written over by the card's save.
    Ref<KRKinroll> fresh = open();
    // After Done the record holds both edits: the number from the card and the family name from
    // the other handle.
    EXPECT_EQ(KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(fresh.get(), person->recordID()))->familyName(),
              "Park");
}

TEST_F(KRContactViewControllerTests, ReadOnlyContactGainsOneLinkedRecordOnlyWhenChanged) {
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.readOnly = true;
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    KRRecordRef seeded =
        KRTestSeedPerson(kinroll.get(), source, {{kKRPersonFirstNameProperty, base::Value(std::string("Bo"))}});
    ASSERT_TRUE(seeded);
    // Counted after seeding, so the read-only person is already included and later differences
    // come from the card alone.
    const int64_t people = KRKinrollGetPersonCount(kinroll.get());
    show(KPContact::initWithRecord(seeded).releaseNonNull());

    // Done without a change adds nothing.
    tapEdit();
    tapDone();
    // The extra editable contact made for a read-only record is not saved while it holds nothing
    // but the copied name.
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people);

    // One new phone: one new record, linked to the shown one.
    tapEdit();
    int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    ASSERT_GE(section, 0);
    // The person has no phones, so row 0 is the placeholder; adding there makes an empty value row
    // in which the next line can type.
    card->addEditingItemAtIndexPath(tk::IndexPath{section, 0});
    driver->settle();
    typeIntoFirstRow(kPhones, "555-0142");
    tapDone();
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people + 1);
    EXPECT_FALSE(card->isEditing());
    // The list of linked contacts includes the shown record itself, so 2 means the read-only
    // record and the new one.
    EXPECT_EQ(card->contact()->linkedContacts().size(), 2u);
    // The number sits on the new record but appears on the card, since the card shows the linked
    // records as one contact.
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0142"});
}

// ---- Navigation buttons --------------------------------------------------------------

TEST_F(KRContactViewControllerTests, NoEditButtonWithoutAccess) {
    // Set before the card is shown, because the card decides on its Edit button when it sets up
    // its navigation item.
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusDenied);
    show(unified(*savedPerson({"555-0100"})));
    EXPECT_FALSE(card->navigationItem()->rightBarButtonItem());
    // The status lives outside the fixture and is put back by hand. The check above is an EXPECT,
    // so this line is reached even if it fails.
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
}

// ---- Content size and restoration ----------------------------------------------------

TEST_F(KRContactViewControllerTests, RestorationFindsTheContactAgain) {
    Ref<KPMutableContact> person = savedPerson({});
    card = KRContactViewController::initWithContact(unified(*person));
    EXPECT_EQ(card->restorationIdentifier(), "ContactCard");
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    // The coder is kept for two restorations: one while the person exists and one after the person
    // has been deleted.
    card->encodeRestorableStateWithCoder(*coder);
    RefPtr<KRContactViewController> restored =
        KRContactViewController::viewControllerWithRestorationIdentifierPath_coder({"ContactCard"}, *coder);
    ASSERT_TRUE(restored);
    // The restored card is compared by record ID, since it makes its own contact object.
    EXPECT_EQ(restored->contact()->recordID(), person->recordID());
    restored = nullptr;

    ASSERT_TRUE(person->deleteContact());
    // With the record gone, restoration gives no card at all instead of an empty one.
    EXPECT_FALSE(KRContactViewController::viewControllerWithRestorationIdentifierPath_coder({"ContactCard"}, *coder));
}

// ---- Rows added and removed under the table's batch checks --------------------------

TEST_F(KRContactViewControllerTests, AFullPhoneSectionTurnsItsPlaceholderIntoTheValueAndBack) {
    // The rule allows two phone numbers for a person. With so low a limit a single addition fills
    // the section, which is when the placeholder row has to go.
    KRTestSourceSeed seed;
    seed.name = "Limited";
    seed.hasPolicy = true;
    KRTestPolicyRule rule;
    rule.recordType = kKRPersonType;
    rule.property = kKRPersonPhoneProperty;
    rule.maximumCount = 2;
    seed.policyRules.push_back(rule);
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    ASSERT_TRUE(source);
    // Makes the limited source the default, so savedPerson creates the person under its rule.
    ASSERT_TRUE(KRTestSetDefaultSource(kinroll.get(), source));
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person));
    tapEdit();
    KRContactView* table = card->contactView();
    KRCardPropertyGroup* phones = card->cardGroupForProperty(kPhones);
    // Kept for the whole test: rows come and go inside this section, but its place among the
    // sections does not change.
    const int64_t section = card->indexOfGroup(phones);
    ASSERT_GE(section, 0);
    ASSERT_EQ(table->numberOfRowsInSection(section), 2);  // the value, the placeholder
    ASSERT_TRUE(card->_itemAtIndexPath(tk::IndexPath{section, 1}));
    EXPECT_TRUE(dynamic_cast<KRPropertyPlaceholderItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 1})));

    // The second value fills the section: the placeholder row becomes it.
    card->addEditingItemAtIndexPath(tk::IndexPath{section, 1});
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(section), 2);
    EXPECT_TRUE(dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 1})));
    // Two of two values are present, so the group takes no more and offers no placeholder.
    EXPECT_FALSE(phones->canAddEditingItem());

    // Removing one brings the placeholder back as the last row.
    auto* first = dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 0}));
    ASSERT_TRUE(first);
    // Removing row 0 leaves one value, which moves up to row 0, and brings the placeholder back at
    // row 1. The row count is 2 once more, although a row has gone.
    card->removeEditingItem_atIndexPath(first, tk::IndexPath{section, 0});
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(section), 2);
    EXPECT_TRUE(dynamic_cast<KRPropertyPlaceholderItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 1})));

    // Below the maximum a new value is inserted above the placeholder.
    card->addEditingItemAtIndexPath(tk::IndexPath{section, 1});
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(section), 2);
    auto* second = dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 1}));
    ASSERT_TRUE(second);
    // The higher row is removed first, so the index used for the other one is still right. After
    // the first removal a value and the placeholder remain; after the second, the placeholder
    // alone.
    card->removeEditingItem_atIndexPath(second, tk::IndexPath{section, 1});
    card->removeEditingItem_atIndexPath(
        dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 0})), tk::IndexPath{section, 0});
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(section), 1);
    // From zero values to one, the limit of two is not reached, so this is a true insertion: the
    // value takes row 0 and the placeholder moves to row 1.
    card->addEditingItemAtIndexPath(tk::IndexPath{section, 0});
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(section), 2);
    EXPECT_TRUE(dynamic_cast<KRPropertyPlaceholderItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 1})));
}

// ---- Merging -------------------------------------------------------------------------

TEST_F(KRContactViewControllerTests, CancelAfterAMergeLeavesTheHandleAsItWas) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    Ref<KPMutableContact> other = savedPerson({"555-0177"});
    show(unified(*person));
    tapEdit();
    // Merging while editing brings the other person's number onto the card beside its own, as
    // unsaved edits: 555-0100 and 555-0177.
    card->setMergeContact(unified(*other).ptr());
    driver->settle();
    EXPECT_EQ(shownValues(kPhones).size(), 2u);
    tapCancel();
    EXPECT_EQ(shownValues(kPhones), std::vector<std::string>{"555-0100"});
    // Nothing merged waits on the handle for its next save.
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0100"});
}

// ---- Database changes ----------------------------------------------------------------

TEST_F(KRContactViewControllerTests, AnUnknownContactRegistersNoChangeCallback) {
    // With no handle there is nothing to register with, and nothing to
    // unregister from when the card goes.
    EXPECT_NO_THROW(card = KRContactViewController::initWithContact(KPContact::contact()));
    ASSERT_TRUE(card);
    // Loads the view, because a reload is put off while there is none; only then can needsReload()
    // become false.
    card->view();
    card->reloadData();
    EXPECT_FALSE(card->needsReload());
    // Letting the card go runs its clean-up, which must cope with never having registered.
    EXPECT_NO_THROW(card = nullptr);
}

TEST_F(KRContactViewControllerTests, AReleasedCardHearsNoMoreChanges) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person));
    // The window, the navigation controller and the fixture all let go of the card, so it is gone
    // before the counter is read.
    window->setRootViewController(nullptr);
    driver->settle();
    navigation = nullptr;
    card = nullptr;
    // Taken after the card has gone. A callback still registered for it would raise the counter
    // when the change below is noticed.
    const int before = KRTestGetCounters().externalCallbacks;
    {
        Ref<KRKinroll> other = open();
        Ref<KPMutableContact> elsewhere =
            KPMutableContact::initWithRecord(KRKinrollGetPersonWithRecordID(other.get(), person->recordID()));
        elsewhere->setFamilyName("Park");
        ASSERT_TRUE(elsewhere->saveContact());
    }
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval * 2);
    // The change was really saved and two poll intervals have passed, so an unchanged counter
    // means nobody was called.
    EXPECT_EQ(KRTestGetCounters().externalCallbacks, before);
}

TEST_F(KRContactViewControllerTests, OutsideChangeOutsideEditingShowsAtOnce) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person));
    {
        Ref<KRKinroll> other = open();
        Ref<KPMutableContact> elsewhere =
            KPMutableContact::initWithRecord(KRKinrollGetPersonWithRecordID(other.get(), person->recordID()));
        // The person was saved with one number, so the list is known to be there. The new number
        // is added to the existing list, because setPhoneNumbers replaces the list as a whole.
        KPLabeledValues values = *elsewhere->phoneNumbers();
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            std::string(KPLabelWork), base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0188"))));
        elsewhere->setPhoneNumbers(values);
        ASSERT_TRUE(elsewhere->saveContact());
    }
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval * 2);
    driver->settle();
    // The test never reloads the card itself: the second number has to arrive through the change
    // notice alone.
    EXPECT_EQ(shownValues(kPhones), (std::vector<std::string>{"555-0100", "555-0188"}));
}

// ---- Text size changes ---------------------------------------------------------------

TEST_F(KRContactViewControllerTests, TextSizeChangePopsOnlyTheCardOnTop) {
    // Turned on before the card is made, since following the user's text size depends on this
    // preference.
    base::Preferences::anyApplication()->setBool("KRUserFontSizesEnabled", true);
    // A plain screen at the bottom of the stack, so that the card is not the root and there is
    // something to pop back to.
    Ref<tk::ViewController> list = tk::ViewController::create();
    navigation = tk::NavigationController::initWithRootViewController(list.ptr());
    driver->show(navigation.get());
    card = KRContactViewController::initWithContact(unified(*savedPerson({"555-0100"})));
    navigation->pushViewController_animated(card.get(), false);
    driver->settle();

    // Under another screen the card is only marked for rebuilding.
    Ref<tk::ViewController> above = tk::ViewController::create();
    navigation->pushViewController_animated(above.ptr(), false);
    driver->settle();
    driver->changeContentSizeCategory(tk::ContentSizeCategoryExtraSmall);
    driver->settle();
    // The covering screen stays where it is: popping from below it would take away something the
    // user is looking at.
    EXPECT_EQ(navigation->topViewController(), above.ptr());
    EXPECT_TRUE(card->needsReload());

    // Coming back into view carries out the rebuild that was put off, which clears the mark.
    navigation->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_FALSE(card->needsReload());
    // A different size from the last one, so that there is a change to react to. The card is on
    // top now and is popped, leaving the list.
    driver->changeContentSizeCategory(tk::ContentSizeCategorySmall);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), list.ptr());
}

// ---- Presenting ----------------------------------------------------------------------

TEST_F(KRContactViewControllerTests, DismissingAControllerNoLongerPresentedDoesNothing) {
    show(unified(*savedPerson({})));
    Ref<tk::ViewController> first = tk::ViewController::create();
    Ref<tk::ViewController> second = tk::ViewController::create();
    card->sender_presentViewController(nullptr, first.ptr());
    driver->settle();
    // Dismisses the first controller properly, so that the later call for it is truly out of date.
    card->sender_dismissViewController(nullptr, first.ptr());
    driver->settle();
    EXPECT_FALSE(card->isPresentingModalViewController());
    card->sender_presentViewController(nullptr, second.ptr());
    driver->settle();
    // A late dismissal of the first leaves the second up.
    card->sender_dismissViewController(nullptr, first.ptr());
    driver->settle();
    EXPECT_EQ(card->presentedViewController(), second.ptr());
    // Closes the second one too, so that nothing is still presented when the fixture is torn down.
    card->sender_dismissViewController(nullptr, second.ptr());
    driver->settle();
}

// Records what an action sheet tells its delegate.
class SheetListener final : public base::Object,
                            public tk::ActionSheetDelegate,
                            public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                            public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    // Clicks and dismissals are logged apart, because a sheet cancelled by the card is dismissed
    // without a click, while a tapped button gives both.
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet*, int64_t index) override {
        events.push_back("clicked " + std::to_string(index));
    }
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet*, int64_t index) override {
        events.push_back("dismissed " + std::to_string(index));
    }
    std::vector<std::string> events;
};

// Makes a sheet that reports to the given listener. It is passed by address, so the caller keeps
// the listener for as long as the sheet may report.
Ref<tk::ActionSheet> sheetFor(SheetListener& listener) {
    return tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "Sheet", &listener, "Cancel", "", {"One", "Two"});
}

TEST_F(KRContactViewControllerTests, ASheetStillShownIsCancelledWhenTheCardDisappears) {
    show(unified(*savedPerson({"555-0100"})));
    Ref<SheetListener> listener = base::adoptRef(new SheetListener);
    RefPtr<tk::ActionSheet> sheet = sheetFor(*listener);
    card->sender_presentActionSheet(nullptr, sheet.get());
    EXPECT_EQ(card->presentedActionSheet(), sheet.get());
    EXPECT_TRUE(sheet->isVisible());

    Ref<tk::ViewController> above = tk::ViewController::create();
    // Pushing another screen makes the card disappear while its sheet is still open.
    navigation->pushViewController_animated(above.ptr(), false);
    driver->settle();
    EXPECT_FALSE(sheet->isVisible());
    // A single entry: the sheet ends with the index of its cancel button and without a click, so
    // its owner takes it for a cancellation and not a choice.
    EXPECT_EQ(listener->events, std::vector<std::string>{"dismissed " + std::to_string(sheet->cancelButtonIndex())});

    // A sheet the user already answered, or one that is gone, is left alone.
    navigation->popViewControllerAnimated(false);
    driver->settle();
    // Forgets the cancellation above, so the final comparison covers the answered sheet alone.
    listener->events.clear();
    card->sender_presentActionSheet(nullptr, sheet.get());
    // The user answers the sheet, which logs the click and the dismissal. The card must not cancel
    // it a second time later on.
    sheet->tapButtonAtIndex(0);
    Ref<SheetListener> later = base::adoptRef(new SheetListener);
    // The test keeps no reference to this sheet. Once it has been dismissed, the card has to
    // report no presented sheet rather than hold on to it.
    card->sender_presentActionSheet(nullptr, sheetFor(*later).ptr());
    tk::ActionSheet::dismissAllForTesting();
    driver->settle();
    EXPECT_FALSE(card->presentedActionSheet());
    navigation->pushViewController_animated(above.ptr(), false);
    driver->settle();
    // Exactly the two entries from the tap: the card's second disappearance added nothing.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"clicked 0", "dismissed 0"}));
    sheet = nullptr;
}

TEST_F(KRContactViewControllerTests, SheetsShowFromTheTabBarElseAVisibleToolbarElseTheCard) {
    Ref<SheetListener> listener = base::adoptRef(new SheetListener);
    // The height of the view each sheet was shown in.
    auto shownHeight = [&] {
        // Clears earlier events, so that one sheet gives one event. The result is -1 if there is
        // not exactly one, or if its rectangle is malformed; no real view height matches that.
        driver->recorder().clear();
        Ref<tk::ActionSheet> sheet = sheetFor(*listener);
        card->sender_presentActionSheet(nullptr, sheet.ptr());
        std::vector<tk::RecordedEvent> shown = driver->events("actionSheet.show");
        // Closes the sheet again, so the next call starts with none showing.
        sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
        if (shown.size() != 1) return -1.0;
        const base::Array* rect = shown[0].info.get("rect").asArray();
        return rect && rect->size() == 4 ? rect->at(3).asReal().value_or(-1) : -1.0;
    };
    show(unified(*savedPerson({})));
    const double cardHeight = card->view()->bounds().size.height;
    ASSERT_GT(cardHeight, 44);
    EXPECT_EQ(shownHeight(), cardHeight);
    // A toolbar that is not on screen is passed over.
    navigation->setToolbarHidden_animated(false, false);
    driver->settle();
    // Showing the toolbar may leave it without a superview. In that case it must be passed over
    // first, and it is then attached by hand so that the visible case can be tested as well.
    if (!navigation->toolbar()->superview()) {
        EXPECT_EQ(shownHeight(), cardHeight);
        navigation->view()->addSubview(navigation->toolbar());
    }
    EXPECT_EQ(shownHeight(), double(navigation->toolbar()->bounds().size.height));

    // The toolbar is still there at this point, so the next result also shows that the tab bar
    // takes precedence over it.
    Ref<tk::TabBarController> tabs = tk::TabBarController::create();
    tabs->setViewControllers({Ref<tk::ViewController>(*navigation)});
    driver->show(tabs.ptr());
    driver->settle();
    EXPECT_EQ(shownHeight(), double(tabs->view()->bounds().size.height));
    // The two heights have to differ, or the check before this one could not tell the tab bar's
    // view from the card's.
    EXPECT_NE(tabs->view()->bounds().size.height, card->view()->bounds().size.height);
}

TEST_F(KRContactViewControllerTests, PresentedControllersTakeTheCurrentContextAndTabletDatePickersAPopover) {
    show(unified(*savedPerson({})));
    struct Case {
        const char* what;
        Ref<tk::ViewController> controller;
        tk::ModalPresentationStyle style;
    };
    // The picker and the sharing sheet start with a form sheet style, so the cases can show that
    // the card leaves it alone, while a plain controller is switched to the current context.
    Ref<tk::ImagePickerController> photos = tk::ImagePickerController::create();
    photos->setModalPresentationStyle(tk::ModalPresentationFormSheet);
    Ref<tk::ActivityViewController> share =
        tk::ActivityViewController::initWithActivityItems_applicationActivities({base::Value("card")}, {});
    share->setModalPresentationStyle(tk::ModalPresentationFormSheet);
    const Case cases[] = {
        {"plain", tk::ViewController::create(), tk::ModalPresentationCurrentContext},
        {"photo picker", photos, tk::ModalPresentationFormSheet},
        {"sharing sheet outside a popover", share, tk::ModalPresentationFormSheet},
    };
    for (const Case& c : cases) {
        card->sender_presentViewController(nullptr, c.controller.ptr());
        driver->settle();
        EXPECT_EQ(card->presentedViewController(), c.controller.ptr()) << c.what;
        EXPECT_EQ(c.controller->modalPresentationStyle(), c.style) << c.what;
        card->sender_dismissViewController(nullptr, c.controller.ptr());
        driver->settle();
    }

    // On the tablet a date picker opens in a popover at its sender; the popover
    // is let go once the user dismisses it.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    Ref<tk::ViewController> dates = tk::ViewController::create();
    // The controller's view is a date picker, and that is what sets it apart from the plain
    // controller further down.
    dates->setView(tk::DatePicker::create());
    tk::View* sender = card->contactView();
    card->sender_presentViewController(sender, dates.ptr());
    driver->settle();
    EXPECT_FALSE(card->isPresentingModalViewController());
    ASSERT_TRUE(card->presentedPopover());
    EXPECT_TRUE(card->presentedPopover()->isPopoverVisible());
    EXPECT_EQ(card->presentedPopover()->contentViewController(), dates.ptr());
    // The popover points at the whole of its sender, with the rectangle converted out of the
    // sender's own coordinates.
    EXPECT_EQ(card->presentedPopover()->anchorRect(), sender->convertRect_toView(sender->bounds(), nullptr));
    EXPECT_EQ(card->presentedPopover()->arrowDirections(), unsigned(tk::PopoverArrowDirectionAny));
    EXPECT_TRUE(card->presentedPopover()->userTapOutside());
    driver->settle();
    // A dismissed popover must not be kept, or a later question for the presented popover would
    // return one that is no longer on screen.
    EXPECT_FALSE(card->presentedPopover());
    // Any other controller is presented as on the phone.
    Ref<tk::ViewController> plain = tk::ViewController::create();
    card->sender_presentViewController(sender, plain.ptr());
    driver->settle();
    EXPECT_EQ(card->presentedViewController(), plain.ptr());
    card->sender_dismissViewController(nullptr, plain.ptr());
    driver->settle();
}

TEST_F(KRContactViewControllerTests, InATabletPopoverTheCardTakesThePopoverBackgroundAndMeasuresAgain) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    card = KRContactViewController::initWithContact(unified(*savedPerson({"555-0100", "555-0101"})));
    navigation = tk::NavigationController::initWithRootViewController(card.get());
    Ref<tk::PopoverController> popover = tk::PopoverController::initWithContentViewController(navigation.get());
    // The card is never placed in the window itself here; its navigation controller is the content
    // of the popover.
    popover->presentPopoverFromBarButtonItem_permittedArrowDirections_animated(nullptr, tk::PopoverArrowDirectionAny,
                                                                               false);
    driver->settle();
    ASSERT_TRUE(card->contactView()->backgroundColor());
    EXPECT_TRUE(card->contactView()->backgroundColor()->isEqual(KRUIDefaultColors::cardBackgroundInPopoverColor().get()));
    EXPECT_FALSE(card->cachedCellsHeights().empty());
    // Shown again, the row heights are measured anew (the popover may have another width).
    card->viewWillAppear(false);
    EXPECT_TRUE(card->cachedCellsHeights().empty());
    popover->dismissPopoverAnimated(false);
    driver->settle();

    // Outside a popover the card keeps its colours and its measurements.
    navigation = nullptr;
    show(unified(*savedPerson({"555-0102"})));
    // The table may have no background colour at all outside a popover, so that is tested before
    // the two colours are compared.
    EXPECT_FALSE(card->contactView()->backgroundColor() && card->contactView()->backgroundColor()->isEqual(
                                                               KRUIDefaultColors::cardBackgroundInPopoverColor().get()));
    // There must be measurements to keep, or the last check would mean nothing.
    ASSERT_FALSE(card->cachedCellsHeights().empty());
    card->viewWillAppear(false);
    EXPECT_FALSE(card->cachedCellsHeights().empty());
}

// ---- Owner screens -------------------------------------------------------------------

class OwnerScreen final : public tk::ViewController, public KRContactCardOwner {
public:
    // The kind is given by the test, so one class can play both the new-person screen and the
    // person screen.
    explicit OwnerScreen(KRContactCardOwnerKind kind) : m_kind(kind) {}
    KRContactCardOwnerKind contactCardOwnerKind() const override { return m_kind; }

private:
    KRContactCardOwnerKind m_kind;
};

TEST_F(KRContactViewControllerTests, OwnerScreensCarryTheButtonsAndTheNewPersonScreenStaysInEditing) {
    struct Case {
        KRContactCardOwnerKind kind;
        bool editingAfterDone;
    };
    for (const Case& c : {Case{KRContactCardOwnerKind::NewPerson, true}, Case{KRContactCardOwnerKind::Person, false}}) {
        SCOPED_TRACE(int(c.kind));
        Ref<KPMutableContact> person = savedPerson({"555-0100"});
        Ref<OwnerScreen> owner = base::adoptRef(new OwnerScreen(c.kind));
        card = KRContactViewController::initWithContact(unified(*person));
        card->setContactDelegate(host.get());
        // The card is placed inside the owner as a child controller: first added, then its view,
        // then told that it has moved.
        owner->addChildViewController(card.get());
        owner->view()->addSubview(card->view());
        card->didMoveToParentViewController(owner.ptr());
        Ref<tk::ViewController> root = tk::ViewController::create();
        driver->show(root.ptr());
        navigation = tk::NavigationController::initWithRootViewController(owner.ptr());
        root->presentViewController_animated_completion(navigation.get(), false, nullptr);
        driver->settle();
        // Called by hand now that the owner sits in a navigation controller, because the card
        // joined the owner before that and sets up its buttons on appearing.
        card->viewWillAppear(false);

        // The card's own navigation item is not on screen here, so Edit and Done go on the owner's
        // item.
        EXPECT_FALSE(card->navigationItem()->rightBarButtonItem());
        tapBarButton(owner->navigationItem()->rightBarButtonItem());
        ASSERT_TRUE(card->isEditing());
        EXPECT_TRUE(owner->isEditing());
        typeIntoFirstRow(kPhones, "555-0166");
        tapBarButton(owner->navigationItem()->rightBarButtonItem());
        // Done saves in both cases; the new-person screen merely stays in editing afterwards. The
        // stored number and the completion are therefore checked for both.
        EXPECT_EQ(card->isEditing(), c.editingAfterDone);
        EXPECT_EQ(storedNumbers(person->recordID()), std::vector<std::string>{"555-0166"});
        EXPECT_EQ(host->completions.size(), 1u);

        // Undone from the outside in: the presented controller, the window's root, then the card's
        // tie to its owner. The host is shared by the cases, so its completions are cleared as
        // well.
        root->dismissViewControllerAnimated_completion(false, nullptr);
        window->setRootViewController(nullptr);
        driver->settle();
        card->removeFromParentViewController();
        navigation = nullptr;
        card = nullptr;
        host->completions.clear();
    }
}

// ---- Editing answers -----------------------------------------------------------------

TEST_F(KRContactViewControllerTests, EditingStylesAndDeleteTitlesFollowTheRow) {
    show(unified(*savedPerson({"555-0100"})));
    KRContactView* display = card->contactView();
    const int64_t displaySection = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    // Outside editing a value row offers neither delete nor insert.
    EXPECT_EQ(card->tableView_editingStyleForRowAtIndexPath(display, tk::IndexPath{displaySection, 0}),
              tk::TableViewCellEditingStyleNone);
    tapEdit();
    KRContactView* table = card->contactView();
    const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    struct Case {
        int64_t row;
        tk::TableViewCellEditingStyle style;
    };
    // With one number, row 0 is the value and can be deleted, while row 1 is the placeholder and
    // inserts.
    for (const Case& c : {Case{0, tk::TableViewCellEditingStyleDelete}, Case{1, tk::TableViewCellEditingStyleInsert}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(card->tableView_editingStyleForRowAtIndexPath(table, tk::IndexPath{section, c.row}), c.style);
    }
    EXPECT_EQ(card->tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(table, tk::IndexPath{section, 0}),
              "DELETE");
    // Swiping the value and confirming removes it through the group.
    card->tableView_commitEditingStyle_forRowAtIndexPath(table, tk::TableViewCellEditingStyleDelete,
                                                         tk::IndexPath{section, 0});
    driver->settle();
    // The section had the value and the placeholder; with the value gone, the placeholder moves up
    // to row 0.
    EXPECT_EQ(table->numberOfRowsInSection(section), 1);
    EXPECT_TRUE(dynamic_cast<KRPropertyPlaceholderItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 0})));
}

TEST_F(KRContactViewControllerTests, AddedNameFieldsTakeTheirPlaceInNameOrder) {
    show(unified(*savedPerson({})));
    tapEdit();
    const std::vector<std::string>& order = KRContactView::nameProperties();
    // Position of a name in the card's name order. A property that is not a name would rank after
    // all of them.
    auto rank = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Reads the groups anew on each call, because adding a field changes the list.
    auto names = [&] {
        std::vector<std::string> list;
        for (const Ref<KRCardPropertyGroup>& group : card->nameEditingGroups()) list.push_back(group->property());
        return list;
    };
    ASSERT_FALSE(names().empty());
    card->addedGroupWithName(std::string(KPContactMiddleNameProperty));
    card->addedGroupWithName(std::string(KPContactNamePrefixProperty));
    card->addedGroupWithName(kPhones);  // not a name: nothing
    std::vector<std::string> added = names();
    EXPECT_EQ(std::count(added.begin(), added.end(), std::string(KPContactMiddleNameProperty)), 1);
    // The prefix was added after the middle name and still comes first, so a new field is placed
    // by its rank and not at the end.
    EXPECT_EQ(added.front(), std::string(KPContactNamePrefixProperty));
    EXPECT_EQ(std::count(added.begin(), added.end(), kPhones), 0);
    EXPECT_TRUE(std::is_sorted(added.begin(), added.end(),
                               [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); }));
    // Fields already on the card are listed as picked, so that the same name field is not offered
    // twice.
    std::vector<std::string> picked = card->alreadyPickedGroups();
    EXPECT_NE(std::find(picked.begin(), picked.end(), std::string(KPContactMiddleNameProperty)), picked.end());
}

TEST_F(KRContactViewControllerTests, FootersCloseTheLastSectionOutsideEditingAndEverySectionInEditing) {
    show(unified(*savedPerson({"555-0100"})));
    KRContactView* table = card->contactView();
    const int64_t last = table->numberOfSections() - 1;
    // With a single section, the first would also be the last and the two footer checks would
    // contradict each other.
    ASSERT_GT(last, 0);
    EXPECT_FLOAT_EQ(card->tableView_heightForFooterInSection(table, 0), 0);
    EXPECT_FLOAT_EQ(card->tableView_heightForFooterInSection(table, last), 44);
    // The table makes footer views for sections on screen, so the last one is scrolled into view
    // before it is asked for.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{last, table->numberOfRowsInSection(last) - 1},
                                                            tk::TableViewScrollPositionBottom, false);
    table->layoutIfNeeded();
    EXPECT_FALSE(table->footerViewForSection(0));
    ASSERT_TRUE(table->footerViewForSection(last)) << "the table shows the card's footer";
    EXPECT_FLOAT_EQ(table->footerViewForSection(last)->frame().size.height, 44);
    EXPECT_FLOAT_EQ(card->tableView_heightForHeaderInSection(table, 0), 0);
    tapEdit();
    KRContactView* editing = card->contactView();
    // The first section had no footer in display and gets 44 points in editing.
    EXPECT_FLOAT_EQ(card->tableView_heightForFooterInSection(editing, 0), 44);
}

TEST_F(KRContactViewControllerTests, CopyMenuOnlyOnValueRowsOutsideEditing) {
    show(unified(*savedPerson({"555-0100"})));
    const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    tk::MenuController& menu = tk::MenuController::shared();
    // The long press is accepted on a value row and opens the shared menu with copy as its one
    // command.
    ASSERT_TRUE(card->contactView()->longPressRowAtIndexPath(tk::IndexPath{section, 0}));
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.availableCommands(), std::vector<std::string>{"copy"});
    EXPECT_TRUE(menu.performCommand("copy"));
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().string(), shownValues(kPhones).front()) << "the row's cell copies";

    tapEdit();
    // Looked up again, because editing shows more sections and the phone section may have a
    // different index.
    const int64_t editingSection = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    EXPECT_FALSE(card->contactView()->longPressRowAtIndexPath(tk::IndexPath{editingSection, 0}));
    EXPECT_FALSE(menu.isMenuVisible());
}

TEST_F(KRContactViewControllerTests, StyleProviderColoursTheCurrentTable) {
    show(unified(*savedPerson({"555-0100"})));
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    card->applyStyleProvider(*provider);
    KRContactView* table = card->contactView();
    ASSERT_TRUE(table->backgroundColor());
    EXPECT_TRUE(table->backgroundColor()->isEqual(provider->cardCellBackgroundColor().get()));
    // The notes text takes its colour from the table's value attributes, so it is read from there
    // and compared with the provider's value colour.
    RefPtr<tk::Color> notes = table->valueTextAttributes().get("KRNotesAttributeTextColor").asObjectOf<tk::Color>();
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isEqual(provider->cardValueTextColor().get()));
}

TEST_F(KRContactViewControllerTests, TransitionDescribesTheRowsEditingAdds) {
    show(unified(*savedPerson({"555-0100"})));
    Ref<KRCardGroup> top = Ref<KRCardGroup>(*card->cardTopGroup());
    // The action gives the top group a row, so it is shown in display. Editing leaves this group
    // out, which ensures that there is a section to delete.
    top->addActionWithTitle_target_selector("Top", nullptr, tk::Selector());
    card->reloadData();
    // Describes the switch without making it: the card stays in display while both lists of groups
    // are compared.
    const KRCardTransition toEditing = card->editingTransition();
    // Stays at -1 if the group is not found; the checks below then stop the test before such an
    // index is used.
    int64_t displayPhones = -1, editingPhones = -1, displayTop = -1;
    for (size_t i = 0; i < card->displayGroups().size(); ++i) {
        if (card->displayGroups()[i].ptr() == card->cardGroupForProperty(kPhones)) displayPhones = int64_t(i);
        if (card->displayGroups()[i].ptr() == top.ptr()) displayTop = int64_t(i);
    }
    for (size_t i = 0; i < card->editingGroups().size(); ++i)
        if (card->editingGroups()[i].ptr() == card->cardGroupForProperty(kPhones)) editingPhones = int64_t(i);
    ASSERT_GE(displayPhones, 0);
    ASSERT_GE(editingPhones, 0);
    ASSERT_GE(displayTop, 0);
    auto shownIn = [](const KRCardGroups& groups, const KRCardGroup* group) {
        return std::any_of(groups.begin(), groups.end(), [&](const Ref<KRCardGroup>& g) { return g.ptr() == group; });
    };
    // The expected sets are worked out here by group identity. Inserted sections are numbered by
    // their place in the editing list, deleted ones by their place in the display list.
    std::set<int64_t> inserted, deleted;
    for (size_t i = 0; i < card->editingGroups().size(); ++i)
        if (!shownIn(card->displayGroups(), card->editingGroups()[i].ptr())) inserted.insert(int64_t(i));
    for (size_t i = 0; i < card->displayGroups().size(); ++i)
        if (!shownIn(card->editingGroups(), card->displayGroups()[i].ptr())) deleted.insert(int64_t(i));
    EXPECT_TRUE(deleted.count(displayTop));
    EXPECT_EQ(toEditing.deletedSections, deleted);
    EXPECT_EQ(toEditing.insertedSections, inserted);
    // The phone section exists in both modes, so it is carried over and changes by a row instead
    // of being inserted whole.
    EXPECT_FALSE(toEditing.insertedSections.count(editingPhones));
    // The phone section gains its placeholder row.
    EXPECT_NE(std::find(toEditing.insertedRows.begin(), toEditing.insertedRows.end(), tk::IndexPath{editingPhones, 1}),
              toEditing.insertedRows.end());
    // Row 0 is the value shown in both modes, so exactly one row is new in this section.
    EXPECT_EQ(std::count_if(toEditing.insertedRows.begin(), toEditing.insertedRows.end(),
                            [&](const tk::IndexPath& path) { return path.section == editingPhones; }),
              1);
    EXPECT_TRUE(toEditing.deletedRows.empty());

    // Going back mirrors the way in: what was inserted is deleted and the reverse, with the same
    // indices.
    const KRCardTransition back = card->transitionToEditing(false);
    EXPECT_EQ(back.insertedSections, toEditing.deletedSections);
    EXPECT_EQ(back.deletedSections, toEditing.insertedSections);
    EXPECT_EQ(back.deletedRows, toEditing.insertedRows);
}

TEST_F(KRContactViewControllerTests, SeparatorsCloseAGroupInDisplayAndEveryRowInEditing) {
    show(unified(*savedPerson({"555-0100", "555-0101"})));
    struct Case {
        bool editing;
        int64_t row;
        bool separator;
    };
    const Case cases[] = {
        {false, 0, false},                                    // inside the group
        {false, 1, true},                                     // the group's last row, no action rows after it
        {true, 0, true},   {true, 1, true}, {true, 2, true},  // the placeholder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.editing ? "editing" : "display") << " row " << c.row);
        // Switches modes only where the case asks for another one. The table and the section are
        // fetched afterwards, because both depend on the mode.
        if (c.editing != card->isEditing()) c.editing ? tapEdit() : tapDone();
        KRContactView* table = card->contactView();
        const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
        // Brings the section on screen, since the table has cells only for rows it shows.
        table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, 0}, tk::TableViewScrollPositionTop,
                                                                false);
        table->layoutIfNeeded();
        auto* cell = dynamic_cast<KRContactCell*>(table->cellForRowAtIndexPath(tk::IndexPath{section, c.row}));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->hasBeenDisplayed());
        EXPECT_EQ(cell->showSeparator(), c.separator);
    }
}

TEST_F(KRContactViewControllerTests, DoneOnAnEmptyNewRecordAddsNothingUntilSomethingIsEntered) {
    const int64_t people = KRKinrollGetPersonCount(kinroll.get());
    Ref<KPMutableContact> empty = KPMutableContact::contact();
    // Ties the new contact to the handle without saving it, so the card has a database to save
    // into but no record yet.
    empty->setKinroll(kinroll.get());
    show(empty);
    tapEdit();
    ASSERT_TRUE(card->isEditing());
    tapDone();
    // A record with nothing entered is not stored, yet Done still ends editing and reports a
    // completion.
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people);
    EXPECT_EQ(host->completions.size(), 1u);

    tapEdit();
    const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kPhones));
    // There are no phones, so row 0 is the placeholder, and adding there gives the row to type
    // into.
    card->addEditingItemAtIndexPath(tk::IndexPath{section, 0});
    driver->settle();
    typeIntoFirstRow(kPhones, "555-0150");
    tapDone();
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people + 1);
}

TEST_F(KRContactViewControllerTests, LinksMadeWhileEditingAreSavedByDoneAndDroppedByCancel) {
    Ref<KPMutableContact> first = savedPerson({"555-0100"});
    Ref<KPMutableContact> second = savedPerson({"555-0200"});
    // Counts the saved links through a new handle. The person itself is included, so 1 means no
    // link and 2 means one.
    auto linkedCount = [&] {
        Ref<KRKinroll> fresh = open();
        return KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(fresh.get(), first->recordID()))
            ->linkedContacts()
            .size();
    };
    show(unified(*first));
    tapEdit();
    card->addLinkedContact(unified(*second).ptr());
    // The linked person joins the contacts being edited at once, while the link itself waits for
    // Done.
    EXPECT_EQ(card->mutableContacts().size(), 2u);
    tapCancel();
    EXPECT_TRUE(card->linkedContactsEdits().empty());
    EXPECT_EQ(card->mutableContacts().size(), 1u);
    // Editing again and tapping Done without changes shows that the cancelled link was really
    // forgotten and is not saved late.
    tapEdit();
    tapDone();
    EXPECT_EQ(linkedCount(), 1u);

    tapEdit();
    card->addLinkedContact(unified(*second).ptr());
    tapDone();
    EXPECT_EQ(linkedCount(), 2u);
    EXPECT_EQ(card->contact()->linkedContacts().size(), 2u);
}

// A person whose values sit on a damaged page of the file: the card says it
// could not read them, once, rather than show a card without them.
TEST_F(KRContactViewControllerTests, ACardTheDatabaseCannotReadShowsTheFailureAlertOnce) {
    // Adds many other people, left pending and stored by the one save below, so the file has grown
    // over many pages before the person under test is added.
    for (int i = 0; i < 300; ++i) addPerson(kinroll.get(), Saving::Pending, "Person" + std::to_string(i), "Other");
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    const KRRecordID ann = savedPerson({"415 555 1000", "415 555 1001"})->recordID();
    // The handle is closed and the run loop drained before the file is touched, so no open handle
    // is left holding intact data.
    kinroll = nullptr;
    base::RunLoop::main().runUntilIdle();
    // Looks for a page whose damage makes this read fail. The function given here is run on a
    // handle to the damaged file, and the error it leaves on that handle decides.
    const size_t page = pageWhoseDamageFails([ann](KRKinrollRef damaged) {
        KRRecordRef person = KRKinrollGetPersonWithRecordID(damaged, ann);
        // Only a person the card can be opened on counts.
        KRKinrollClearLastReadError(damaged);
        if (person) (void)KRRecordCopyValue(person, kKRPersonPhoneProperty);
    });
    // Page 0 would mean that no fitting page was found.
    ASSERT_GT(page, 0u);
    zeroPage(directory(), page);
    kinroll = open();
    KRRecordRef person = KRKinrollGetPersonWithRecordID(kinroll.get(), ann);
    // The person can still be found in the damaged file; it is the values that cannot be read.
    ASSERT_TRUE(person);
    show(KPContact::initWithRecord(person).releaseNonNull());
    std::vector<Ref<tk::AlertView>> alerts = tk::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Unable to Show Contact");
    // A second reload meets the same unreadable values. The alert from the first is still up, and
    // the count must stay at one.
    card->reloadData();
    driver->settle();
    EXPECT_EQ(tk::AlertView::visibleAlerts().size(), 1u) << "shown once for the card";
    tk::AlertView::dismissAllForTesting();
}

}  // namespace
