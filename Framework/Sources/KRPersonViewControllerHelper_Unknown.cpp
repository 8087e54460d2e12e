// What a user does with an unknown card (a person the database need not
// hold): turn it into a new contact, or add it to an existing contact, and
// the helper as delegate of the new-contact editor and of the add-to-existing
// people picker.

#include "KRPersonViewControllerHelper.h"

#include "Categories/ViewController+PrivateModalViewControllerIntercept.h"
#include "KRActionSheetDelegate.h"
#include "KRFrameworkBundles.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KRPeoplePickerBehavior.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelperNavigationController.h"
#include "KRStyleProvider.h"
#include "KRUnknownPersonViewController_Legacy.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Device.h"
#include "Toolkit/NavigationBar.h"

using base::Ref;
using base::RefPtr;

namespace {

// One string serves both the registration below and the navigation controller built for a new
// contact; if the two differed, saved state would name a class that has no handler.
constexpr const char* kRestorationClass = "KRPersonViewControllerHelper";
constexpr const char* kNavigationRestorationIdentifier = "kPersonViewControllerHelperNavigationRestorationIdentifier";
constexpr const char* kNewContactRestorationIdentifier = "kPersonViewControllerHelperNewContactRestorationIdentifier";

// Registers the handler as a side effect of initialising a constant, so no caller has to do it.
// The value itself is not tested anywhere here.
const bool kRestorationRegistered = [] {
    tk::ViewController::registerRestorationClass(
        kRestorationClass, [](const std::vector<std::string>& path, tk::StateRestorationCoder& coder) {
            return KRPersonViewControllerHelper::viewControllerWithRestorationIdentifierPath_coder(path, coder);
        });
    return true;
}();

bool isTablet() { return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet; }

// The view a popover or sheet opened by `sender` points at: the sender's own
// view, or its table action's button, while it is on screen.
tk::View* shownViewOfSender(base::Object* sender) {
    // A null sender comes through both casts as null and yields null, which the callers take as
    // the cue to fall back on viewForActionSheet().
    tk::View* view = dynamic_cast<tk::View*>(sender);
    if (auto* action = dynamic_cast<KRPersonTableAction*>(sender)) view = action->existingButton();
    return view && view->window() ? view : nullptr;
}

}  // namespace

// ---- The unknown card's actions ---------------------------------------------------------------

void KRPersonViewControllerHelper::addUnknownPersonActionsIfNeeded() {
    // The flag is set only after all the checks have passed. A call that came too early, say
    // before access was granted or before there was a data source, can therefore be repeated
    // later, while a second successful call adds nothing.
    if (!m_allowsAddingToKinroll || m_didAddUnknownPersonActions) return;
    if (KRKinrollGetAuthorizationStatus() != kKRAuthorizationStatusAuthorized) return;
    if (KRKinrollIsAvailable(kinroll()) != 1) return;
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return;
    Ref keep(*this);
    m_didAddUnknownPersonActions = true;
    KRPersonTableViewActionsDelegate* actions = source->actionsDelegate();
    // With separate sections the two actions get (grouping, ordering) pairs of (3, 0) and (4, 0),
    // each alone in its group. Otherwise they get (3, 0) and (3, 1), which puts both in group 3
    // with the new contact first.
    const bool separate = m_styleProvider && m_styleProvider->cardShouldUseSeparateSectionsForUnknownCardActions();
    actions->addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        KRLocalizedFrameworkString("UNKNOWN_CARD_CREATE_NEW_CONTACT"), std::nullopt, this,
        KR_TABLE_ACTION_SELECTOR(KRPersonViewControllerHelper, presentNewContactViewControllerForAddToContacts),
        KRPropertyID(-1), 3, 0);
    actions->addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        m_addToPersonButtonTitle.value_or(KRLocalizedFrameworkString("UNKNOWN_CARD_ADD_TO_EXISTING_CONTACT")),
        std::nullopt, this,
        KR_TABLE_ACTION_SELECTOR(KRPersonViewControllerHelper, presentPeoplePickerNavigationControllerForAddToContacts),
        KRPropertyID(-1), separate ? 4 : 3, separate ? 0 : 1);
}

