// The multi-step flows a user starts from a legacy card: linking another
// contact through a people picker, deleting the card, and the helper as delegate of the pickers
// it presents (the unknown card's flows are in KRPersonViewControllerHelper_Unknown.cpp).

#include "KRPersonViewControllerHelper.h"

#include "KRFrameworkBundles.h"
#include "KRNumberFormatting.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/NavigationController.h"

#include <algorithm>

using base::Ref;
using base::RefPtr;

// ---- Linking another contact -----------------------------------------------------------------

void KRPersonViewControllerHelper::presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource*) {
    // A second tap while the picker is up asks for nothing new.
    if (keepPeoplePickerWhileShown(m_linkingPeoplePicker)) return;
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    // Without a linking delegate there is nobody to make the picker or carry out the link, so the
    // request is dropped.
    if (!linking) return;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> picker = linking->newPeoplePickerForLinking();
    picker->setStyleProvider(m_styleProvider.get());
    picker->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    // A missing person, a missing name and an empty name all lead to the prompt without a name, so
    // the format never gets an empty string.
    const std::optional<std::string> name = m_displayedPerson ? m_displayedPerson->name() : std::nullopt;
    picker->setPrompt(name && !name->empty()
                          ? base::format(KRLocalizedFrameworkString("PEOPLE_PICKER_FOR_LINKING_PROMPT_FORMAT"), *name)
                          : KRLocalizedFrameworkString("PEOPLE_PICKER_FOR_LINKING_NO_NAME"));
    picker->setPeoplePickerDelegate(this);
    // Remembered before it is presented: the delegate methods below recognise the picker by this
    // field, and keepPeoplePickerWhileShown uses it to turn down a second tap.
    m_linkingPeoplePicker = picker.ptr();
    presentModalViewController(picker.ptr());
}

void KRPersonViewControllerHelper::peoplePickerNavigationController_requestedLinkForPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    // Only the linking picker may link; a request from another picker, or from one already
    // forgotten, is ignored.
    if (!picker || picker != m_linkingPeoplePicker.get()) return;
    Ref keep(*this);
    // m_linkingPeoplePicker may hold the last reference once the picker is dismissed, and the
    // picker is still used after that.
    Ref<KRPeoplePickerNavigationController> keepPicker(*picker);
    // The link is made first, while the picker is still up; the dismissal follows even when there
    // is no linking delegate.
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->manuallyLinkPerson(person);
    tk::ViewController* presenter = viewControllerToPresentModal();
    // The dismissal goes through the presenter and takes down whatever it presents, so that has to
    // be this picker and not another controller.
    KR_ASSERT(presenter && presenter->presentedViewController() == picker,
              "Was about to dismiss the people picker but it wasn't the modal view controller.");
    presenter->dismissViewControllerAnimated_completion(true, nullptr);
    // Detached before the reference is dropped, so that a picker still animating away can't call
    // back as the linking picker.
    picker->setPeoplePickerDelegate(nullptr);
    m_linkingPeoplePicker = nullptr;
}

void KRPersonViewControllerHelper::didDismissModalViewController() {
    // Only the linking picker is forgotten here. The pickers for adding to contacts and for
    // related names keep their fields.
    if (m_linkingPeoplePicker) m_linkingPeoplePicker->setPeoplePickerDelegate(nullptr);
    m_linkingPeoplePicker = nullptr;
}

// ---- The pickers' delegate -------------------------------------------------------------------

bool KRPersonViewControllerHelper::keepPeoplePickerWhileShown(RefPtr<KRPeoplePickerNavigationController>& picker) {
    // Takes the caller's field by reference: true means that the picker is still on screen and the
    // caller should stop, false that the field is now null and a new picker can be made.
    if (!picker) return false;
    // The popover may be showing some other controller, so its content is compared too. A picker
    // outside the popover counts as shown when it has a presenter or is just being presented.
    const bool inPopover = m_presentationPopover && m_presentationPopover->isPopoverVisible() &&
                           m_presentationPopover->contentViewController() == picker.get();
    if (inPopover || picker->presentingViewController() || picker->isBeingPresented()) return true;
    // Gone from the screen without telling (closed by someone else, say).
    picker->setPeoplePickerDelegate(nullptr);
    picker = nullptr;
    return false;
}

