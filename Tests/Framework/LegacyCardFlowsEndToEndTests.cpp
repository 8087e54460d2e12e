// The legacy card's flows end to end, headless and driven as a person does,
// for an older host: the list's Add creates a contact on the new-person card
// and shows its card; Link on a card links a picked contact and Done commits
// it; deleting a card of three linked records with one read-only removes two
// and returns to the list. Every result is read through a second handle.

#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRNamePropertyGroup.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonNameDisplayView.h"
#include "KRPersonTableFooterView.h"
#include "KRPersonTableHeaderView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPersonViewController_Legacy.h"
#include "KRUnknownPersonViewController.h"
#include "KRUnknownPersonViewController_Legacy.h"

#include "Base/Bundle.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// The host of an unknown-person card: what the card resolved to, in order (none for nobody).
class UnknownCallerHost final : public base::Object, public KRUnknownPersonViewControllerDelegate {
public:
    // Each call adds one entry, a null one for nobody, so the size of `resolved` is the number of
    // reports. The reference keeps a record readable after the card has gone.
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        resolved.push_back(RefPtr<KRRecord>(person));
    }
    std::vector<RefPtr<KRRecord>> resolved;
};

// Seeds, lists and cards share the one handle `kinroll`, while the checks open a new handle. What
// is only pending on `kinroll` is therefore not seen by a check, which is how the tests tell a
// shown change from a stored one.
class LegacyCardFlowsEndToEndTests : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // An older host: the legacy card.
        base::setLinkedSDKVersion(6);
        kinroll = open();
    }
    void settleForTearDown() override { settle(); }
    void releaseTestObjects() override {
        picker = nullptr;
        unknownCard = nullptr;
        caller = nullptr;
        unknownHost = nullptr;
        // The controllers are released first and their remaining work runs out here, while
        // `kinroll` is still open. Dropping the handle before this would leave late loads without
        // their database.
        settle();
        kinroll = nullptr;
        // The cards asked the capabilities; the manager goes with the test.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    // Loads run on both sides of the driver's own settling: the first round delivers what a tap
    // asked for, the second finishes loads begun while the screen settled.
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    // The contacts list of the contacts application's own mode (editing, Add, no Cancel) as the window's root.
    void showList() {
        picker = KRPeoplePickerNavigationController::initAsKinroll_withKinroll(true, kinroll.get());
        driver->show(picker.get());
        settle();
    }
    // Sends the item's action directly instead of tapping the screen, so the enabled state has to
    // be checked by hand. A failed assertion here ends only this helper, not the test that called
    // it.
    void tapBarButton(tk::BarButtonItem* item) {
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        ASSERT_TRUE(item->sendAction());
        settle();
    }

    KRRecordRef seedSource(const char* name) {
        KRTestSourceSeed seed;
        seed.name = name;
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // Taps a shown row, as a finger does: at the middle of its cell on the screen.
    void tapRow(tk::TableView& table, tk::IndexPath path) {
        tk::View* hit = driver->tapRow(table, path);
        // The view hit may be a label inside the cell, so any descendant is accepted. This is
        // checked before `settle`, since the tap may replace the rows or push another screen.
        ASSERT_TRUE(hit && hit->isDescendantOfView(table.cellForRowAtIndexPath(path)));
        settle();
    }
    // Taps the card's row showing that text, scrolled into view first.
    void tapRowWithText(tk::TableView& table, const std::string& text) {
        // Walks the rows in order and scrolls to each, because a row out of view may have no cell
        // to read. The first match is tapped and ends the search, so a later row with the same
        // text is never reached.
        for (int64_t section = 0; section < table.numberOfSections(); ++section)
            for (int64_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
                table.scrollToRowAtIndexPath_atScrollPosition_animated({section, row}, tk::TableViewScrollPositionTop,
                                                                       false);
                table.layoutIfNeeded();
                tk::TableViewCell* cell = table.cellForRowAtIndexPath({section, row});
                if (cell && cell->textLabel() && cell->textLabel()->text() == text) return tapRow(table, {section, row});
            }
        FAIL() << "no row shows " << text;
    }
    // Taps a person's row in a people picker's list.
    void tapPerson(KRPeoplePickerNavigationController& list, KRRecordRef person) {
        KRMembersController* members = list.membersViewController()->membersController();
        // The list itself is asked where the person is, so a test needs no row numbers. No path
        // means that the list does not show the person, and the helper fails.
        std::optional<tk::IndexPath> path = members->tableViewPathToMember(person);
        ASSERT_TRUE(path);
        tapRow(*members->tableView(), *path);
    }
    // Null when the top screen is something else, so callers assert the result before using it.
    KRPersonViewController_Legacy* topCard(KRPeoplePickerNavigationController& list) {
        return dynamic_cast<KRPersonViewController_Legacy*>(list.topViewController());
    }

    // The records linked with `person` as another handle reads them, by first name.
    std::set<std::string> storedLinks(KRRecordRef person) {
        // A new handle for each call, so links still pending on `kinroll` are left out. The person
        // counts as one of its own links: an unlinked Ann gives {"Ann"}, and a person who is not
        // stored gives an empty set. Being a set of first names, it shows two linked Anns as one.
        Ref<KRKinroll> reader = open();
        std::set<std::string> names;
        if (KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(person)))
            for (const Ref<KRRecord>& linked : KRPersonCopyArrayOfAllLinkedPeople(stored))
                names.insert(firstName(linked.ptr()));
        return names;
    }

    // A field of the name editor in the card's header, by its placeholder.
    static tk::TextField* nameField(KRPersonTableViewDataSource& source, const std::string& placeholder) {
        KRPersonTableHeaderView* header = source.tableHeaderView();
        // There is an editing view only once the header has made its name editor. The result is
        // null without one, and also when none of its direct subviews is a field with exactly that
        // placeholder.
        KRMultiCellContentView* names = header ? header->editingView() : nullptr;
        if (!names) return nullptr;
        for (const Ref<tk::View>& view : names->subviews())
            if (auto* field = dynamic_cast<tk::TextField*>(view.ptr()); field && field->placeholder() == placeholder)
                return field;
        return nullptr;
    }

    // A caller the database does not hold, by number only, on the unknown-person card a host shows.
    void showUnknownCaller(const std::string& number) {
        // The card is given a raw pointer to the host, so the fixture owns it and releases it
        // after the card.
        unknownHost = base::adoptRef(new UnknownCallerHost);
        // The record is made without a source and is not added to `kinroll`. Whatever a reader
        // later finds of it was stored by the flow under test.
        caller = KRPersonCreateInSource(nullptr);
        Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(phones.ptr(), base::Value(number), kKRPersonPhoneMobileLabel, nullptr);
        ASSERT_TRUE(
            KRRecordSetValue(caller.get(), kKRPersonPhoneProperty, base::Value(RefPtr<base::Object>(phones.ptr()))));
        RefPtr<KRUnknownPersonViewController> made = KRUnknownPersonViewController::init();
        // `init` returns the general type. The cast holds only if it chose the legacy class, which
        // the SDK version set in `SetUp` is there to bring about.
        unknownCard = dynamic_cast<KRUnknownPersonViewController_Legacy*>(made.get());
        ASSERT_TRUE(unknownCard);
        unknownCard->setKinroll(kinroll.get());
        unknownCard->setUnknownPersonViewDelegate(unknownHost.get());
        unknownCard->setDisplayedPerson(caller.get());
        unknownCard->setPrimaryProperty(kKRPersonPhoneProperty);
        unknownCard->setAllowsActions(true);
        unknownCard->setAllowsAddingToKinroll(true);
        // The card gets a navigation controller of its own, and the tests look there for the
        // screens it presents.
        driver->show(tk::NavigationController::initWithRootViewController(unknownCard.get()).ptr());
        settle();
    }
    // The numbers of the person with that identifier, read through another handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        Ref<KRKinroll> reader = open();
        KRRecordRef person = KRKinrollGetPersonWithRecordID(reader.ptr(), id);
        // The marker text keeps a missing person apart from a stored one without numbers, which
        // would otherwise both look like an empty list.
        return person ? multiStringValues(person, kKRPersonPhoneProperty) : std::vector<std::string>{"(not stored)"};
    }
    // Taps the shown view with that text (a button, a row), as a finger does.
    void tapText(const std::string& text) {
        // Searches everything the driver shows, not one table, so the text should be unique on the
        // screen. The text is added to a failure to tell which tap went wrong.
        tk::View* view = driver->viewWithText(text);
        ASSERT_TRUE(view) << text;
        ASSERT_TRUE(driver->tap(*view)) << text;
        settle();
    }

    // Released last of the members, because the lists and cards work on it.
    RefPtr<KRKinroll> kinroll;
    RefPtr<KRPeoplePickerNavigationController> picker;
    RefPtr<UnknownCallerHost> unknownHost;
    RefPtr<KRRecord> caller;
    RefPtr<KRUnknownPersonViewController_Legacy> unknownCard;
};

