#pragma once
// A stack of controllers under a navigation bar. Pushes and pops change the
// stack at once; the appearance calls end, the delegate hears did-show and the
// completion runs through the run loop after the transition, whether or not
// anything animated. Every change is recorded ("navigation.push",
// "navigation.pop", with the stack after it).

#include "Base/Protocol.h"
#include "Toolkit/NavigationBar.h"
#include "Toolkit/Toolbar.h"
#include "Toolkit/ViewController.h"

namespace tk {

class NavigationController;

class NavigationControllerDelegate : public base::Protocol {
public:
    struct Opt_navigationController_willShowViewController_animated {
        virtual ~Opt_navigationController_willShowViewController_animated() = default;
        virtual void navigationController_willShowViewController_animated(NavigationController*, ViewController*,
                                                                          bool) = 0;
    };
    struct Opt_navigationController_didShowViewController_animated {
        virtual ~Opt_navigationController_didShowViewController_animated() = default;
        virtual void navigationController_didShowViewController_animated(NavigationController*, ViewController*,
                                                                         bool) = 0;
    };
};

class NavigationController : public ViewController {
public:
    static base::Ref<NavigationController> initWithRootViewController(ViewController* root);
    static base::Ref<NavigationController> create() { return base::adoptRef(new NavigationController); }

    void pushViewController_animated(ViewController* controller, bool animated) {
        pushViewController_animated_completion(controller, animated, nullptr);
    }
    // The completion runs once the transition and the bar are done, also when nothing animates.
    void pushViewController_animated_completion(ViewController* controller, bool animated, Completion completion);
    base::RefPtr<ViewController> popViewControllerAnimated(bool animated);
    base::RefPtr<ViewController> popViewControllerAnimated_completion(bool animated, Completion completion);
    std::vector<base::Ref<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<base::Ref<ViewController>> popToViewController_animated(ViewController* controller, bool animated);
    void setViewControllers_animated(std::vector<base::Ref<ViewController>> controllers, bool animated);

    const std::vector<base::Ref<ViewController>>& viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().ptr(); }
    // The top controller, or what it presents.
    ViewController* visibleViewController() const;

    void setDelegate(NavigationControllerDelegate* d) { m_delegate = d; }
    NavigationControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }

    NavigationBar* navigationBar() const { return m_bar.ptr(); }
    bool isNavigationBarHidden() const { return m_barHidden; }
    virtual void setNavigationBarHidden_animated(bool hidden, bool animated);
    Toolbar* toolbar() const { return m_toolbar.ptr(); }
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden_animated(bool hidden, bool animated);

    // Hooks a subclass may refuse with.
    virtual bool shouldPushViewController(ViewController* controller) {
        (void)controller;
        return true;
    }
    virtual bool shouldPopViewController(ViewController* controller) {
        (void)controller;
        return true;
    }
    // Whether the navigation bar insets a child's content (the content starts
    // below a shown bar) rather than letting it run under the bar.
    virtual bool navigationBarShouldInsetContentOfViewController(ViewController* controller) const {
        (void)controller;
        return true;
    }
    // 1 push, 2 pop; 0 before either.
    int lastOperation() const { return m_lastOperation; }
    bool isTransitioning() const { return m_pendingTransitions > 0; }
    // Raw transition number of the last change (9 is the system's private one).
    int lastTransition() const { return m_lastTransition; }
    void setNextTransition(int transition) { m_nextTransition = transition; }

    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    NavigationController();
    std::vector<ViewController*> childViewControllersForAppearance() const override;
    // A push, pop or stack change and its bar finished (animated or not),
    // just before its completion runs.
    virtual void navigationTransitionDidFinish(bool animated) { (void)animated; }

private:
    void transition(ViewController* from, ViewController* to, bool animated, int operation, Completion completion,
                    std::vector<base::Ref<ViewController>> removed);
    void recordStack(const char* kind, bool animated);
    void installContent(ViewController* controller);

    std::vector<base::Ref<ViewController>> m_stack;
    base::WeakDelegate<NavigationControllerDelegate> m_delegate;
    base::Ref<NavigationBar> m_bar;
    base::Ref<Toolbar> m_toolbar;
    bool m_barHidden = false, m_toolbarHidden = true;
    int m_lastOperation = 0;
    int m_pendingTransitions = 0;
    int m_lastTransition = 0, m_nextTransition = -1;
};

}  // namespace tk