void KRPersonViewControllerHelper::peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) {
    Ref keep(*this);
    // The fields cleared below may hold the last references, and the pointer is still compared
    // after the dismissal.
    RefPtr<KRPeoplePickerNavigationController> keepPicker = picker;
    // The picker's own popover or presentation goes; another one of the card's stays.
    dismissPresentationOf(picker);
    if (picker) picker->setPeoplePickerDelegate(nullptr);
    // One method serves three pickers, so each field is compared and only the one holding this
    // picker is cleared. A null picker matches only fields that are null already.
    if (picker == m_linkingPeoplePicker.get()) m_linkingPeoplePicker = nullptr;
    if (picker == m_addToContactsPeoplePicker.get()) m_addToContactsPeoplePicker = nullptr;
    if (picker == m_relatedNamesPeoplePicker.get()) m_relatedNamesPeoplePicker = nullptr;
}

bool KRPersonViewControllerHelper::peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
    KRPeoplePickerNavigationController* picker, KRRecordID recordID) {
    // Only the linking picker restricts the choice, and only if there is a linking delegate to
    // ask; otherwise everyone can be selected.
    if (picker && picker == m_linkingPeoplePicker.get())
        if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate())
            return linking->shouldAllowLinkingPersonWithRecordID(recordID);
    return true;
}

// ---- Deletion --------------------------------------------------------------------------------

namespace {

// The delete dialog's delegate: hands the sheet's and the alert's button to the helper.
class KRPersonViewController_DeletionDelegate final
    : public base::Object,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
      public tk::AlertViewDelegate,
      public tk::AlertViewDelegate::Opt_alertView_didDismissWithButtonIndex {
public:
    static Ref<KRPersonViewController_DeletionDelegate> initWithPersonViewController(
        KRPersonViewControllerHelper* helper) {
        return base::adoptRef(new KRPersonViewController_DeletionDelegate(helper));
    }
    // The sheet reports on the click, the alert once it has been dismissed. Both go to the same
    // handler, which relies on Delete having index 0 in either dialog.
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override { forward(sheet, index); }
    void alertView_didDismissWithButtonIndex(tk::AlertView* alert, int64_t index) override { forward(alert, index); }

private:
    explicit KRPersonViewController_DeletionDelegate(KRPersonViewControllerHelper* helper) : m_helper(helper) {}
    void forward(tk::View* dialog, int64_t index) {
        // The helper is held for the length of the call, since deleting the card may release it.
        // If it is already gone, the button does nothing.
        if (RefPtr<KRPersonViewControllerHelper> helper = m_helper.get())
            helper->deleteDialog_clickedButtonAtIndex(dialog, index);
    }
    // Weak because the helper owns this object through m_deletionDelegate; a strong reference back
    // would keep both alive.
    base::WeakPtr<KRPersonViewControllerHelper> m_helper;
};

}  // namespace

