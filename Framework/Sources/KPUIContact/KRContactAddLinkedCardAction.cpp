/*
 * Runs a two-step choice inside one people picker: selecting a person pushes a card that cannot be
 * edited, and only that card's Link button turns the selection into the result. The selection
 * callback fills m_selectedContact and builds the card with this action as its delegate; link()
 * then copies the selection to m_chosenContact and ends the picker through the base class.
 */
#include "KPUIContact/KRContactAddLinkedCardAction.h"

#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRPeoplePickerNavigationController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

KRContactAddLinkedCardAction::KRContactAddLinkedCardAction(base::RefPtr<KPContact> contact)
    : KRContactPeoplePickerAction(std::move(contact)) {}

KRContactAddLinkedCardAction::~KRContactAddLinkedCardAction() = default;

// The card and both contacts go together, so no chosen contact outlives the selection it came
// from.
void KRContactAddLinkedCardAction::clearResults() {
    m_confirmationCard = nullptr;
    m_selectedContact = nullptr;
    m_chosenContact = nullptr;
}

void KRContactAddLinkedCardAction::performActionWithSender(base::Object* sender) {
    presentPicker_sender(KRPeoplePickerNavigationController::initWithStyle(KRUIIsGlimcall() ? 1 : 0), sender);
}

bool KRContactAddLinkedCardAction::peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
    KRPeoplePickerNavigationController*, KRRecordID recordID) {
    // With no contact there are no linked records to exclude, so everyone may be picked.
    if (!contact()) return true;
    // A linked contact without an original record has no ID to compare and is passed over. With
    // linked records 12 and 15, either of those is refused and 20 is allowed.
    for (const base::Ref<KPContact>& linked : contact()->linkedContacts())
        if (KRRecordRef record = linked->originalRecord(); record && KRRecordGetRecordID(record) == recordID)
            return false;
    return true;
}

bool KRContactAddLinkedCardAction::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    base::Ref keep(*this);
    // Replaces any earlier selection, also with null when no person came; the check below then
    // stops before a card is pushed.
    m_selectedContact = person ? KPContact::contactWithRecord(person) : nullptr;
    base::RefPtr<KRPersonViewController> made =
        KRPersonViewController::initWithFormfileName_bundle(std::nullopt, nullptr);
    // The calls below need the modern class; any other kind of controller, or none, becomes null
    // here and ends the selection.
    auto* card = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    if (!card || !picker || !m_selectedContact) return false;
    card->setDisplayedPerson(m_selectedContact->originalRecord());
    card->setAllowsActions(false);
    card->setAllowsEditing(false);
    card->setAllowsConferencing(false);
    card->setPersonViewDelegate(this);
    if (KRStyleProviderProtocol* provider = picker->styleProvider())
        card->contactViewController()->applyStyleProvider(*provider);
    m_confirmationCard = made;
    picker->pushViewController_animated(card, true);
    card->navigationItem()->setRightBarButtonItem_animated(
        tk::BarButtonItem::initWithTitle_style_target_action(KRLocalizedFrameworkString("LINK_BAR_BUTTON_ITEM_TITLE"),
                                                             tk::BarButtonItemStyleDone, this,
                                                             TK_SELECTOR(KRContactAddLinkedCardAction, link)),
        false);
    // False on success too, because the pushed card takes over from here and the picker must not
    // carry on by itself.
    return false;
}

void KRContactAddLinkedCardAction::link(base::Object*) {
    // Set before the picker is ended, so that a delegate told during that call already finds the
    // choice.
    m_chosenContact = m_selectedContact;
    endPickerReporting(true);
}
