/*
 * Passes a sheet's dismissal on to the target's action, checked at creation and held weakly until
 * the call.
 */
#include "KRActionSheetDelegate.h"

#include "Base/Assert.h"
#include "Base/Format.h"

base::Ref<KRActionSheetDelegate> KRActionSheetDelegate::initWithActionSheetTarget_action(base::Object* target,
                                                                                         Action action) {
    // Null is tested first, since the check takes a reference.
    if (!target || !action.isAnsweredBy(*target))
        KR_ASSERT_NOT_REACHED(base::format("Target %@ must implement the selector %@",
                                           target ? target->className() : std::string("(null)"), action.name()));
    return base::adoptRef(new KRActionSheetDelegate(target, std::move(action)));
}

KRActionSheetDelegate::KRActionSheetDelegate(base::Object* target, Action action)
    : m_target(target), m_action(std::move(action)) {}

void KRActionSheetDelegate::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    // The action may release this relay's last outside reference while its own stored function is
    // still running.
    base::Ref<KRActionSheetDelegate> keep(*this);
    // The strong reference keeps the target alive through the call; if it is already gone, the
    // dismissal does nothing.
    if (base::RefPtr<base::Object> target = m_target.get()) m_action.perform(*target, sheet, index);
}