// Only asks for confirmation: it words the dialog for the displayed people, shows it as a sheet or
// an alert and records it as the active dialog. The deletion itself starts in
// deleteDialog_clickedButtonAtIndex.
void KRPersonViewControllerHelper::removeSelectedPersonFromBarButtonItem(tk::BarButtonItem* item) {
    Ref keep(*this);
    std::vector<Ref<KRUIPerson>> readonly;
    for (const Ref<KRUIPerson>& person : m_displayedPeople)
        if (person->isReadonly()) readonly.push_back(person);
    // Three displayed people of whom one is read-only give 3 - 1 = 2; if all are read-only or
    // nobody is displayed, the result is 0.
    const int32_t deletable = int32_t(m_displayedPeople.size() - readonly.size());
    // Nothing could be deleted: no Delete is offered.
    if (deletable <= 0) return;
    std::string message;
    // The message names the source of the first read-only person only, however many there are.
    if (!readonly.empty())
        message = base::format(KRLocalizedFrameworkString("DELETE_CARD_READONLY_CONTACT_MESSAGE_FORMAT"),
                               readonly.front()->primarySourceName());
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    // The wording with a number needs a linking delegate that shows linked people and at least two
    // deletable ones. With three people and one read-only it says 2; with two people and one
    // read-only the plain wording is used.
    const bool several = linking && linking->shouldShowLinkedPeople() && deletable > 1;
    const std::string multiple = several
                                     ? base::format(KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD_MULTIPLE_FORMAT"),
                                                    KRNumberFormatting::newLocalizedStringWithInt(deletable))
                                     : std::string();
    Ref<KRPersonViewController_DeletionDelegate> delegate =
        KRPersonViewController_DeletionDelegate::initWithPersonViewController(this);
    // The local reference ends with this method while the dialog stays up, so the field keeps the
    // delegate until a button is handled.
    m_deletionDelegate = delegate.ptr();
    // 2 selects the action sheet, which is also used when there is no style provider; other values
    // select the alert.
    const int64_t kind = m_styleProvider ? int64_t(m_styleProvider->dialogStyleForDeleteConfirmation()) : 2;
    if (kind == 2) {
        Ref<tk::ActionSheet> sheet =
            tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
                message, delegate.ptr(), KRLocalizedFrameworkString("CANCEL"),
                several ? multiple : KRLocalizedFrameworkString("DELETE_CARD_SHEET_CONFIRMATION"), {});
        // With a bar button item the sheet is anchored to it through the popover manager; without
        // one it is shown in the host view.
        if (item) KRPopoverManager::actionSheet_showFromBarButtonItem_animated_autorotate(sheet.ptr(), item, true, true);
        else if (tk::View* host = viewForActionSheet()) sheet->showInView(host);
        setActiveDialog(sheet.ptr());
    } else {
        // Delete first (index 0), then Cancel (index 1).
        Ref<tk::AlertView> alert = tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            several ? multiple : KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD"), message, delegate.ptr(), "",
            {KRLocalizedFrameworkString("DELETE"), KRLocalizedFrameworkString("CANCEL")});
        // The cancel title is passed empty and Cancel is given as an ordinary button, which keeps
        // Delete at index 0 as in the sheet. The alert therefore has to be told that index 1 is
        // its cancel button.
        alert->setCancelButtonIndex(1);
        alert->show();
        setActiveDialog(alert.ptr());
    }
}

void KRPersonViewControllerHelper::deleteDialog_clickedButtonAtIndex(tk::View* dialog, int64_t index) {
    Ref keep(*this);
    // The dialog is in the middle of calling this method, and clearActiveDialog may drop the
    // helper's reference to it.
    RefPtr<tk::View> keepDialog = dialog;
    if (auto* sheet = dynamic_cast<tk::ActionSheet*>(dialog)) sheet->setDelegate(nullptr);
    // The delegate's forward() is still running further up the stack. Moving the reference into a
    // local keeps the delegate alive until the end of this method while the field is already free.
    RefPtr<base::Object> keepDelegate = std::move(m_deletionDelegate);
    m_deletionDelegate = nullptr;
    // Index 0 is Delete in both dialogs; another index only closes the dialog.
    if (index == 0) removeDisplayedPeople();
    clearActiveDialog();
}