// ---- The add-to-contacts sheet ----------------------------------------------------------------

void KRPersonViewControllerHelper::personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource*) {
    presentAddToContactsSheetIfNeeded(nullptr);
}

// A missing handle counts as an empty database. Either way there is nobody to add to, and
// presentAddToContactsSheetIfNeeded skips the sheet.
bool KRPersonViewControllerHelper::shouldShowAddToExistingContact() {
    KRKinrollRef handle = kinroll();
    return handle && KRKinrollGetPersonCount(handle) > 0;
}

void KRPersonViewControllerHelper::presentAddToContactsSheetIfNeeded(base::Object* sender) {
    Ref keep(*this);
    // With no existing contact to choose, the sheet would offer a single useful button, so the
    // new-contact editor opens directly.
    if (!shouldShowAddToExistingContact()) {
        presentNewContactViewControllerForAddToContacts(nullptr);
        return;
    }
    // The sheet reports to this relay, which passes the dismissal on to
    // actionSheet_didDismissWithButtonIndex. The member keeps the relay until that method takes it
    // out again.
    Ref<KRActionSheetDelegate> relay = KRActionSheetDelegate::initWithActionSheetTarget_action(
        this, KR_SHEET_ACTION(KRPersonViewControllerHelper, actionSheet_didDismissWithButtonIndex));
    m_addToContactsSheetDelegate = relay.ptr();
    Ref<tk::ActionSheet> sheet =
        tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", relay.ptr(), KRLocalizedFrameworkString("CANCEL"), "",
            {KRLocalizedFrameworkString("UNKNOWN_CARD_CREATE_NEW_CONTACT"),
             KRLocalizedFrameworkString("UNKNOWN_CARD_ADD_TO_EXISTING_CONTACT")});
    // On the tablet it points at the action that asked; the card's own Add
    // to Contacts button passes none, and the sheet then comes from the card.
    if (isTablet()) {
        tk::View* anchor = shownViewOfSender(sender);
        if (!anchor) anchor = viewForActionSheet();
        if (anchor) KRPopoverManager::actionSheet_showFromView_animated_autorotate(sheet.ptr(), anchor, true, true);
    } else if (tk::View* host = viewForActionSheet()) {
        sheet->showInView(host);
    }
    setActiveDialog(sheet.ptr());
}

// Clears the sheet's state before starting what the user chose, since both choices present
// something of their own.
void KRPersonViewControllerHelper::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    if (!sheet) return;
    Ref keep(*this);
    Ref<tk::ActionSheet> keepSheet(*sheet);
    sheet->setDelegate(nullptr);
    // This call arrives through the relay, so the relay moves into a local that lives until the
    // method returns; clearing the member alone could destroy it in the middle of its own call.
    RefPtr<base::Object> relay = std::move(m_addToContactsSheetDelegate);
    m_addToContactsSheetDelegate = nullptr;
    client_didDismissActionSheet(nullptr, sheet);
    if (index == sheet->cancelButtonIndex()) return;
    // The indexes follow the order of the other button titles given to the sheet: 0 is the new
    // contact, 1 the existing one. Reordering the titles means changing these tests too.
    if (index == 0) presentNewContactViewControllerForAddToContacts(nullptr);
    else if (index == 1) presentPeoplePickerNavigationControllerForAddToContacts(nullptr);
}

// ---- A new contact from the unknown card ------------------------------------------------------

KRUnknownPersonViewController* KRPersonViewControllerHelper::unknownPersonViewController() const {
    return dynamic_cast<KRUnknownPersonViewController*>(viewController());
}

