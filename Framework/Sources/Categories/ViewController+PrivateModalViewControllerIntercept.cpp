/*
 * Asks a controller about its modal presentations through an optional interface; a controller that
 * does not implement it counts as answering false.
 */
#include "Categories/ViewController+PrivateModalViewControllerIntercept.h"

#include "Toolkit/ViewController.h"

namespace PrivateModalViewControllerIntercept {

bool kr_wantsToPresentModalViewControllerWithoutAnyHelp(const tk::ViewController& controller) {
    const auto* intercepting = dynamic_cast<const KRModalViewControllerIntercepting*>(&controller);
    return intercepting && intercepting->kr_wantsToPresentModalViewControllerWithoutAnyHelp();
}

}  // namespace PrivateModalViewControllerIntercept