// Removes the writable people in one save, or reverts if the save fails. It then alerts about
// failures, tells the edit delegate and pops the card off the navigation stack. The last two steps
// happen only after a successful save.
void KRPersonViewControllerHelper::removeDisplayedPeople() {
    Ref keep(*this);
    KRKinrollRef handle = kinroll();
    if (!handle) return;
    // A copy, so that the loop isn't disturbed if the displayed people change while records are
    // removed.
    const std::vector<Ref<KRUIPerson>> people = m_displayedPeople;
    bool removalFailed = false;
    int removed = 0;
    for (const Ref<KRUIPerson>& person : people) {
        // Skipped people don't count as a failure; the dialog has already said that they are
        // read-only.
        if (person->isReadonly()) continue;
        if (KRKinrollRemoveRecord(handle, person->record())) ++removed;
        else removalFailed = true;
    }
    bool saved = false;
    if (removed > 0) {
        // Has to come before the save, which is the local change to be ignored. When the save
        // fails it is cancelled again, or the next real change would be ignored instead.
        ignoreNextLocalChange();
        RefPtr<KRError> error;
        saved = KRKinrollSave(handle, &error);
        if (!saved) {
            cancelIgnoringNextLocalChange();
            KR_LOG_ERROR(base::format("save failed during deletion: %@", error ? error->description() : std::string()));
            // Without this the removals would stay pending in the handle and go in with its next
            // save.
            KRKinrollRevert(handle);
        }
    }
    // A partial deletion raises the alert and still goes on: if one of two people is removed and
    // saved while the other fails, removalFailed and saved are both true. If nothing could be
    // removed, saved is still false and the alert is shown as well.
    if (removalFailed || !saved) {
        Ref<tk::AlertView> alert = tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            KRLocalizedFrameworkString("DELETE_CARD_SHEET_FAILURE_ALERT_TITLE"),
            KRLocalizedFrameworkString("DELETE_CARD_SHEET_FAILURE_ALERT_EXPLANATION"), nullptr,
            KRLocalizedFrameworkString("OK"), {});
        alert->show();
    }
    // Nothing was deleted: the card stays and nobody hears of a deletion.
    if (!saved) return;
    if (auto* d = base::implements<KRPersonEditDelegate::Opt_personWasDeleted>(editDelegate())) {
        // Keeps the edit delegate alive through its own callback, which may lead to its release.
        RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(editDelegate());
        d->personWasDeleted();
    }
    // Looked up after the callback, because the delegate may already have taken the card away;
    // without a navigation controller there is nothing to pop.
    tk::ViewController* controller = viewController();
    tk::NavigationController* navigation = controller ? controller->navigationController() : nullptr;
    if (!navigation) return;
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    const std::string identifier = linking && linking->shouldShowLinkedPeople() ? kKRPersonDeleteLinkedReturnIdentifier
                                                                                : kKRPersonDeleteReturnIdentifier;
    const auto& stack = navigation->viewControllers();
    // The card is found either as a stack entry itself or as a direct child of one; deeper nesting
    // is not searched.
    auto card = std::find_if(stack.begin(), stack.end(), [controller](const Ref<tk::ViewController>& each) {
        return each.ptr() == controller ||
               each->childViewControllers().end() !=
                   std::find_if(each->childViewControllers().begin(), each->childViewControllers().end(),
                                [controller](const Ref<tk::ViewController>& child) { return child.ptr() == controller; });
    });
    // A card at the root has no controller below it to return to, and one outside the stack gives
    // no position to start from.
    if (card == stack.begin() || card == stack.end()) return;
    // The nearest controller below that accepts the identifier; the one just
    // below the card when none says.
    RefPtr<tk::ViewController> target = (card - 1)->ptr();
    // Goes from just below the card down to the root and stops at the first that accepts. In a
    // stack of A, B, card where only A accepts, the target is A; if neither does, it stays B.
    for (auto below = card; below != stack.begin();) {
        --below;
        using Opt = KRReturnToControllerHandling::Opt_canHandleReturnToControllerIdentifier;
        if (auto* accepting = base::implements<Opt>(below->ptr());
            accepting && accepting->canHandleReturnToControllerIdentifier(identifier)) {
            target = below->ptr();
            break;
        }
    }
    navigation->popToViewController_animated(target.get(), true);
}

