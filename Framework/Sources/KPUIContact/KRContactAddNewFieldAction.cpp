/*
 * Builds the field picker, wraps it in a navigation controller and passes that to the action's
 * delegate to present.
 */
#include "KPUIContact/KRContactAddNewFieldAction.h"

#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "Toolkit/NavigationController.h"

void KRContactAddNewFieldAction::performActionWithSender(base::Object* sender) {
    base::Ref keep(*this);
    auto delegate = lockDelegate();
    if (!delegate) return;
    base::Ref picker = KRContactGroupPickerViewController::init();
    // The picker's answers go to this separate delegate, not through the action.
    picker->setGroupPickerDelegate(m_groupPickerDelegate.unsafeGet());
    base::Ref navigation = navigationControllerForScreen(*picker);
    delegate->action_presentViewController_sender(this, navigation.ptr(), sender);
}
