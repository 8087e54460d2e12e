// An unknown caller's record on the legacy unknown-person card, turned into a
// contact: the card's two actions, the add-to-contacts sheet, a new contact
// made from the card (Done, suspension, restoration) and the card added to an
// existing contact through the people picker. Every stored result is read
// back through a second handle.
#include "KRPersonViewControllerHelper.h"

#include "Categories/ViewController+PrivateModalViewControllerIntercept.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRMembersViewController.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KRPeoplePickerBehavior.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelperNavigationController.h"
#include "KRStyleProvider.h"
#include "KRUnknownPersonViewController_Legacy.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/Device.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/StateRestorationCoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// The host of the unknown card: what it heard, in order.
class Host final : public base::Object,
                   public KRUnknownPersonViewControllerDelegate,
                   public KRUnknownPersonViewControllerDelegate::Opt_unknownPersonViewController_willPresentNewPerson {
public:
    // A null person still adds an entry, so the vector's size counts resolutions and the entry
    // itself tells a contact from nobody. Holding a counted reference keeps the record alive for
    // checks made after the card or picker is gone.
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        resolved.push_back(RefPtr<KRRecord>(person));
    }
    // Kept apart from the resolutions, so a test can check that this call came once and with which
    // record, whatever the editor's outcome turns out to be.
    void unknownPersonViewController_willPresentNewPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        willPresent.push_back(RefPtr<KRRecord>(person));
    }
    std::vector<RefPtr<KRRecord>> resolved;  // none for a resolution to nobody
    std::vector<RefPtr<KRRecord>> willPresent;
};

// A provider with the unknown card's switches set as a case asks.
class UnknownCardStyle final : public KRStyleProvider {
public:
    // The first two switches must be named at each call, while propagation defaults to on. Only
    // the case about unpropagated styles turns it off.
    static Ref<UnknownCardStyle> make(bool separate, bool popover, bool propagate = true) {
        Ref<UnknownCardStyle> style = base::adoptRef(new UnknownCardStyle);
        style->separate = separate;
        style->popover = popover;
        style->propagate = propagate;
        return style;
    }
    bool cardShouldUseSeparateSectionsForUnknownCardActions() override { return separate; }
    bool presentNewContactsControllersInPopover() override { return popover; }
    bool shouldPropagateStylesThroughUnknownPersonActions() override { return propagate; }
    KRInt unknownModalPresentationStyle() override { return 2; }
    bool separate = false, popover = false, propagate = true;
};

// A host controller that dismisses what it presents itself.
class SelfDismissingHost final : public tk::ViewController, public KRModalViewControllerIntercepting {
public:
    static Ref<SelfDismissingHost> make() { return base::adoptRef(new SelfDismissingHost); }
    // This answer is all that sets this host apart from a plain controller. The last test uses it
    // to take the helper down the path for presenters that handle their own modal controllers.
    bool kr_wantsToPresentModalViewControllerWithoutAnyHelp() const override { return true; }
};

