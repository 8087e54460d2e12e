/*
 * Answers questions about how a controller is shown by walking from it up through its parents. The
 * two upper-level answers combine the popover and presentation walks, so a change to either walk
 * changes both.
 */
#include "Categories/ViewController+KRPresentation.h"

#include "KRHostSwitches.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/PopoverController.h"

namespace KRPresentation {

bool kr_isInPopover(const tk::ViewController& controller) {
    // The list is taken once, and each ancestor is compared with every popover in it.
    const std::vector<base::Ref<tk::PopoverController>> popovers = tk::PopoverController::visiblePopovers();
    for (const tk::ViewController* c = &controller; c; c = c->parentViewController())
        for (const auto& popover : popovers)
            if (popover->contentViewController() == c) return true;
    return false;
}

bool kr_isPresented(const tk::ViewController& controller) {
    for (const tk::ViewController* c = &controller; c; c = c->parentViewController())
        if (c->presentingViewController()) return true;
    return false;
}

bool kr_shouldShowNavBarButtons(const tk::ViewController& controller) {
    // A controller presented from within a popover still gets its buttons, because being presented
    // outweighs the popover.
    return !kr_isInPopover(controller) || kr_isPresented(controller) ||
           tk::Application::shared().applicationState() == tk::ApplicationStateBackground;
}

bool kr_shouldUseTransparentBackgroundInPopovers(const tk::ViewController& controller) {
    return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet && !KRUIShouldUseLegacyUI() &&
           kr_isInPopover(controller) && !kr_isPresented(controller);
}

}  // namespace KRPresentation
