/*
 * Runs the people picker for an action. presentPicker_sender makes the action the picker's
 * delegate and has it hold itself; a picked value or a cancel then ends in endPickerReporting,
 * which undoes that hold, reports and dismisses.
 */
#include "KPUIContact/KRContactPeoplePickerAction.h"

#include "KRPeoplePickerNavigationController.h"

KRContactPeoplePickerAction::KRContactPeoplePickerAction(base::RefPtr<KPContact> contact)
    : KRContactAction(std::move(contact)) {}

KRContactPeoplePickerAction::~KRContactPeoplePickerAction() = default;

void KRContactPeoplePickerAction::presentPicker_sender(base::Ref<KRPeoplePickerNavigationController> picker,
                                                       base::Object* sender) {
    base::Ref keep(*this);
    auto delegate = lockDelegate();
    // Leaving before keepSelfUntilAnswered matters: with no picker on screen nobody would answer,
    // and the action would hold itself for good.
    if (!delegate) return;
    picker->setPeoplePickerDelegate(this);
    if (contact()) picker->setKinroll(contact()->kinroll());
    m_peoplePicker = picker.ptr();
    clearResults();
    keepSelfUntilAnswered();
    delegate->action_presentViewController_sender(this, picker.ptr(), sender);
}

bool KRContactPeoplePickerAction::peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
    KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier) {
    base::Ref keep(*this);
    clearResults();
    endPickerReporting(true);
    return false;
}

void KRContactPeoplePickerAction::peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) {
    endPickerReporting(false);
}

void KRContactPeoplePickerAction::endPickerReporting(std::optional<bool> finished) {
    base::Ref keep(*this);
    // The self-reference ends here, so keep and kept carry the action through the report and the
    // dismissal, which still reads m_peoplePicker.
    base::RefPtr<KRContactAction> kept = stopKeepingSelf();
    if (finished) reportFinished(*finished);
    if (m_peoplePicker) m_peoplePicker->dismissViewControllerAnimated_completion(true, nullptr);
}
