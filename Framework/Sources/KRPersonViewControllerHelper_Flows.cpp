// The multi-step flows a user starts from a legacy card: linking another
// contact through a people picker, and the helper as delegate of the pickers
// it presents.

#include "KRPersonViewControllerHelper.h"

#include "KRFrameworkBundles.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"

#include "Base/Format.h"

using base::Ref;
using base::RefPtr;

namespace {

// A picker kept by the helper is gone from the screen when nothing presents
// it any more (dismissed by someone else, say).
bool isPresented(const KRPeoplePickerNavigationController* picker) {
    return picker && (picker->presentingViewController() || picker->isBeingPresented());
}

}  // namespace

// ---- Linking another contact -----------------------------------------------------------------

void KRPersonViewControllerHelper::presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource*) {
    // A second tap while the picker is up asks for nothing new; a picker that
    // went away without telling is forgotten.
    if (isPresented(m_linkingPeoplePicker.get())) return;
    if (m_linkingPeoplePicker) {
        m_linkingPeoplePicker->setPeoplePickerDelegate(nullptr);
        m_linkingPeoplePicker = nullptr;
    }
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    if (!linking) return;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> picker = linking->newPeoplePickerForLinking();
    picker->setStyleProvider(m_styleProvider.get());
    picker->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    const std::optional<std::string> name = m_displayedPerson ? m_displayedPerson->name() : std::nullopt;
    picker->setPrompt(name && !name->empty()
                          ? base::format(KRLocalizedFrameworkString("PEOPLE_PICKER_FOR_LINKING_PROMPT_FORMAT"), *name)
                          : KRLocalizedFrameworkString("PEOPLE_PICKER_FOR_LINKING_NO_NAME"));
    picker->setPeoplePickerDelegate(this);
    m_linkingPeoplePicker = picker.ptr();
    presentModalViewController(picker.ptr());
}

void KRPersonViewControllerHelper::peoplePickerNavigationController_requestedLinkForPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    if (!picker || picker != m_linkingPeoplePicker.get()) return;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> keepPicker(*picker);
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->manuallyLinkPerson(person);
    tk::ViewController* presenter = viewControllerToPresentModal();
    KR_ASSERT(presenter && presenter->presentedViewController() == picker,
              "Was about to dismiss the people picker but it wasn't the modal view controller.");
    presenter->dismissViewControllerAnimated_completion(true, nullptr);
    picker->setPeoplePickerDelegate(nullptr);
    m_linkingPeoplePicker = nullptr;
}

void KRPersonViewControllerHelper::didDismissModalViewController() {
    if (m_linkingPeoplePicker) m_linkingPeoplePicker->setPeoplePickerDelegate(nullptr);
    m_linkingPeoplePicker = nullptr;
}

// ---- The pickers' delegate -------------------------------------------------------------------

void KRPersonViewControllerHelper::peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) {
    Ref keep(*this);
    RefPtr<KRPeoplePickerNavigationController> keepPicker = picker;
    if (m_presentationPopover) dismissPresentationPopover();
    else if (tk::ViewController* presenter = viewControllerToPresentModal())
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
    if (picker) picker->setPeoplePickerDelegate(nullptr);
    if (picker == m_linkingPeoplePicker.get()) m_linkingPeoplePicker = nullptr;
    if (picker == m_addToContactsPeoplePicker.get()) m_addToContactsPeoplePicker = nullptr;
    if (picker == m_relatedNamesPeoplePicker.get()) m_relatedNamesPeoplePicker = nullptr;
}

bool KRPersonViewControllerHelper::peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
    KRPeoplePickerNavigationController* picker, KRRecordID recordID) {
    if (picker && picker == m_linkingPeoplePicker.get())
        if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate())
            return linking->shouldAllowLinkingPersonWithRecordID(recordID);
    return true;
}