Ref<tk::ViewController> KRPersonViewControllerHelper::_newContactViewControllerForAddToContacts() {
    (void)kRestorationRegistered;
    // Shared by the tapped action and by state restoration, so both get an editor with the same
    // delegate, handle, style and record. It only builds the controllers; showing them is left to
    // the caller.
    Ref keep(*this);
    // The legacy card's own editor: its delegate hears every save, the ones
    // made on suspension included.
    Ref<KRNewPersonViewController_Legacy> editor = KRNewPersonViewController_Legacy::init();
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (style && style->shouldPropagateStylesThroughUnknownPersonActions()) editor->setStyleProvider(style);
    else editor->setStyleProvider(KRStyleProvider::defaultStyleProvider().ptr());
    // Makes the helper the receiver of
    // newPersonViewController_didCompleteWithNewPerson_informDelegate, where the host is told and
    // the editor closed.
    editor->setNewPersonViewDelegate(this);
    editor->setKinroll(kinroll());
    editor->setSavesNewContactOnSuspend(m_savesNewContactOnSuspend);
    // The card's record becomes the contact; without one, a new empty person
    // does, so that the host is told of the record the editor fills in.
    RefPtr<KRRecord> record = displayedRecord();
    if (!record) record = KRPersonCreateInSource(nullptr).ptr();
    editor->setDisplayedPerson(record.get());
    KRUnknownPersonViewController* unknown = unknownPersonViewController();
    using Opt = KRUnknownPersonViewControllerDelegate::Opt_unknownPersonViewController_willPresentNewPerson;
    // The host is told before the navigation controller exists, so it hears of the record while
    // nothing is on screen yet. Both the owner's delegate accessor and the delegate's method are
    // optional.
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate>()) {
        KRUnknownPersonViewControllerDelegate* delegate = o->unknownPersonViewDelegate();
        if (auto* d = base::implements<Opt>(delegate)) {
            // Holds the host for the length of its own callback. A delegate that is not a
            // base::Object gives null here, and then nothing is held.
            RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
            d->unknownPersonViewController_willPresentNewPerson(unknown, record.get());
        }
    }
    Ref<KRPersonViewControllerHelperNavigationController> navigation =
        KRPersonViewControllerHelperNavigationController::initWithRootViewController_unknownPersonViewController(
            editor.ptr(), unknown);
    // The bar style comes from the card's own provider even when the editor above was given the
    // default one, because this test does not ask whether styles should propagate.
    if (style && style->shouldUsePeoplePickerBarStyle())
        navigation->navigationBar()->setBarStyle(tk::BarStyle(style->peoplePickerBarStyle()));
    // Only the navigation controller names a restoration class; the editor carries just an
    // identifier, because the handler builds a new editor inside the navigation controller it
    // returns.
    navigation->setRestorationClass(kRestorationClass);
    navigation->setRestorationIdentifier(kNavigationRestorationIdentifier);
    editor->setRestorationIdentifier(kNewContactRestorationIdentifier);
    return navigation;
}

RefPtr<tk::ViewController> KRPersonViewControllerHelper::viewControllerWithRestorationIdentifierPath_coder(
    const std::vector<std::string>&, tk::StateRestorationCoder& coder) {
    // Restored state is outside input: anything but an unknown card gives nothing.
    RefPtr<KRUnknownPersonViewController_Legacy> unknown =
        coder.decodeObjectForKey(kKRStateRestorationUnknownPersonViewControllerKey)
            .asObjectOf<KRUnknownPersonViewController_Legacy>();
    if (!unknown) return nullptr;
    // Building goes through the restored card's own helper, so the new editor works on that card's
    // record and its host gets the usual announcement.
    return RefPtr<tk::ViewController>(unknown->helper()->_newContactViewControllerForAddToContacts().ptr());
}

