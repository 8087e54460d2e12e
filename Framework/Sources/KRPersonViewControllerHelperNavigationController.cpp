/*
 * Builds the navigation controller around an optional root and a retained unknown-person screen,
 * then writes that screen into the saved state after the toolkit's own entries, while decoding
 * restores the toolkit's part alone.
 */
#include "KRPersonViewControllerHelperNavigationController.h"

#include "KRUnknownPersonViewController.h"

base::Ref<KRPersonViewControllerHelperNavigationController> KRPersonViewControllerHelperNavigationController::
    initWithRootViewController_unknownPersonViewController(tk::ViewController* root,
                                                           KRUnknownPersonViewController* unknown) {
    base::Ref<KRPersonViewControllerHelperNavigationController> navigation =
        base::adoptRef(new KRPersonViewControllerHelperNavigationController(unknown));
    // A null root is accepted and leaves the stack empty.
    if (root) navigation->pushViewController_animated(root, false);
    return navigation;
}

KRPersonViewControllerHelperNavigationController::KRPersonViewControllerHelperNavigationController(
    KRUnknownPersonViewController* unknown)
    : m_unknownPersonViewController(unknown) {}

void KRPersonViewControllerHelperNavigationController::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    tk::NavigationController::encodeRestorableStateWithCoder(coder);
    // Without a screen no entry is written, so whoever reads the state must be ready for the key
    // to be absent.
    if (m_unknownPersonViewController)
        coder.encodeObject_forKey(base::Value(base::RefPtr<base::Object>(m_unknownPersonViewController.get())),
                                  kKRStateRestorationUnknownPersonViewControllerKey);
}

void KRPersonViewControllerHelperNavigationController::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    tk::NavigationController::decodeRestorableStateWithCoder(coder);
}