// Shared state and shortcuts for driving the card. A test calls make() or showCard() first, since
// the accessors below dereference the card or the navigation controller without checking. Each
// user action is followed by settle(), so that presentations and dismissals have finished before
// anything is asserted. The shortcuts look their controller up afresh on each call, so they give
// null once it has been dismissed.
class KRPersonViewControllerHelper_UnknownTests
    : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The host has to exist before make(), which hands its raw pointer to the card.
        host = base::adoptRef(new Host);
    }
    // References go from the outside in: the navigation controller, the card it shows, then the
    // record and the host the card was given by raw pointer. Dropping the host last keeps that
    // pointer good while the card goes away, and settling afterwards lets work already queued run
    // out.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        unknown = nullptr;
        host = nullptr;
        settle();
        // The default manager is set through a static call and so outlives a single test. Clearing
        // it keeps one test's manager from reaching the next.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    void settle() { driver->settle(); }
    // Ines, a caller the database does not hold, with these numbers.
    static Ref<KRRecord> caller(std::initializer_list<std::pair<const char*, const char*>> numbers) {
        // The record is made without a source and is never added to the test's handle, so it does
        // not count as a stored person until one of the flows saves it.
        Ref<KRRecord> person = KRPersonCreateInSource(nullptr);
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Ines")));
        // With an empty list the phone property stays unset, which is not the same as setting a
        // multi-value that holds no entries.
        if (numbers.size() > 0) {
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString(numbers))));
        }
        return person;
    }
    // The card of the caller, made and loaded, not yet on screen.
    void make(std::initializer_list<std::pair<const char*, const char*>> numbers = {{"555-0150", nullptr}},
              bool allowsAdding = true, RefPtr<KRStyleProviderProtocol> style = nullptr) {
        // The setup order is kinroll, style and delegate first, then the person, so the card
        // already has its surroundings when it is given something to display. The view is not
        // asked for here, which leaves a test room to change the helper, such as its button title,
        // before calling view().
        card = KRUnknownPersonViewController_Legacy::init();
        card->setKinroll(kinroll.get());
        // Without a style the card keeps its own provider; passing null on would replace it.
        if (style) card->setStyleProvider(style);
        card->setUnknownPersonViewDelegate(host.get());
        // Kept in the fixture so tests can compare pointers and prove that the editor and the host
        // got this very record and not a copy.
        unknown = caller(numbers);
        card->setDisplayedPerson(unknown.get());
        card->setPrimaryProperty(kKRPersonPhoneProperty);
        card->setAllowsActions(true);
        card->setAllowsAddingToKinroll(allowsAdding);
    }
    // The same card, on screen in a navigation controller.
    void showCard(std::initializer_list<std::pair<const char*, const char*>> numbers = {{"555-0150", nullptr}},
                  RefPtr<KRStyleProviderProtocol> style = nullptr) {
        // Adding is switched on for every card shown this way; the case where it is not allowed
        // uses make() directly.
        make(numbers, true, std::move(style));
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        settle();
    }
    KRPersonViewControllerHelper& helper() { return *card->helper(); }
    KRPersonTableViewActionsDelegate& actions() { return *card->actionsDelegate(); }
    // The titles of the card's actions in a grouping.
    std::vector<std::string> titlesIn(int32_t grouping) {
        std::vector<std::string> titles;
        // value_or returns a list by value, which lives for the whole loop, so a grouping without
        // actions is walked as an empty list. Titles keep the order of the actions, and the
        // comparisons in the tests depend on that order.
        for (const Ref<KRPersonTableAction>& action : actions()
                                                          .actionsForProperty_withActionGrouping(-1, grouping)
                                                          .value_or(KRPersonTableViewActionsDelegate::ActionList()))
            titles.push_back(action->title());
        return titles;
    }
    // Searches both groupings, so it finds an action whether or not the style puts the two in
    // separate sections. The list searched is a temporary, so the pointer returned lives only as
    // long as something else holds the action: keep the card while using it. Null means no action
    // has that title.
    KRPersonTableAction* actionTitled(const std::string& title) {
        for (int32_t grouping : {3, 4})
            for (const Ref<KRPersonTableAction>& action : actions()
                                                              .actionsForProperty_withActionGrouping(-1, grouping)
                                                              .value_or(KRPersonTableViewActionsDelegate::ActionList()))
                if (action->title() == title) return action.ptr();
        return nullptr;
    }
    tk::ViewController* presented() { return navigation->presentedViewController(); }
    // Null covers three situations: nothing is presented, the people picker is presented, or the
    // wrapper shows something other than the editor. An editor inside a popover is not found
    // either, because a popover is not the navigation controller's presented controller.
    KRNewPersonViewController_Legacy* editor() {
        auto* shown = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(presented());
        return shown ? dynamic_cast<KRNewPersonViewController_Legacy*>(shown->topViewController()) : nullptr;
    }
    KRPeoplePickerNavigationController* picker() {
        return dynamic_cast<KRPeoplePickerNavigationController*>(presented());
    }
    void tap(tk::BarButtonItem* button) {
        // A fatal assertion in a helper leaves only the helper. With a null button the failure is
        // recorded and the calling test carries on with its next line.
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->sendAction());
        settle();
    }
    // The person with that identifier and their numbers, read through another handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        Ref<KRKinroll> other = open();
        std::vector<std::string> numbers;
        KRRecordRef person = KRKinrollGetPersonWithRecordID(other.ptr(), id);
        // A marker entry keeps a missing person apart from a stored one without numbers. A check
        // that the result is empty therefore also proves that the person is there.
        if (!person) return {"(not stored)"};
        RefPtr<KRMultiValue> phones = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        // A person without a phone property gives a null multi-value. The test for it in the loop
        // condition ends the loop at once and leaves the list empty.
        for (KRIndex i = 0; phones && i < KRMultiValueGetCount(phones.get()); ++i)
            numbers.push_back(KRMultiValueCopyValueAtIndex(phones.get(), i).stringOr(""));
        return numbers;
    }
    size_t storedPeople() {
        Ref<KRKinroll> other = open();
        return KRKinrollCopyArrayOfAllPeople(other.ptr()).size();
    }

    // Declared first and so destroyed last among these members, after the card that was given its
    // raw pointer.
    RefPtr<Host> host;
    RefPtr<KRRecord> unknown;
    RefPtr<KRUnknownPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