void KRPersonViewControllerHelper::presentNewContactViewControllerForAddToContacts(base::Object* sender) {
    Ref keep(*this);
    Ref<tk::ViewController> navigation = _newContactViewControllerForAddToContacts();
    if (m_styleProvider && m_styleProvider->presentNewContactsControllersInPopover()) {
        tk::ViewController* controller = viewController();
        // The popover takes the width of the card's own popover content, or 0 without a
        // controller, and a height 100 below the fitting one: 700 available gives 600.
        const float width = controller ? float(controller->contentSizeForViewInPopover().width) : 0.0f;
        presentUnknownCardFlowInPopover(navigation.ptr(), sender,
                                        tk::Size{width, kr_heightToFitForViewInPopoverView() - 100.0f});
        return;
    }
    if (m_styleProvider)
        navigation->setModalPresentationStyle(
            tk::ModalPresentationStyle(m_styleProvider->unknownModalPresentationStyle()));
    presentModalViewController(navigation.ptr());
}

void KRPersonViewControllerHelper::presentUnknownCardFlowInPopover(tk::ViewController* presented, base::Object* sender,
                                                                   std::optional<tk::Size> size) {
    tk::View* anchor = shownViewOfSender(sender);
    // The fallback covers the sheet's choices, which pass a null sender, and a sender whose view
    // has left the window. If there is no such view either, nothing is presented.
    if (!anchor) anchor = viewForActionSheet();
    if (!anchor) return;
    presentInPopover(presented, anchor, std::nullopt, tk::PopoverArrowDirectionAny, size, false);
}

// Closes the presentation by whichever way it was shown, popover or modal. Both tests compare the
// controller itself, so if the host has already closed it, or something else is up, the call does
// nothing.
void KRPersonViewControllerHelper::dismissPresentationOf(tk::ViewController* presented) {
    if (!presented) return;
    Ref keep(*this);
    if (m_presentationPopover && m_presentationPopover->contentViewController() == presented) {
        // The member is emptied and the delegate removed before the dismissal, so the helper
        // neither hears of it through that delegate nor finds a popover on its way out.
        RefPtr<tk::PopoverController> popover = std::move(m_presentationPopover);
        m_presentationPopover = nullptr;
        popover->setDelegate(nullptr);
        KRPopoverManager::popoverController_dismissPopoverAnimated(popover.get(), true);
        return;
    }
    // Only what the presenter still shows: another presentation of its is left alone.
    RefPtr<tk::ViewController> presenter = viewControllerToPresentModal();
    if (presenter && presenter->presentedViewController() == presented)
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
}

// Passes the person on as given; null tells the host that the flow ended without a contact. A host
// without the delegate accessor, or with no delegate set, is skipped.
void KRPersonViewControllerHelper::tellUnknownDelegateDidResolveToPerson(KRRecordRef person) {
    auto* o = owner<KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate>();
    KRUnknownPersonViewControllerDelegate* delegate = o ? o->unknownPersonViewDelegate() : nullptr;
    if (!delegate) return;
    RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
    delegate->unknownPersonViewController_didResolveToPerson(unknownPersonViewController(), person);
}

void KRPersonViewControllerHelper::newPersonViewController_didCompleteWithNewPerson_informDelegate(
    KRNewPersonViewController* editor, KRRecordRef person, bool inform) {
    // A save made because the application was suspended: the user has not
    // finished, the editor stays open and the host hears of it on Done.
    if (!inform) return;
    Ref keep(*this);
    // The host's callback may let go of the card, its presenter or the editor. They are held until
    // the dismissal below, which still needs them.
    RefPtr<tk::ViewController> keepController = viewController();
    RefPtr<tk::ViewController> keepPresenter = viewControllerToPresentModal();
    RefPtr<KRNewPersonViewController> keepEditor = editor;
    tellUnknownDelegateDidResolveToPerson(person);
    if (!editor) return;
    // What was presented is the navigation controller around the editor, so that is what has to be
    // compared and dismissed; the editor stands in only when it has none.
    tk::ViewController* shown = editor->navigationController();
    dismissPresentationOf(shown ? shown : editor);
}

// ---- Adding to an existing contact ------------------------------------------------------------

Ref<KRPeoplePickerNavigationController> KRPersonViewControllerHelper::_preparePeoplePicker() {
    // The picker searches the same handle as the card, so a person chosen there belongs to the
    // database the helper works on.
    Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll());
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (style && style->shouldPropagateStylesThroughUnknownPersonActions()) picker->setStyleProvider(style);
    else picker->setStyleProvider(KRStyleProvider::defaultStyleProvider().ptr());
    picker->setPeoplePickerDelegate(this);
    return picker;
}

