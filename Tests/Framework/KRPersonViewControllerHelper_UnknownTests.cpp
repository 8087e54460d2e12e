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
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        resolved.push_back(RefPtr<KRRecord>(person));
    }
    void unknownPersonViewController_willPresentNewPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        willPresent.push_back(RefPtr<KRRecord>(person));
    }
    std::vector<RefPtr<KRRecord>> resolved;  // none for a resolution to nobody
    std::vector<RefPtr<KRRecord>> willPresent;
};

// A provider with the unknown card's switches set as a case asks.
class UnknownCardStyle final : public KRStyleProvider {
public:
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
    bool kr_wantsToPresentModalViewControllerWithoutAnyHelp() const override { return true; }
};

class KRPersonViewControllerHelper_UnknownTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        host = base::adoptRef(new Host);
    }
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        unknown = nullptr;
        host = nullptr;
        settle();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    void settle() { driver->settle(); }
    // Ines, a caller the database does not hold, with these numbers.
    static Ref<KRRecord> caller(std::initializer_list<std::pair<const char*, const char*>> numbers) {
        Ref<KRRecord> person = KRPersonCreateInSource(nullptr);
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Ines")));
        if (numbers.size() > 0) {
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString(numbers))));
        }
        return person;
    }
    // The card of the caller, made and loaded, not yet on screen.
    void make(std::initializer_list<std::pair<const char*, const char*>> numbers = {{"555-0150", nullptr}},
              bool allowsAdding = true, RefPtr<KRStyleProviderProtocol> style = nullptr) {
        card = KRUnknownPersonViewController_Legacy::init();
        card->setKinroll(kinroll.get());
        if (style) card->setStyleProvider(style);
        card->setUnknownPersonViewDelegate(host.get());
        unknown = caller(numbers);
        card->setDisplayedPerson(unknown.get());
        card->setPrimaryProperty(kKRPersonPhoneProperty);
        card->setAllowsActions(true);
        card->setAllowsAddingToKinroll(allowsAdding);
    }
    // The same card, on screen in a navigation controller.
    void showCard(std::initializer_list<std::pair<const char*, const char*>> numbers = {{"555-0150", nullptr}},
                  RefPtr<KRStyleProviderProtocol> style = nullptr) {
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
        for (const Ref<KRPersonTableAction>& action :
             actions().actionsForProperty_withActionGrouping(-1, grouping).value_or(KRPersonTableViewActionsDelegate::ActionList()))
            titles.push_back(action->title());
        return titles;
    }
    KRPersonTableAction* actionTitled(const std::string& title) {
        for (int32_t grouping : {3, 4})
            for (const Ref<KRPersonTableAction>& action :
                 actions().actionsForProperty_withActionGrouping(-1, grouping).value_or(KRPersonTableViewActionsDelegate::ActionList()))
                if (action->title() == title) return action.ptr();
        return nullptr;
    }
    tk::ViewController* presented() { return navigation->presentedViewController(); }
    KRNewPersonViewController_Legacy* editor() {
        auto* shown = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(presented());
        return shown ? dynamic_cast<KRNewPersonViewController_Legacy*>(shown->topViewController()) : nullptr;
    }
    KRPeoplePickerNavigationController* picker() {
        return dynamic_cast<KRPeoplePickerNavigationController*>(presented());
    }
    void tap(tk::BarButtonItem* button) {
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->sendAction());
        settle();
    }
    // The person with that identifier and their numbers, read through another handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        Ref<KRKinroll> other = open();
        std::vector<std::string> numbers;
        KRRecordRef person = KRKinrollGetPersonWithRecordID(other.ptr(), id);
        if (!person) return {"(not stored)"};
        RefPtr<KRMultiValue> phones = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        for (KRIndex i = 0; phones && i < KRMultiValueGetCount(phones.get()); ++i)
            numbers.push_back(KRMultiValueCopyValueAtIndex(phones.get(), i).stringOr(""));
        return numbers;
    }
    size_t storedPeople() {
        Ref<KRKinroll> other = open();
        return KRKinrollCopyArrayOfAllPeople(other.ptr()).size();
    }

    RefPtr<Host> host;
    RefPtr<KRRecord> unknown;
    RefPtr<KRUnknownPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

const std::string kCreate = "Create New Contact";
const std::string kAddToExisting = "Add to Existing Contact";

// ---- The card's actions -------------------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheActionsComeOnceOnlyWhenAddingIsAllowedAndTheDatabaseIsThere) {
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
        KRTestSetAvailable(c.available);
        KRTestSetAuthorizationStatus(c.status);
        make({{"555-0150", nullptr}}, c.allowsAdding, UnknownCardStyle::make(c.separate, false));
        card->view();
        // Access answered (again): nothing is added twice.
        card->accessChanged();
        card->accessChanged();
        EXPECT_EQ(titlesIn(3), c.inGrouping3);
        EXPECT_EQ(titlesIn(4), c.inGrouping4);
        card = nullptr;
    }
    KRTestSetAvailable(true);
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheHostsTitleNamesTheAddToExistingAction) {
    make();
    card->helper()->setAddToPersonButtonTitle("Add to Ines's Card");
    card->view();
    EXPECT_EQ(titlesIn(3), (std::vector<std::string>{kCreate, "Add to Ines's Card"}));
}