// The same two titles name the card's actions and the buttons of the add-to-contacts sheet, so a
// change of wording shows up in both groups of tests.
const std::string kCreate = "Create New Contact";
const std::string kAddToExisting = "Add to Existing Contact";

// ---- The card's actions -------------------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheActionsComeOnceOnlyWhenAddingIsAllowedAndTheDatabaseIsThere) {
    // Each row gives the two conditions, the style switch and the exact titles expected in
    // groupings 3 and 4. With separate sections only the second action moves: grouping 3 goes from
    // two titles to one, and grouping 4 from none to one.
    struct Case {
        const char* what;
        bool allowsAdding, available;
        KRAuthorizationStatus status;
        bool separate;
        std::vector<std::string> inGrouping3, inGrouping4;
    };
    const Case cases[] = {
        {"allowed", true, true, kKRAuthorizationStatusAuthorized, false, {kCreate, kAddToExisting}, {}},
        {"allowed, separate sections", true, true, kKRAuthorizationStatusAuthorized, true, {kCreate}, {kAddToExisting}},
        {"adding not allowed", false, true, kKRAuthorizationStatusAuthorized, false, {}, {}},
        {"database not available", true, false, kKRAuthorizationStatusAuthorized, false, {}, {}},
        {"access denied", true, true, kKRAuthorizationStatusDenied, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Availability and authorization are set before the card is made, so it never sees the
        // values of the previous row.
        KRTestSetAvailable(c.available);
        KRTestSetAuthorizationStatus(c.status);
        make({{"555-0150", nullptr}}, c.allowsAdding, UnknownCardStyle::make(c.separate, false));
        card->view();
        // Access answered (again): nothing is added twice.
        card->accessChanged();
        card->accessChanged();
        // The whole list is compared, so order and repeats both count. Had the two calls above
        // added the actions again, the first row would find more than its two titles and fail.
        EXPECT_EQ(titlesIn(3), c.inGrouping3);
        EXPECT_EQ(titlesIn(4), c.inGrouping4);
        card = nullptr;
    }
    // These switches belong to the test support and not to a card, and the last row leaves access
    // denied, so both are put back for whatever runs next.
    KRTestSetAvailable(true);
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheHostsTitleNamesTheAddToExistingAction) {
    make();
    // The title is set before view() loads the card, so it is in place when the action is made.
    // Only the second title changes, and it stays in grouping 3 because this card was given no
    // style asking for separate sections.
    card->helper()->setAddToPersonButtonTitle("Add to Ines's Card");
    card->view();
    EXPECT_EQ(titlesIn(3), (std::vector<std::string>{kCreate, "Add to Ines's Card"}));
}

// ---- The add-to-contacts sheet ----------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, AnEmptyDatabaseGoesStraightToANewContact) {
    showCard();
    // Confirms the starting point: the caller on the card is not counted as a person in the
    // database, so there is no existing contact to offer.
    ASSERT_EQ(KRKinrollGetPersonCount(kinroll.get()), 0);
    EXPECT_FALSE(helper().shouldShowAddToExistingContact());
    card->presentAddToContactsSheet();
    settle();
    EXPECT_TRUE(tk::ActionSheet::visibleSheets().empty());
    ASSERT_TRUE(editor());
    // Closes the editor through its Cancel button, so the test does not end with a controller
    // still presented.
    tap(editor()->navigationItem()->leftBarButtonItem());
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheSheetOffersANewOrAnExistingContactAndCancelOpensNothing) {
    // One stored person is enough to make the sheet appear; with none the helper skips it, as the
    // test above shows.
    addPerson(kinroll.get(), Saving::Saved, "Dan");
    showCard();
    struct Case {
        int64_t button;
        bool opensEditor, opensPicker;
    };
    // The sheet's buttons are 0 for a new contact, 1 for an existing one and 2 for Cancel. Each
    // round must end with nothing presented, because the next one starts from the bare card.
    for (const Case c : {Case{2, false, false}, Case{0, true, false}, Case{1, false, true}}) {
        SCOPED_TRACE(c.button);
        // The data source's Add to Contacts button.
        card->dataSource()->delegate()->personTableViewDataSourceSelectedAddToContacts(card->dataSource());
        ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
        // Held by reference because tapping a button takes the sheet off the screen, and the list
        // of visible sheets may have been its only owner within reach of the test.
        Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets().front();
        EXPECT_EQ(helper().activeDialog(), sheet.ptr());
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), kCreate);
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), kAddToExisting);
        EXPECT_EQ(sheet->cancelButtonIndex(), 2);
        sheet->tapButtonAtIndex(c.button);
        settle();
        EXPECT_FALSE(helper().activeDialog());
        EXPECT_EQ(editor() != nullptr, c.opensEditor);
        EXPECT_EQ(picker() != nullptr, c.opensPicker);
        if (editor()) tap(editor()->navigationItem()->leftBarButtonItem());
        // The picker's Cancel is delivered as its delegate call and not as a button tap, so this
        // checks the helper's answer to it and not the picker's own button.
        if (picker()) helper().peoplePickerNavigationControllerDidCancel(picker());
        settle();
        ASSERT_FALSE(presented());
    }
    // Cancel on the editor is a resolution to nobody; the picker's Cancel is none.
    ASSERT_EQ(host->resolved.size(), 1u);
    EXPECT_FALSE(host->resolved[0]);
}