TEST_F(LegacyCardFlowsEndToEndTests, TheListsAddSavesTheTypedContactAndShowsItsCard) {
    showList();
    KRMembersViewController* list = picker->membersViewController();
    ASSERT_TRUE(list);
    tapBarButton(list->navigationItem()->rightBarButtonItem());
    auto* wrapper = dynamic_cast<tk::NavigationController*>(picker->presentedViewController());
    ASSERT_TRUE(wrapper);
    // Holds the editor by reference, because saving dismisses it while the test still has the
    // pointer.
    RefPtr<KRNewPersonViewController_Legacy> editor =
        dynamic_cast<KRNewPersonViewController_Legacy*>(wrapper->topViewController());
    ASSERT_TRUE(editor);

    // The name editor of the card's header takes the tap and the typing.
    tk::TextField* first = nameField(*editor->dataSource(), "First name");
    ASSERT_TRUE(first);
    // `tap` returns the view that was hit. Being the field itself shows that nothing lay over it.
    EXPECT_EQ(driver->tap(*first), first);
    ASSERT_EQ(driver->firstResponder(), first);
    // The result is the number of characters typed, four for "Rosa"; a smaller one would mean that
    // some were refused.
    EXPECT_EQ(driver->type("Rosa"), 4u);
    tapBarButton(editor->navigationItem()->rightBarButtonItem());

    EXPECT_FALSE(picker->presentedViewController());
    auto* card = dynamic_cast<KRPersonViewController_Legacy*>(picker->topViewController());
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->displayedPerson());
    // Record objects belong to one handle, so the identifier is what carries the contact over to
    // the reader below.
    const KRRecordID id = KRRecordGetRecordID(card->displayedPerson());
    ASSERT_TRUE(card->dataSource()->tableHeaderView());
    EXPECT_EQ(card->dataSource()->tableHeaderView()->displayView()->namePropertyGroup()->copyCompositeName(),
              std::optional<std::string>("Rosa"));
    Ref<KRKinroll> reader = open();
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(firstName(stored), "Rosa");
    // The database began empty, so a count of one also rules out a second copy stored by the save.
    EXPECT_EQ(KRKinrollGetPersonCount(reader.ptr()), 1);
}

