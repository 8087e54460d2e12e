#pragma once
// Blocks or unblocks every phone number and e-mail address of the contact on
// the platform's block list (all services). A blocked contact (any one of its
// handles on the list) is unblocked at once; otherwise a sheet asks first, and
// only its block button blocks. Handles the block list cannot take are skipped.
//
//   auto block = KRContactToggleBlockCallerAction::initWithContact(contact);
//   block->setDelegate(card);
//   block->performActionWithSender(cell);   // unblocks, or asks through a sheet

#include "KPUIContact/KRContactAction.h"
#include "Toolkit/ActionSheet.h"

#include <string>
#include <vector>

class KRContactToggleBlockCallerAction : public KRContactAction,
                                         public tk::ActionSheetDelegate,
                                         public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                                         public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    static base::Ref<KRContactToggleBlockCallerAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactToggleBlockCallerAction(std::move(contact)));
    }

    // The normalised phone numbers, then the e-mail addresses, in card order.
    std::vector<std::string> allNumbersAndEmails() const;
    // YES as soon as one handle is on the block list.
    bool isBlocked() const;

    void performActionWithSender(base::Object* sender) override;

    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

private:
    explicit KRContactToggleBlockCallerAction(base::RefPtr<KPContact> contact) : KRContactAction(std::move(contact)) {}
    void setBlocked(bool blocked);
    void sheetWasAnswered(bool confirmed) override;
};