// ---- A new contact ------------------------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, CreateNewThenDoneStoresTheCardAndTheHostHearsTheRecord) {
    showCard();
    KRPersonTableAction* create = actionTitled(kCreate);
    ASSERT_TRUE(create);
    create->buttonClicked(nullptr);
    settle();
    KRNewPersonViewController_Legacy* shown = editor();
    ASSERT_TRUE(shown);
    // The card has no test style here and the device is not set to tablet. The tablet test expects
    // a form sheet at this point when no popover is wanted.
    EXPECT_EQ(presented()->modalPresentationStyle(), tk::ModalPresentationCurrentContext);
    EXPECT_EQ(shown->displayedPerson(), unknown.get());
    // The editor reports to the helper, not to the host. The helper closes the editor and passes
    // the result on, which is why the host hears one resolution after Done.
    EXPECT_EQ(shown->newPersonViewDelegate(), static_cast<KRNewPersonViewControllerDelegate*>(&helper()));
    EXPECT_EQ(shown->kinroll(), kinroll.get());
    // The host is told once, before anything is saved, and gets the record on the card itself, so
    // what it changes there would be seen by the editor too.
    ASSERT_EQ(host->willPresent.size(), 1u);
    EXPECT_EQ(host->willPresent[0].get(), unknown.get());

    // The right button is Done. The editor may be gone after this tap, so the pointer to it is not
    // used again.
    tap(shown->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(presented());
    ASSERT_EQ(host->resolved.size(), 1u);
    ASSERT_TRUE(host->resolved[0]);
    const KRRecordID id = KRRecordGetRecordID(host->resolved[0].get());
    // A valid identifier is needed before reading back: it is the only link between the host's
    // record and the one seen through the other handle.
    ASSERT_NE(id, kKRRecordInvalidID);
    EXPECT_EQ(storedNumbers(id), std::vector<std::string>{"555-0150"});
    Ref<KRKinroll> other = open();
    EXPECT_EQ(firstName(KRKinrollGetPersonWithRecordID(other.ptr(), id)), "Ines");
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, ASaveOnSuspensionKeepsTheEditorOpenAndTheHostHearsOnlyDone) {
    showCard();
    // Set before presenting, because the editor takes the setting over from the card when it is
    // made; the check after presenting proves that it arrived.
    card->setSavesNewContactOnSuspend(true);
    card->presentNewContactViewControllerForAddToContacts();
    settle();
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->savesNewContactOnSuspend());

    driver->suspend();
    settle();
    // Stored for safety, but the user has not finished: nobody hears, the editor stays.
    EXPECT_EQ(storedPeople(), 1u);
    EXPECT_TRUE(host->resolved.empty());
    ASSERT_TRUE(editor());
    driver->resume();
    settle();

    // The editor saved once on suspension, and Done finishes that same contact. The count of
    // stored people must stay at 1; a second save of the caller as a new person would make it 2.
    tap(editor()->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(presented());
    ASSERT_EQ(host->resolved.size(), 1u);
    // The host gets the record that was on the card, so the early save did not swap it for another
    // object.
    EXPECT_EQ(host->resolved[0].get(), unknown.get());
    EXPECT_EQ(storedPeople(), 1u);
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheEditorIsRestoredFromTheStoredUnknownCard) {
    showCard();
    // Builds the wrapped editor without presenting it, since restoration needs only the
    // controller. The reference held here keeps the raw pointer below valid.
    Ref<tk::ViewController> made = helper()._newContactViewControllerForAddToContacts();
    auto* shown = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(made.ptr());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->unknownPersonViewController(), card.get());
    EXPECT_EQ(shown->restorationClass(), "KRPersonViewControllerHelper");
    EXPECT_EQ(shown->restorationIdentifier(), "kPersonViewControllerHelperNavigationRestorationIdentifier");
    EXPECT_EQ(shown->topViewController()->restorationIdentifier(),
              "kPersonViewControllerHelperNewContactRestorationIdentifier");

    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    // The wrapper stores its unknown card in the coder. Restoration then goes through the class
    // name to the helper, which finds the card again and makes a new wrapper and editor from it.
    shown->encodeRestorableStateWithCoder(*coder);
    RefPtr<tk::ViewController> restored = tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(
        shown->restorationClass(), shown->restorationIdentifierPath(), *coder);
    auto* again = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(restored.get());
    ASSERT_TRUE(again);
    // The wrapper must be a new object while the card and the displayed person must be the same
    // ones. Together these show that the editor was rebuilt from the card and not merely handed
    // back.
    EXPECT_NE(again, shown);
    EXPECT_EQ(again->unknownPersonViewController(), card.get());
    auto* editorAgain = dynamic_cast<KRNewPersonViewController_Legacy*>(again->topViewController());
    ASSERT_TRUE(editorAgain);
    EXPECT_EQ(editorAgain->displayedPerson(), unknown.get());

    // Anything else stored under the key restores nothing.
    Ref<tk::StateRestorationCoder> wrong = tk::StateRestorationCoder::create();
    // A navigation controller is a valid object but not an unknown card, so this covers the check
    // of the stored object's type. The empty coder further down covers a missing key.
    wrong->encodeObject_forKey(base::Value(RefPtr<base::Object>(navigation.get())),
                               kKRStateRestorationUnknownPersonViewControllerKey);
    EXPECT_FALSE(tk::ViewController::viewControllerWithRestorationIdentifierPath_coder("KRPersonViewControllerHelper", {},
                                                                                       *wrong));
    EXPECT_FALSE(tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(
        "KRPersonViewControllerHelper", {}, *tk::StateRestorationCoder::create()));
}