TEST_F(LegacyCardFlowsEndToEndTests, LinkOnTheCardLinksThePickedContactAndDoneCommitsIt) {
    KRRecordRef work = seedSource("Work");
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    // Bob is in the Work source and Ann is not, so the link joins records of two sources.
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "Ray", work);
    showList();
    tapPerson(*picker, ann.ptr());
    KRPersonViewController_Legacy* card = topCard(*picker);
    ASSERT_TRUE(card);
    // The main card and the card inside the linking picker are of the same class. This flag tells
    // them apart: false here, true for the picked card below.
    EXPECT_FALSE(card->dataSource()->linkingDelegate()->appearsInLinkingPeoplePicker());
    // The same bar button starts editing here and, tapped again at the end, finishes it and
    // commits the link.
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(card->isEditing());
    tapRowWithText(*card->dataSource()->tableView(), KRLocalizedFrameworkString("LINK_ANOTHER_CONTACT_TABLE_CELL_TITLE"));
    // Kept by reference so that it can still be asked about its presentation after the helper has
    // let go of it.
    RefPtr<KRPeoplePickerNavigationController> linking = card->helper()->linkingPeoplePicker();
    ASSERT_TRUE(linking);
    EXPECT_TRUE(linking->presentingViewController());
    tapPerson(*linking, bob.ptr());
    KRPersonViewController_Legacy* picked = topCard(*linking);
    ASSERT_TRUE(picked);
    // Compared by identifier, as the picker may hold another object for the same record.
    EXPECT_EQ(KRRecordGetRecordID(picked->displayedPerson()), KRRecordGetRecordID(bob.ptr()));
    EXPECT_TRUE(picked->dataSource()->linkingDelegate()->appearsInLinkingPeoplePicker());
    // The Link bar button's action.
    picked->peoplePickerLinkButtonTapped();
    settle();
    EXPECT_FALSE(linking->presentingViewController());
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    EXPECT_EQ(storedLinks(ann.ptr()), (std::set<std::string>{"Ann"})) << "nothing stored before Done";
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(card->isEditing());
    // Only leaving editing came between this check and the one before it, so that step is what
    // stored the link.
    EXPECT_EQ(storedLinks(ann.ptr()), (std::set<std::string>{"Ann", "Bob"}));
}

