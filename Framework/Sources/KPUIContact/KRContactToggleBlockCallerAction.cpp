/*
 * Blocks or unblocks a contact's phone numbers and e-mail addresses together. The handles are
 * gathered again from the contact on each call and the block list holds the state, so nothing is
 * cached here. Unblocking takes effect at once, while blocking first asks through an action sheet.
 */
#include "KPUIContact/KRContactToggleBlockCallerAction.h"

#include "KPUIContact/KPPhoneNumber.h"
#include "KRFrameworkBundles.h"
#include "Services/BlockList.h"

std::vector<std::string> KRContactToggleBlockCallerAction::allNumbersAndEmails() const {
    std::vector<std::string> handles;
    if (!contact()) return handles;
    // A missing list counts as empty. A number without a normalized form is left out, so it is
    // neither checked nor blocked.
    for (const base::Ref<KPLabeledValue>& phone : contact()->phoneNumbers().value_or(KPLabeledValues{}))
        if (base::RefPtr<KPPhoneNumber> number = phone->value().asObjectOf<KPPhoneNumber>())
            if (std::optional<std::string> normalized = number->normalizedStringValue())
                handles.push_back(std::move(*normalized));
    for (const base::Ref<KPLabeledValue>& mail : contact()->emailAddresses().value_or(KPLabeledValues{}))
        if (const std::string* address = mail->value().asString()) handles.push_back(*address);
    return handles;
}

// One blocked handle is enough: with two numbers of which one is blocked this returns true, so
// performing the action unblocks instead of offering to block the other.
bool KRContactToggleBlockCallerAction::isBlocked() const {
    svc::BlockList& list = svc::Blocking::get();
    for (const std::string& handle : allNumbersAndEmails())
        if (std::optional<svc::BlockItem> item = list.itemForHandle(handle); item && list.isBlocked(*item)) return true;
    return false;
}

void KRContactToggleBlockCallerAction::setBlocked(bool blocked) {
    svc::BlockList& list = svc::Blocking::get();
    for (const std::string& handle : allNumbersAndEmails()) {
        std::optional<svc::BlockItem> item = list.itemForHandle(handle);
        if (!item) continue;
        if (blocked) list.addToAllServices(*item);
        else list.removeFromAllServices(*item);
    }
}

void KRContactToggleBlockCallerAction::performActionWithSender(base::Object* sender) {
    // Keeps the action alive to the end of the call, even if reporting leads its owner to release
    // it.
    base::Ref keep(*this);
    if (isBlocked()) {
        setBlocked(false);
        reportFinished(true);
        return;
    }
    base::Ref sheet = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        KRLocalizedFrameworkString("CARD_ACTION_BLOCK_CONTACT_INFO_TEXT"), this, KRLocalizedFrameworkString("CANCEL"),
        KRLocalizedFrameworkString("CARD_ACTION_BLOCK_CONTACT"), {});
    askWithSheet_sender(*sheet, sender);
}

void KRContactToggleBlockCallerAction::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    // A null sheet counts as a cancel.
    answerSheet_confirmed(sheet, sheet && index != sheet->cancelButtonIndex());
}

void KRContactToggleBlockCallerAction::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t) {
    // Closed without a button (by code, or a tap outside its popover): a cancel.
    answerSheet_confirmed(sheet, false);
}

void KRContactToggleBlockCallerAction::sheetWasAnswered(bool block) {
    // The list is written before reporting, so whoever is told can already read the new state.
    if (block) setBlocked(true);
    reportFinished(block);
}