// ---- Adding to an existing contact ---------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, OneNumberGoesThroughTheInsertEditorAndIsStoredOnConfirm) {
    Ref<KRRecord> dan = addPerson(kinroll.get(), Saving::Saved, "Dan");
    showCard();
    KRPersonTableAction* add = actionTitled(kAddToExisting);
    ASSERT_TRUE(add);
    add->buttonClicked(nullptr);
    settle();
    // A counted reference, because the picker is examined again after it has been dismissed and
    // the helper has let go of it.
    RefPtr<KRPeoplePickerNavigationController> shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(helper().addToContactsPeoplePicker(), shown.get());
    EXPECT_EQ(shown->behavior(), KRPeoplePickerBehaviorAddToExistingContact);
    EXPECT_TRUE(shown->hidesSearchableSources());
    EXPECT_EQ(shown->kinroll(), kinroll.get());
    // A second tap while it is up opens nothing more.
    add->buttonClicked(nullptr);
    settle();
    EXPECT_EQ(picker(), shown.get());

    // Dan is picked: the insert editor opens on his card with the caller's number.
    ASSERT_TRUE(shown->membersViewController()->showInsertEditorForPerson_animate(dan.ptr(), false));
    settle();
    // The caller has exactly one number, so there is a single property and value to hand to the
    // insert editor. With two numbers no insertion value is set and the editor is skipped, as the
    // merge test shows.
    EXPECT_EQ(shown->insertionProperty(), kKRPersonPhoneProperty);
    ASSERT_TRUE(shown->insertionValue());
    EXPECT_EQ(shown->insertionValue()->stringOr(""), "555-0150");
    auto* insertEditor = dynamic_cast<KRContactViewController*>(shown->topViewController());
    ASSERT_TRUE(insertEditor);
    ASSERT_TRUE(insertEditor->isEditing());
    // Picking a contact decides nothing yet. The host must hear only when the insert editor is
    // confirmed or cancelled.
    EXPECT_TRUE(host->resolved.empty());

    tap(insertEditor->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(presented());
    EXPECT_FALSE(helper().addToContactsPeoplePicker());
    // The delegate is cleared along with the helper's own reference, so a picker that someone
    // still holds, as this test does, no longer reports to the helper.
    EXPECT_FALSE(shown->peoplePickerDelegate());
    ASSERT_EQ(host->resolved.size(), 1u);
    // Compared by identifier, so the check is about which contact was chosen and not about which
    // object stands for it.
    EXPECT_EQ(KRRecordGetRecordID(host->resolved[0].get()), KRRecordGetRecordID(dan.ptr()));
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(dan.ptr())), std::vector<std::string>{"555-0150"});
    // Still one person: the number went onto Dan's record and no separate contact was made for the
    // caller.
    EXPECT_EQ(storedPeople(), 1u);
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, CancellingTheInsertEditorResolvesToNobodyAndStoresNothing) {
    Ref<KRRecord> dan = addPerson(kinroll.get(), Saving::Saved, "Dan");
    showCard();
    card->presentPeoplePickerNavigationControllerForMergeToContact();
    settle();
    RefPtr<KRPeoplePickerNavigationController> shown = picker();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->membersViewController()->showInsertEditorForPerson_animate(dan.ptr(), false));
    settle();
    auto* insertEditor = dynamic_cast<KRContactViewController*>(shown->topViewController());
    ASSERT_TRUE(insertEditor);
    // The left button is Cancel. The picker closes with the insert editor, and the host gets a
    // null entry, whereas Cancel on the picker itself leaves the host with no entry at all.
    tap(insertEditor->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(presented());
    ASSERT_EQ(host->resolved.size(), 1u);
    EXPECT_FALSE(host->resolved[0]);
    // An empty list means that Dan is still stored and has no number; had he been lost, the list
    // would hold the marker entry.
    EXPECT_TRUE(storedNumbers(KRRecordGetRecordID(dan.ptr())).empty());
    EXPECT_FALSE(helper().addToContactsPeoplePicker());
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, WithoutOneNumberToOfferTheWholeCardIsMergedWithoutTheEditor) {
    struct Case {
        const char* what;
        bool readonly;     // the picked contact's only record is read-only
        bool failingSave;  // the database refuses the save
    };
    const Case cases[] = {
        {"a writable contact", false, false},
        // A new record linked to the contact takes the numbers.
        {"a read-only contact", true, false},
        // Nothing was added: the host hears nothing, the picker stays for another choice.
        {"a save that fails", false, true},
    };
    // Seeded once before the loop. Only the second row takes its contact from this source.
    KRRecordRef readonlySource = KRTestSeedReadonlySource(kinroll.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One host serves all rows, so the count of one resolution would be wrong from the second
        // row on without this.
        host->resolved.clear();
        RefPtr<KRRecord> dan;
        if (c.readonly) {
            // The seeded person needs the explicit save that follows, while the other branch asks
            // addPerson to save. Either way Dan is stored before the picker opens.
            dan = KRTestSeedPerson(kinroll.get(), readonlySource, {{kKRPersonFirstNameProperty, base::Value("Dan")}});
            ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        } else {
            dan = addPerson(kinroll.get(), Saving::Saved, "Dan").ptr();
        }
        // Two numbers leave no single value to offer in an insert editor, and that is what sends
        // the helper to merging the whole card.
        showCard({{"555-0150", nullptr}, {"555-0151", nullptr}});
        helper().presentPeoplePickerNavigationControllerForAddToContacts(nullptr);
        settle();
        RefPtr<KRPeoplePickerNavigationController> shown = picker();
        ASSERT_TRUE(shown);
        testing_support::LogCapture log;
        // Switched on only after Dan is saved and the picker is up, so the save it stops is the
        // one made by the merge.
        if (c.failingSave) KRTestFailOperation(KRTestOperation::Save, -1);
        // False means that no insert editor was opened, and it is the answer for a merge that
        // worked as well as for one that failed. The outcome has to be read from the host, the
        // picker and the database.
        EXPECT_FALSE(shown->membersViewController()->showInsertEditorForPerson_animate(dan.get(), false));
        settle();
        // Has to come before the checks, because the failing row makes a save of its own that must
        // succeed.
        KRTestClearInjectedFailures();
        EXPECT_FALSE(shown->insertionValue());
        if (c.failingSave) {
            EXPECT_TRUE(host->resolved.empty());
            EXPECT_EQ(picker(), shown.get());
            EXPECT_EQ(helper().addToContactsPeoplePicker(), shown.get());
            // Nothing of the refused merge waits for the handle's next save.
            EXPECT_TRUE(KRKinrollSave(kinroll.get()));
            // Changes left over from the refused merge would have been written by the save just
            // above, and Dan would read 555-0150 and 555-0151 here instead of nothing.
            EXPECT_TRUE(storedNumbers(KRRecordGetRecordID(dan.get())).empty());
            helper().peoplePickerNavigationControllerDidCancel(shown.get());
            settle();
            EXPECT_FALSE(presented());
        } else {
            EXPECT_FALSE(presented());
            EXPECT_FALSE(helper().addToContactsPeoplePicker());
            ASSERT_EQ(host->resolved.size(), 1u);
            // The host hears the contact that was picked even in the read-only row, where the
            // numbers went to another record linked to it.
            EXPECT_EQ(host->resolved[0].get(), dan.get());
            const std::vector<std::string> both{"555-0150", "555-0151"};
            if (c.readonly) {
                EXPECT_TRUE(storedNumbers(KRRecordGetRecordID(dan.get())).empty());
                Ref<KRKinroll> other = open();
                std::vector<Ref<KRRecord>> linked = KRPersonCopyArrayOfAllLinkedPeople(
                    KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(dan.get())));
                // Exactly two: Dan's read-only record and the new one. The test does not rely on
                // their order, so the next step takes whichever is not Dan.
                ASSERT_EQ(linked.size(), 2u);
                KRRecordRef added =
                    linked[0]->recordID() == KRRecordGetRecordID(dan.get()) ? linked[1].ptr() : linked[0].ptr();
                EXPECT_EQ(storedNumbers(KRRecordGetRecordID(added)), both);
            } else {
                EXPECT_EQ(storedNumbers(KRRecordGetRecordID(dan.get())), both);
            }
        }
        // The card and its navigation controller are dropped and settled in each round, so no
        // picker or dialog of this row is around when the next card is shown.
        navigation = nullptr;
        card = nullptr;
        settle();
    }
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, APickerClosedBySomeoneElseIsForgottenAndANewOneOpens) {
    addPerson(kinroll.get(), Saving::Saved, "Dan");
    showCard();
    helper().presentPeoplePickerNavigationControllerForAddToContacts(nullptr);
    settle();
    RefPtr<KRPeoplePickerNavigationController> first = picker();
    ASSERT_TRUE(first);
    // Dismissed through the navigation controller, not through any of the helper's delegate calls.
    // The helper must find out at the next request that its picker is no longer up; if it went by
    // its reference alone, it would open nothing, as with a second tap on a picker that is still
    // shown.
    navigation->dismissViewControllerAnimated_completion(false, nullptr);
    settle();
    helper().presentPeoplePickerNavigationControllerForAddToContacts(nullptr);
    settle();
    RefPtr<KRPeoplePickerNavigationController> second = picker();
    ASSERT_TRUE(second);
    // The first picker is still held here, so the second cannot have been given the same address
    // and the comparison is a real one.
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->peoplePickerDelegate());
    EXPECT_EQ(helper().addToContactsPeoplePicker(), second.get());

    // Its Cancel closes it; the host hears nothing.
    helper().peoplePickerNavigationControllerDidCancel(second.get());
    settle();
    EXPECT_FALSE(presented());
    EXPECT_FALSE(helper().addToContactsPeoplePicker());
    EXPECT_TRUE(host->resolved.empty());
}

