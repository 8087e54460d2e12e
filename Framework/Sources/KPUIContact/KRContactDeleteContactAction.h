#pragma once
// Deletes the contact (every linked record that is not read-only) after a
// sheet confirms it; the sheet's title counts the linked contacts when there
// are two or more. A deletion that fails shows an alert and reports
// actionWasCanceled, so the card stays on screen under the alert; only a
// deletion that went through reports actionDidFinish.
//
//   auto remove = KRContactDeleteContactAction::initWithContact(contact);
//   remove->setDestructive(true);
//   remove->setDelegate(card);
//   remove->performActionWithSender(cell);

#include "KPUIContact/KRContactAction.h"
#include "Toolkit/ActionSheet.h"

class KRContactDeleteContactAction : public KRContactAction,
                                     public tk::ActionSheetDelegate,
                                     public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                                     public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    static base::Ref<KRContactDeleteContactAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactDeleteContactAction(std::move(contact)));
    }

    void performActionWithSender(base::Object* sender) override;

    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

private:
    explicit KRContactDeleteContactAction(base::RefPtr<KPContact> contact) : KRContactAction(std::move(contact)) {}
    void sheetWasAnswered(bool confirmed) override;
};