// ---- Adding to an existing contact -------------------------------------------------------------

bool KRPersonViewControllerHelper::copyInsertValue_property_forPerson(std::optional<base::Value>* value,
                                                                      KRPropertyID* property, KRRecordRef record) {
    // Gives the value of the card's primary property only when the choice is unambiguous. The
    // outputs are written on success only, and either pointer may be null if the caller doesn't
    // need it.
    KRPersonTableViewDataSource* source = dataSource();
    const KRPropertyID primary = source ? source->primaryProperty() : KRPropertyID(-1);
    if (primary == KRPropertyID(-1) || !record) return false;
    base::Value stored = KRRecordCopyValue(record, primary);
    std::optional<base::Value> found;
    // A multi-value must have exactly one entry, which is then the result; with none or with two,
    // found stays empty and the method returns false. Other property types give the stored value
    // itself.
    if (KRPersonGetTypeOfProperty(primary) & kKRMultiValueMask) {
        RefPtr<KRMultiValue> values = stored.asObjectOf<KRMultiValue>();
        if (values && KRMultiValueGetCount(values.get()) == 1) found = KRMultiValueCopyValueAtIndex(values.get(), 0);
    } else if (!stored.isAbsent()) {
        found = std::move(stored);
    }
    if (!found || found->isAbsent()) return false;
    if (property) *property = primary;
    if (value) *value = std::move(found);
    return true;
}

// Puts the displayed record's values into the picked contact and saves. Returns true only if the
// save succeeded; on a failed attempt the handle is reverted, and a missing record or handle
// returns before anything is changed.
bool KRPersonViewControllerHelper::_mergeIntoDisplayedPerson(KRRecordRef pickedRecord) {
    RefPtr<KRUIPerson> picked = KRUIPerson::initWithKRPerson(pickedRecord);
    KRRecordRef values = displayedRecord();
    KRKinrollRef handle = kinroll();
    if (!picked || !values || !handle) return false;
    Ref keep(*this);
    if (!picked->areAllLinkedPeopleReadonly()) {
        // Each writable linked record takes the values, not just the picked one: of three linked
        // records with one read-only, two are merged into.
        for (const Ref<KRUIPerson>& linked : picked->linkedPeople())
            if (!linked->isReadonly()) linked->mergeValuesFromRecord(values);
        RefPtr<KRError> error;
        if (KRKinrollSave(handle, &error)) return true;
        KR_LOG_ERROR(
            base::format("Adding to an existing contact failed: %@", error ? error->description() : std::string()));
        // The merged values must not go in with the handle's next save.
        KRKinrollRevert(handle);
        return false;
    }
    // No record of the picked contact takes values: a new one in a writable
    // source does, linked to the picked contact so that it shows with it.
    Ref<KRUIPerson> added = KRUIPerson::personInKinroll(handle);
    bool made = added->addToKinroll(handle);
    if (made) {
        added->mergeValuesFromRecord(values);
        // Comes after the merge so that the new record ends up with the picked contact's name
        // rather than the one among the merged values.
        added->setNamePropertiesFromPerson(*picked);
        // An unlinked record would show up as a separate contact, so a failed link counts as
        // failure and nothing is saved.
        made = added->linkToPerson(*picked);
    }
    RefPtr<KRError> error;
    // If adding or linking failed, no save is tried and error stays null, so the log line below
    // has an empty description.
    if (made && KRKinrollSave(handle, &error)) return true;
    KR_LOG_ERROR(base::format("Adding to a read-only contact failed: %@", error ? error->description() : std::string()));
    // Also needed when only the link failed: the new record is already in the handle and would be
    // written by its next save.
    KRKinrollRevert(handle);
    return false;
}