// ---- The add-to-contacts sheet ----------------------------------------------------------

TEST_F(KRPersonViewControllerHelper_UnknownTests, AnEmptyDatabaseGoesStraightToANewContact) {
    showCard();
    ASSERT_EQ(KRKinrollGetPersonCount(kinroll.get()), 0);
    EXPECT_FALSE(helper().shouldShowAddToExistingContact());
    card->presentAddToContactsSheet();
    settle();
    EXPECT_TRUE(tk::ActionSheet::visibleSheets().empty());
    ASSERT_TRUE(editor());
    tap(editor()->navigationItem()->leftBarButtonItem());
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheSheetOffersANewOrAnExistingContactAndCancelOpensNothing) {
    addPerson(kinroll.get(), Saving::Saved, "Dan");
    showCard();
    struct Case {
        int64_t button;
        bool opensEditor, opensPicker;
    };
    for (const Case c : {Case{2, false, false}, Case{0, true, false}, Case{1, false, true}}) {
        SCOPED_TRACE(c.button);
        // The data source's Add to Contacts button.
        card->dataSource()->delegate()->personTableViewDataSourceSelectedAddToContacts(card->dataSource());
        ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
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
    EXPECT_EQ(presented()->modalPresentationStyle(), tk::ModalPresentationCurrentContext);
    EXPECT_EQ(shown->displayedPerson(), unknown.get());
    EXPECT_EQ(shown->newPersonViewDelegate(), static_cast<KRNewPersonViewControllerDelegate*>(&helper()));
    EXPECT_EQ(shown->kinroll(), kinroll.get());
    ASSERT_EQ(host->willPresent.size(), 1u);
    EXPECT_EQ(host->willPresent[0].get(), unknown.get());

    tap(shown->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(presented());
    ASSERT_EQ(host->resolved.size(), 1u);
    ASSERT_TRUE(host->resolved[0]);
    const KRRecordID id = KRRecordGetRecordID(host->resolved[0].get());
    ASSERT_NE(id, kKRRecordInvalidID);
    EXPECT_EQ(storedNumbers(id), std::vector<std::string>{"555-0150"});
    Ref<KRKinroll> other = open();
    EXPECT_EQ(firstName(KRKinrollGetPersonWithRecordID(other.ptr(), id)), "Ines");
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, ASaveOnSuspensionKeepsTheEditorOpenAndTheHostHearsOnlyDone) {
    showCard();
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

    tap(editor()->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(presented());
    ASSERT_EQ(host->resolved.size(), 1u);
    EXPECT_EQ(host->resolved[0].get(), unknown.get());
    EXPECT_EQ(storedPeople(), 1u);
}

TEST_F(KRPersonViewControllerHelper_UnknownTests, TheEditorIsRestoredFromTheStoredUnknownCard) {
    showCard();
    Ref<tk::ViewController> made = helper()._newContactViewControllerForAddToContacts();
    auto* shown = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(made.ptr());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->unknownPersonViewController(), card.get());
    EXPECT_EQ(shown->restorationClass(), "KRPersonViewControllerHelper");
    EXPECT_EQ(shown->restorationIdentifier(), "kPersonViewControllerHelperNavigationRestorationIdentifier");
    EXPECT_EQ(shown->topViewController()->restorationIdentifier(),
              "kPersonViewControllerHelperNewContactRestorationIdentifier");

    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    shown->encodeRestorableStateWithCoder(*coder);
    RefPtr<tk::ViewController> restored = tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(
        shown->restorationClass(), shown->restorationIdentifierPath(), *coder);
    auto* again = dynamic_cast<KRPersonViewControllerHelperNavigationController*>(restored.get());
    ASSERT_TRUE(again);
    EXPECT_NE(again, shown);
    EXPECT_EQ(again->unknownPersonViewController(), card.get());
    auto* editorAgain = dynamic_cast<KRNewPersonViewController_Legacy*>(again->topViewController());
    ASSERT_TRUE(editorAgain);
    EXPECT_EQ(editorAgain->displayedPerson(), unknown.get());

    // Anything else stored under the key restores nothing.
    Ref<tk::StateRestorationCoder> wrong = tk::StateRestorationCoder::create();
    wrong->encodeObject_forKey(base::Value(RefPtr<base::Object>(navigation.get())),
                               kKRStateRestorationUnknownPersonViewControllerKey);
    EXPECT_FALSE(tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(
        "KRPersonViewControllerHelper", {}, *wrong));
    EXPECT_FALSE(tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(
        "KRPersonViewControllerHelper", {}, *tk::StateRestorationCoder::create()));
}

}  // namespace