TEST_F(LegacyCardFlowsEndToEndTests, DeletingACardOfThreeRecordsWithOneReadOnlyRemovesTwoAndReturnsToTheList) {
    KRRecordRef work = seedSource("Work");
    KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    Ref<KRRecord> annAtWork = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee", work);
    // The third record goes into the read-only source, so the card can show it but the deletion
    // has to leave it.
    KRRecordRef copy = KRTestSeedPerson(
        kinroll.get(), directory,
        {{kKRPersonFirstNameProperty, base::Value("Ann")}, {kKRPersonLastNameProperty, base::Value("Lee")}});
    ASSERT_TRUE(copy);
    // Read now, so that the check after the deletion does not have to touch the record again.
    const KRRecordID copyID = KRRecordGetRecordID(copy);
    // Both links are made from Ann. The other two records are never linked directly, yet all three
    // end up on one card.
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), annAtWork.ptr()));
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), copy));
    // Bob is linked to nobody. He is there to show that the deletion stays within the card.
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "Ray");
    // Stores the links before the list opens, so the flow starts from what every handle reads.
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    showList();
    tapPerson(*picker, ann.ptr());
    KRPersonViewController_Legacy* card = topCard(*picker);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->helper()->displayedPeople().size(), 3u);
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(card->isEditing());

    // The footer's button counts the writable records; the sheet's destructive button deletes them.
    KRPersonTableFooterView* footer = card->dataSource()->_footerView();
    ASSERT_TRUE(footer && footer->deleteView());
    tk::TableView* table = card->dataSource()->tableView();
    // The table scrolls in its own coordinates, so the footer's bounds are converted first.
    // Without animation the position is final at once, and the tap below lands on the button.
    table->scrollRectToVisible_animated(footer->convertRect_toView(footer->bounds(), table), false);
    table->layoutIfNeeded();
    tk::View* hit = driver->tap(*footer->deleteView());
    ASSERT_TRUE(hit && hit->isDescendantOfView(footer->deleteView()));
    settle();
    // The tap on the footer deletes nothing yet; it has to bring up exactly one sheet asking for
    // confirmation.
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    // Holds the sheet, which leaves the visible list once its button is tapped.
    Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets().front();
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    // Three records are shown and one is read-only, so the title has to name 3 - 1 = 2.
    EXPECT_NE(sheet->buttonTitleAtIndex(0).find("2"), std::string::npos);
    sheet->tapButtonAtIndex(0);
    settle();

    // The card has nothing left to stay open for, although the read-only record survives: the list
    // itself is on top again.
    EXPECT_EQ(picker->topViewController(), picker->membersViewController());
    Ref<KRKinroll> reader = open();
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(ann.ptr())));
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(annAtWork.ptr())));
    // Of the four records stored, the two Anns that could be written are gone. The directory's
    // copy and Bob remain.
    EXPECT_TRUE(KRKinrollGetPersonWithRecordID(reader.ptr(), copyID));
    EXPECT_TRUE(KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(bob.ptr())));
    // The list shows what is left: the read-only copy and Bob.
    EXPECT_EQ(picker->model()->numberOfDisplayedMembers(), 2u);
}

