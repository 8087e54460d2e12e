#pragma once
// Shares the contact through the platform's sharing sheet: one activity item,
// the contact's vCard (KRShareContactActivityItem), and no activities of the
// system's own. A completed activity counts one share use with its activity
// type and reports actionDidFinish; a closed sheet reports actionWasCanceled.
// The completion may come after the card has gone: then nothing is sent.
//
//   auto share = KRContactShareContactAction::initWithContact(contact);
//   share->setDelegate(card);
//   share->performActionWithSender(cell);   // the card presents the sheet

#include "KPUIContact/KRContactAction.h"

#include <string>

class KRContactShareContactAction : public KRContactAction {
public:
    static base::Ref<KRContactShareContactAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactShareContactAction(std::move(contact)));
    }

    bool canPerformAction() const override { return true; }
    void performActionWithSender(base::Object* sender) override;

private:
    explicit KRContactShareContactAction(base::RefPtr<KPContact> contact) : KRContactAction(std::move(contact)) {}
    void sheetDidComplete(const std::string& activityType, bool completed);
};
