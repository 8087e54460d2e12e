#pragma once
// The navigation controller a new contact made from an unknown card is shown
// in. It keeps the unknown-person screen the contact comes from, so that a
// restored new-contact editor finds that screen (and its helper) again: its
// state holds the screen, and the helper's restoration class builds the
// editor anew from it.
//
//   auto navigation = KRPersonViewControllerHelperNavigationController::
//       initWithRootViewController_unknownPersonViewController(editor, unknownCard);
//
// Main thread only.

#include "Toolkit/NavigationController.h"
#include "Toolkit/StateRestorationCoder.h"

inline constexpr const char* kKRStateRestorationUnknownPersonViewControllerKey =
    "kKRStateRestorationUnknownPersonViewControllerKey";

class KRUnknownPersonViewController;

class KRPersonViewControllerHelperNavigationController final : public tk::NavigationController {
public:
    // The unknown-person screen is retained.
    static base::Ref<KRPersonViewControllerHelperNavigationController>
    initWithRootViewController_unknownPersonViewController(tk::ViewController* root,
                                                           KRUnknownPersonViewController* unknown);

    KRUnknownPersonViewController* unknownPersonViewController() const { return m_unknownPersonViewController.get(); }

    // The toolkit's state, then the unknown-person screen.
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    // Only the toolkit's own state: the screen is read by the restoration class.
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

private:
    explicit KRPersonViewControllerHelperNavigationController(KRUnknownPersonViewController* unknown);

    base::RefPtr<KRUnknownPersonViewController> m_unknownPersonViewController;
};