TEST_F(KRPersonViewControllerHelper_UnknownTests,
       OnTheTabletSheetsAndPopoversPointAtTheActionAndTheProviderChoosesAPopover) {
    // Set before any card is made, so both rounds run entirely as on a tablet.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    addPerson(kinroll.get(), Saving::Saved, "Dan");
    for (const bool popover : {true, false}) {
        SCOPED_TRACE(popover);
        showCard({{"555-0150", nullptr}}, UnknownCardStyle::make(false, popover));
        KRPersonTableAction* create = actionTitled(kCreate);
        ASSERT_TRUE(create);
        tk::Button* button = create->button();
        // The test places the action's button in the shown view itself, so that sheets and
        // popovers have a view on screen to point at and a rectangle to convert.
        navigation->view()->addSubview(button);

        // The add-to-contacts sheet points at the action that asked, else comes from the card.
        helper().presentAddToContactsSheetIfNeeded(create);
        ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
        Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets().front();
        EXPECT_TRUE(sheet->isInPopover());
        EXPECT_EQ(sheet->shownInView().get(), button);
        sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
        helper().presentAddToContactsSheetIfNeeded(nullptr);
        ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
        EXPECT_EQ(tk::ActionSheet::visibleSheets().front()->shownInView().get(), card->view());
        // Button 2 is Cancel here too. The sheet has to be gone before the next step, which
        // expects to find neither a presented controller nor a popover.
        tk::ActionSheet::visibleSheets().front()->tapButtonAtIndex(2);
        settle();
        EXPECT_FALSE(presented());
        EXPECT_FALSE(helper().presentationPopover());

        create->buttonClicked(nullptr);
        settle();
        tk::PopoverController* shownPopover = helper().presentationPopover();
        if (popover) {
            ASSERT_TRUE(shownPopover);
            EXPECT_TRUE(shownPopover->isPopoverVisible());
            // A popover does not count as a presented controller, so editor() would give null
            // here. The test reaches the editor through the popover's content instead.
            EXPECT_FALSE(presented());
            auto* content =
                dynamic_cast<KRPersonViewControllerHelperNavigationController*>(shownPopover->contentViewController());
            ASSERT_TRUE(content);
            EXPECT_EQ(shownPopover->anchorRect(), button->convertRect_toView(button->bounds(), nullptr));
            // The popover is 100 lower than the height the helper reports as fitting: a fit of 700
            // would give 600. The values are floating point, hence the tolerant comparison.
            EXPECT_FLOAT_EQ(shownPopover->popoverContentSize().height,
                            helper().kr_heightToFitForViewInPopoverView() - 100.0f);
            tap(dynamic_cast<KRNewPersonViewController_Legacy*>(content->topViewController())
                    ->navigationItem()
                    ->leftBarButtonItem());
            EXPECT_FALSE(helper().presentationPopover());
            EXPECT_FALSE(shownPopover->isPopoverVisible());

            // The add-to-existing picker goes in a popover too; a second request keeps it.
            helper().presentPeoplePickerNavigationControllerForAddToContacts(create);
            // Held by reference so its visibility can still be asked after Cancel, when the helper
            // has dropped it.
            RefPtr<tk::PopoverController> pickerPopover = helper().presentationPopover();
            ASSERT_TRUE(pickerPopover);
            RefPtr<tk::ViewController> pickerShown = pickerPopover->contentViewController();
            EXPECT_EQ(pickerShown.get(), helper().addToContactsPeoplePicker());
            helper().presentPeoplePickerNavigationControllerForAddToContacts(create);
            // The same popover object must remain: a second request while it is up neither
            // replaces nor closes it.
            EXPECT_EQ(helper().presentationPopover(), pickerPopover.get());
            helper().peoplePickerNavigationControllerDidCancel(helper().addToContactsPeoplePicker());
            settle();
            EXPECT_FALSE(pickerPopover->isPopoverVisible());
            EXPECT_FALSE(helper().presentationPopover());
        } else {
            // Without the popover switch the same tap presents the editor as a form sheet, and the
            // helper holds no popover at all.
            EXPECT_FALSE(shownPopover);
            ASSERT_TRUE(editor());
            EXPECT_EQ(presented()->modalPresentationStyle(), tk::ModalPresentationFormSheet);
            tap(editor()->navigationItem()->leftBarButtonItem());
            EXPECT_FALSE(presented());
        }
        // The button belongs to the action and was only lent to this view, so it is taken out
        // before the navigation controller and the card are released.
        button->removeFromSuperview();
        navigation = nullptr;
        card = nullptr;
        settle();
    }
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, AStyleNotPropagatedLeavesTheEditorAndPickerTheDefaultLook) {
    addPerson(kinroll.get(), Saving::Saved, "Dan");
    // The expected answer is the switch itself: with propagation on, both comparisons must be
    // true, and with it off, both must be false.
    for (const bool propagate : {true, false}) {
        SCOPED_TRACE(propagate);
        Ref<UnknownCardStyle> style = UnknownCardStyle::make(false, false, propagate);
        showCard({{"555-0150", nullptr}}, style);
        // The editor and the picker are only built and never presented, because their style
        // provider is already set by then.
        Ref<tk::ViewController> made = helper()._newContactViewControllerForAddToContacts();
        auto* newEditor = dynamic_cast<KRNewPersonViewController_Legacy*>(
            static_cast<tk::NavigationController&>(*made).topViewController());
        ASSERT_TRUE(newEditor);
        EXPECT_EQ(newEditor->styleProvider() == style.ptr(), propagate);
        EXPECT_EQ(helper()._preparePeoplePicker()->styleProvider() == style.ptr(), propagate);
        navigation = nullptr;
        card = nullptr;
        settle();
    }
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, AControllerThatDismissesItselfIsLeftToIt) {
    Ref<SelfDismissingHost> owner = SelfDismissingHost::make();
    // A helper without an unknown card: it works for a plain controller. The owner is declared
    // first, so it outlives the helper that was given its pointer.
    Ref<KRPersonViewControllerHelper> bare = KRPersonViewControllerHelper::initWithViewController_style(owner.ptr(), 0);
    bare->setKinroll(kinroll.get());
    driver->show(owner.ptr());
    Ref<KRPeoplePickerNavigationController> shown = bare->_preparePeoplePicker();
    // The owner presents the picker itself, so the helper has only prepared it and has not put it
    // on screen.
    owner->presentViewController_animated_completion(shown.ptr(), false, nullptr);
    settle();
    // Confirms with no person. The picker must be gone afterwards even though this owner says it
    // wants no help with its modal controllers.
    bare->peoplePickerNavigationController_insertEditorDidConfirm_forPerson(shown.ptr(), true, nullptr);
    settle();
    EXPECT_FALSE(owner->presentedViewController());
}

}  // namespace