TEST_F(LegacyCardFlowsEndToEndTests, AnUnknownCallerBecomesANewContactWithTheNameTyped) {
    // Dan makes the count at the end meaningful: one stored person before the flow, two after it.
    addPerson(kinroll.get(), Saving::Saved, "Dan", "Cole");
    showUnknownCaller("555-0142");
    tapText(KRLocalizedFrameworkString("UNKNOWN_CARD_CREATE_NEW_CONTACT"));
    auto* wrapper =
        dynamic_cast<tk::NavigationController*>(unknownCard->navigationController()->presentedViewController());
    ASSERT_TRUE(wrapper);
    RefPtr<KRNewPersonViewController_Legacy> editor =
        dynamic_cast<KRNewPersonViewController_Legacy*>(wrapper->topViewController());
    ASSERT_TRUE(editor);
    // The same object, not a copy: the editor works on the caller's own record, which is how the
    // number comes along without being typed.
    EXPECT_EQ(editor->displayedPerson(), caller.get());

    tk::TextField* first = nameField(*editor->dataSource(), "First name");
    ASSERT_TRUE(first);
    EXPECT_EQ(driver->tap(*first), first);
    EXPECT_EQ(driver->type("Ines"), 4u);
    tapBarButton(editor->navigationItem()->rightBarButtonItem());

    EXPECT_FALSE(unknownCard->navigationController()->presentedViewController());
    // One report for the whole flow, and the next line rules out the null that stands for nobody.
    ASSERT_EQ(unknownHost->resolved.size(), 1u);
    ASSERT_TRUE(unknownHost->resolved[0]);
    const KRRecordID id = KRRecordGetRecordID(unknownHost->resolved[0].get());
    Ref<KRKinroll> reader = open();
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(firstName(stored), "Ines");
    // The name came from typing and the number from the caller's record; finding both under one
    // identifier shows that they were stored together.
    EXPECT_EQ(storedNumbers(id), std::vector<std::string>{"555-0142"});
    EXPECT_EQ(KRKinrollGetPersonCount(reader.ptr()), 2);
}

TEST_F(LegacyCardFlowsEndToEndTests, AnUnknownCallersNumberIsAddedToThePickedContactThroughTheInsertEditor) {
    Ref<KRRecord> dan = addPerson(kinroll.get(), Saving::Saved, "Dan", "Cole");
    showUnknownCaller("555-0142");
    tapText(KRLocalizedFrameworkString("UNKNOWN_CARD_ADD_TO_EXISTING_CONTACT"));
    // Choosing an existing contact presents a people picker directly, where creating one presented
    // an editor in a plain navigation controller.
    RefPtr<KRPeoplePickerNavigationController> existing =
        dynamic_cast<KRPeoplePickerNavigationController*>(unknownCard->navigationController()->presentedViewController());
    ASSERT_TRUE(existing);
    tapPerson(*existing, dan.ptr());
    // Tapping a person in this picker opens the card already in editing, unlike the list, where
    // the bar button has to be tapped first.
    KRPersonViewController_Legacy* insertEditor = topCard(*existing);
    ASSERT_TRUE(insertEditor);
    EXPECT_EQ(KRRecordGetRecordID(insertEditor->displayedPerson()), KRRecordGetRecordID(dan.ptr()));
    EXPECT_TRUE(insertEditor->isEditing());
    // The insert editor shows the caller's number among Dan's.
    tk::View* number = driver->viewWithText("555-0142");
    ASSERT_TRUE(number);
    // The unknown-person card underneath shows the same number, so finding the text is not enough;
    // the view has to belong to the editor.
    EXPECT_TRUE(number->isDescendantOfView(insertEditor->view()));
    // Picking Dan settles nothing yet. The host hears of him only after the save below, so leaving
    // the editor before it would have reported nobody so far.
    EXPECT_TRUE(unknownHost->resolved.empty());
    tapBarButton(insertEditor->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(unknownCard->navigationController()->presentedViewController());
    ASSERT_EQ(unknownHost->resolved.size(), 1u);
    ASSERT_TRUE(unknownHost->resolved[0]);
    // The host is given Dan's record and not the caller's, since the number now belongs to him.
    EXPECT_EQ(KRRecordGetRecordID(unknownHost->resolved[0].get()), KRRecordGetRecordID(dan.ptr()));
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(dan.ptr())), std::vector<std::string>{"555-0142"});
    // Still one person: the number went to Dan and the caller was not stored as a contact of its
    // own.
    EXPECT_EQ(KRKinrollGetPersonCount(open().ptr()), 1);
}

}  // namespace