void KRPersonViewControllerHelper::presentPeoplePickerNavigationControllerForAddToContacts(base::Object* sender) {
    // A second tap while the picker is up asks for nothing new.
    if (keepPeoplePickerWhileShown(m_addToContactsPeoplePicker)) return;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> picker = _preparePeoplePicker();
    picker->setHidesSearchableSources(true);
    picker->setBehavior(KRPeoplePickerBehaviorAddToExistingContact);
    // Recorded before presenting, so the check at the top finds this picker on the next tap.
    m_addToContactsPeoplePicker = picker.ptr();
    if (m_styleProvider && m_styleProvider->presentNewContactsControllersInPopover())
        presentUnknownCardFlowInPopover(picker.ptr(), sender, std::nullopt);
    else presentModalViewController(picker.ptr());
}

bool KRPersonViewControllerHelper::
    peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID* insertProperty,
        std::optional<base::Value>* insertValue, std::optional<std::string>*) {
    // Answering true sends the picker on to its insert editor with the value set here. False means
    // no editor: either the whole card has been merged and the flow is closed, or the merge failed
    // and the picker stays open.
    Ref keep(*this);
    RefPtr<KRPeoplePickerNavigationController> keepPicker = picker;
    std::optional<base::Value> value;
    KRPropertyID property = KRPropertyID(-1);
    if (copyInsertValue_property_forPerson(&value, &property, displayedRecord())) {
        // The picker needs its copy first, since the value is moved out two lines further down.
        if (picker) picker->setInsertionValue_property(value, property);
        if (insertProperty) *insertProperty = property;
        if (insertValue) *insertValue = std::move(value);
        return true;
    }
    // No single value to offer: the whole card goes into the contact. A merge
    // that could not be saved is no addition: the picker stays for another
    // choice or Cancel, and the host hears nothing.
    if (!_mergeIntoDisplayedPerson(person)) return false;
    RefPtr<tk::ViewController> keepController = viewController();
    RefPtr<tk::ViewController> keepPresenter = viewControllerToPresentModal();
    tellUnknownDelegateDidResolveToPerson(person);
    dismissPresentationOf(picker);
    // Detached only after the dismissal, so a picker that lingers while it animates away no longer
    // calls the helper.
    if (picker) picker->setPeoplePickerDelegate(nullptr);
    if (picker == m_addToContactsPeoplePicker.get()) m_addToContactsPeoplePicker = nullptr;
    return false;
}

void KRPersonViewControllerHelper::peoplePickerNavigationController_insertEditorDidConfirm_forPerson(
    KRPeoplePickerNavigationController* picker, bool confirmed, KRRecordRef person) {
    Ref keep(*this);
    RefPtr<tk::ViewController> controller = viewController();
    RefPtr<KRPeoplePickerNavigationController> keepPicker = picker;
    // Here the controller's own dismissal is the whole response: the method returns without
    // telling the host or touching the picker.
    if (controller &&
        PrivateModalViewControllerIntercept::kr_wantsToPresentModalViewControllerWithoutAnyHelp(*controller)) {
        controller->dismissViewControllerAnimated_completion(true, nullptr);
        return;
    }
    RefPtr<tk::ViewController> keepPresenter = viewControllerToPresentModal();
    // An insert editor that was not confirmed reaches the host as a null person, the same signal
    // as a flow without result.
    tellUnknownDelegateDidResolveToPerson(confirmed ? person : nullptr);
    // The host may have closed it from the callback.
    dismissPresentationOf(picker);
    // The null test comes first because a null picker would equal an empty member and then be
    // dereferenced.
    if (picker && picker == m_addToContactsPeoplePicker.get()) {
        picker->setPeoplePickerDelegate(nullptr);
        m_addToContactsPeoplePicker = nullptr;
    }
}
