/*
 * Picks the class behind the unknown-person screen and takes a shown screen away again. The legacy
 * switch is tested before the receiver's class, so a subclass is turned down only while the
 * current interface is in use.
 */
#include "KRUnknownPersonViewController.h"

#include "KRHostSwitches.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"

#include "Base/Log.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"

base::RefPtr<KRUnknownPersonViewController> KRUnknownPersonViewController::initWithFormfileName_bundle_style(
    const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style, const std::type_info& receiver) {
    // An older host gets the legacy card, whichever class asked.
    if (KRUIShouldUseLegacyUI())
        return KRUnknownPersonViewController_Legacy::initWithFormfileName_bundle_style(formfileName, bundle, style);
    if (receiver != typeid(KRUnknownPersonViewController)) {
        KR_LOG_WARNING("KRUnknownPersonViewController does not support subclassing in Ostra 7.0 and later. A nil "
                       "instance has been returned.");
        // Callers have to test for null; the comparison above is exact, so a derived class does
        // not match.
        return nullptr;
    }
    return KRUnknownPersonViewController_Modern::initWithFormfileName_bundle_style(formfileName, bundle, style);
}

base::Ref<KRUnknownPersonViewController> KRUnknownPersonViewController::initWithVCardData(const base::Data& data) {
    return KRUnknownPersonViewController_Modern::initWithVCardData(data);
}

void KRUnknownPersonViewController::dismissFromPopoverOrNavigationAnimated(bool animated) {
    // Leaving the popover or the stack may drop the last outside reference, and this one keeps the
    // object alive until the method returns.
    base::Ref<KRUnknownPersonViewController> keep(*this);
    // A screen inside a navigation controller shown in a popover matches on the second step up the
    // parent chain.
    for (const base::Ref<tk::PopoverController>& popover : tk::PopoverController::visiblePopovers())
        for (const tk::ViewController* c = this; c; c = c->parentViewController())
            if (popover->contentViewController() == c) {
                popover->dismissPopoverAnimated(animated);
                return;
            }
    tk::NavigationController* navigation = navigationController();
    // With another controller on top, nothing is popped, since that would remove the wrong screen.
    if (navigation && navigation->topViewController() == this) navigation->popViewControllerAnimated(animated);
}
