#pragma once
// Whether a view controller takes care of dismissing what it presents itself:
// every controller answers NO unless it adopts
// KRModalViewControllerIntercepting and answers YES. The legacy card then
// leaves the dismissal of its own presentations to that controller.

namespace tk {
class ViewController;
}

// Adopted by a host controller that dismisses its presentations without the card's help.
class KRModalViewControllerIntercepting {
public:
    virtual ~KRModalViewControllerIntercepting() = default;
    virtual bool kr_wantsToPresentModalViewControllerWithoutAnyHelp() const = 0;
};

namespace PrivateModalViewControllerIntercept {

bool kr_wantsToPresentModalViewControllerWithoutAnyHelp(const tk::ViewController& controller);

}  // namespace PrivateModalViewControllerIntercept
