/*
 * Confirms a deletion with an action sheet, then carries it out. performActionWithSender shows the
 * sheet with this object as its delegate; a button tap or a plain dismissal goes to
 * answerSheet_confirmed as a yes or no, and sheetWasAnswered deletes and reports the outcome.
 */
#include "KPUIContact/KRContactDeleteContactAction.h"

#include "Base/Format.h"
#include "KRFrameworkBundles.h"
#include "KRNumberFormatting.h"
#include "Toolkit/AlertView.h"

void KRContactDeleteContactAction::performActionWithSender(base::Object* sender) {
    // Holds a reference to this action until the call returns, in case a callee releases it.
    base::Ref keep(*this);
    if (!lockDelegate()) return;
    // A missing contact counts as 0. With 0 or 1 linked contacts the title stays empty; with 3 it
    // is the format filled with 3.
    size_t linked = contact() ? contact()->linkedContacts().size() : 0;
    std::string title;
    if (linked >= 2)
        title = base::format(KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD_MULTIPLE_FORMAT"),
                             KRNumberFormatting::localizedStringWithInt(static_cast<int32_t>(linked)));
    base::Ref sheet = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::move(title), this, KRLocalizedFrameworkString("CANCEL"),
        KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD"), {});
    askWithSheet_sender(*sheet, sender);
}

void KRContactDeleteContactAction::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    // The sheet has no other buttons, so an index that is not Cancel's is the destructive one. A
    // null sheet is a no.
    answerSheet_confirmed(sheet, sheet && index != sheet->cancelButtonIndex());
}

void KRContactDeleteContactAction::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t) {
    // Closed without a button (by code, or a tap outside its popover): a cancel.
    answerSheet_confirmed(sheet, false);
}

void KRContactDeleteContactAction::sheetWasAnswered(bool remove) {
    // Nothing is deleted without a yes. A yes without a contact leaves this false and takes the
    // alert path.
    bool deleted = remove && contact() && contact()->deleteContact();
    if (remove && !deleted) {
        tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            KRLocalizedFrameworkString("DELETE_CARD_SHEET_FAILURE_ALERT_TITLE"),
            KRLocalizedFrameworkString("DELETE_CARD_SHEET_FAILURE_ALERT_EXPLANATION"), nullptr,
            KRLocalizedFrameworkString("OK"), {})
            ->show();
    }
    // The card pops itself on a finished deletion; after a failure it stays
    // under the alert, as after a cancel.
    reportFinished(deleted);
}
