#include "KPUIContact/KRContactShareContactAction.h"

#include "KRShareContactActivityItem.h"
#include "KRUIDataCollector.h"
#include "Toolkit/ActivityViewController.h"

void KRContactShareContactAction::performActionWithSender(base::Object* sender) {
    base::Ref keep(*this);
    auto delegate = lockDelegate();
    if (!delegate) return;
    base::Ref item = KRShareContactActivityItem::initWithContact(contact());
    base::Ref sheet = tk::ActivityViewController::initWithActivityItems_applicationActivities(
        {base::Value(base::RefPtr<base::Object>(item.ptr()))}, {});
    // The sheet keeps the action until its completion has run; the card is
    // only named weakly (the action's delegate), as it may be gone by then.
    sheet->setCompletionHandler([self = base::Ref(*this)](const std::string& activityType, bool completed) {
        self->sheetDidComplete(activityType, completed);
    });
    delegate->action_presentViewController_sender(this, sheet.ptr(), sender);
}

void KRContactShareContactAction::sheetDidComplete(const std::string& activityType, bool completed) {
    if (!lockDelegate()) return;
    if (completed) {
        base::Dictionary attributes;
        attributes.set(std::string(KRUIContactActionShareActivityType), base::Value(activityType));
        KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeShare, attributes);
    }
    reportFinished(completed);
}
