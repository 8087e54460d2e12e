/*
 * Builds a controller with its root already pushed, without animation, and answers the toolkit's
 * inset question with a forced yes while the override flag is set.
 */
#include "KRTranslucentNavigationController.h"

base::Ref<KRTranslucentNavigationController> KRTranslucentNavigationController::initWithRootViewController(
    tk::ViewController* root) {
    auto controller = create();
    controller->pushViewController_animated(root, false);
    return controller;
}

bool KRTranslucentNavigationController::navigationBarShouldInsetContentOfViewController(
    tk::ViewController* controller) const {
    if (m_overridesNavigationBarInset) return true;
    return tk::NavigationController::navigationBarShouldInsetContentOfViewController(controller);
}
