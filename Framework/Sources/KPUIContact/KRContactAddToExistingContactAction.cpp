/*
 * Puts a merge editor on top of the people picker, so both steps share one presentation. The
 * picked person is what the editor displays, and the action's own contact is what it merges in.
 * The editor's completion callback records the result and ends the picker.
 */
#include "KPUIContact/KRContactAddToExistingContactAction.h"

#include "KPUIContact/KPMutableContact.h"
#include "KRGlimcallStyleProvider.h"
#include "KRHostSwitches.h"
#include "KRNewPersonViewController.h"
#include "KRPeoplePickerNavigationController.h"

KRContactAddToExistingContactAction::KRContactAddToExistingContactAction(base::RefPtr<KPContact> contact)
    : KRContactPeoplePickerAction(std::move(contact)) {}

KRContactAddToExistingContactAction::~KRContactAddToExistingContactAction() = default;

void KRContactAddToExistingContactAction::clearResults() {
    m_mergeEditor = nullptr;
    m_chosenContact = nullptr;
}

void KRContactAddToExistingContactAction::performActionWithSender(base::Object* sender) {
    base::Ref picker = KRPeoplePickerNavigationController::initWithFormfileName_bundle(std::nullopt, nullptr);
    // Outside that host the picker keeps the style it was made with.
    if (KRUIIsGlimcall()) picker->setStyleProvider(KRGlimcallStyleProvider::defaultStyleProviderForStyle(1).ptr());
    presentPicker_sender(picker, sender);
}

bool KRContactAddToExistingContactAction::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    base::RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    if (!editor || !picker) return false;
    editor->setNewPersonViewDelegate(this);
    // The two roles must not be swapped: the picked record is the one being edited, and contact()
    // only contributes its values.
    editor->setDisplayedPerson(person);
    editor->setMergeContact(contact());
    m_mergeEditor = editor;
    picker->pushViewController_animated(editor.get(), true);
    return false;
}

void KRContactAddToExistingContactAction::newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController*,
                                                                                           KRRecordRef person) {
    // A cancelled merge tells the card nothing; the picker goes all the same.
    if (person) m_chosenContact = KPMutableContact::contactWithRecord(person).ptr();
    // An empty optional ends the picker without a report, while true reports a finish;
    // m_chosenContact is set beforehand so it can be read then.
    endPickerReporting(person ? std::optional<bool>(true) : std::nullopt);
}
