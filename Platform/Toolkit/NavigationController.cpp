/*
 * Runs a stack of view controllers under a navigation bar, and a tab container that shows one
 * controller at a time. Pushes, pops and replacements edit the stack first; when the top changes,
 * one shared transition begins the appearance calls at once and ends them in a run loop callback.
 * Controllers that leave through a transition stay children until that callback, so they are still
 * attached while they disappear. Both containers name a single child for appearance calls, the top
 * or the selected one. Tab switches do all their steps at once.
 */
#include "Toolkit/NavigationController.h"

#include "Base/RunLoop.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/TabBarController.h"
#include "Toolkit/Window.h"

#include <algorithm>

namespace tk {

NavigationController::NavigationController() : m_bar(NavigationBar::create()), m_toolbar(Toolbar::create()) {
    m_bar->setNavigationControllerInternal(this);
}

base::Ref<NavigationController> NavigationController::initWithRootViewController(ViewController* root) {
    auto nav = base::adoptRef(new NavigationController);
    KR_ASSERT(root, "A navigation controller needs a root view controller");
    nav->m_stack.push_back(base::Ref<ViewController>(*root));
    nav->addChildViewController(root);
    // The root enters without a transition, so it is told here; later arrivals are told by the
    // transition's callback.
    root->didMoveToParentViewController(nav.ptr());
    return nav;
}

void NavigationController::loadView() {
    auto v = View::initWithFrame(Screen::mainScreen().applicationFrame());
    m_bar->setFrame(makeRect(0, 0, v->bounds().size.width, 44));
    m_bar->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    v->addSubview(m_bar.ptr());
    setView(v);
    // Comes after setView because installContent puts the content into view().
    if (ViewController* top = topViewController()) installContent(top);
}

// Gives the controller's view its frame and puts it under the bar. With the bar shown and the
// inset wanted, a container of 320 by 460 yields a frame at y = 44 with height 416; otherwise the
// content fills the container. It also runs for content already in place, to bring its frame up to
// date.
void NavigationController::installContent(ViewController* controller) {
    View* container = view();
    Rect b = container->bounds();
    float top = m_barHidden || !navigationBarShouldInsetContentOfViewController(controller) ? 0 : 44;
    View* content = controller->view();
    content->setFrame(makeRect(0, top, b.size.width, b.size.height - top));
    container->insertSubview_belowSubview(content, m_bar.ptr());
}

ViewController* NavigationController::visibleViewController() const {
    if (ViewController* presented = presentedViewController()) return presented;
    return topViewController();
}

std::vector<ViewController*> NavigationController::childViewControllersForAppearance() const {
    if (ViewController* top = topViewController()) return {top};
    return {};
}

void NavigationController::viewWillAppear(bool animated) {
    if (ViewController* top = topViewController()) {
        // The frame is set before the child is told, so the child's own handler sees the current
        // size.
        installContent(top);
        top->beginAppearanceTransition_animated(true, animated);
    }
}
void NavigationController::viewDidAppear(bool) {
    if (ViewController* top = topViewController()) top->endAppearanceTransition();
}
void NavigationController::viewWillDisappear(bool animated) {
    if (ViewController* top = topViewController()) top->beginAppearanceTransition_animated(false, animated);
}
void NavigationController::viewDidDisappear(bool) {
    if (ViewController* top = topViewController()) top->endAppearanceTransition();
}

// Call it after the stack has changed: it records the class names of the new stack, root first.
void NavigationController::recordStack(const char* kind, bool animated) {
    base::Array stack;
    for (auto& c : m_stack) stack.push_back(c->className());
    Recorder::shared().record(kind, this, {{"stack", base::Value(std::move(stack))}, {"animated", animated}});
}

void NavigationController::pushViewController_animated_completion(ViewController* controller, bool animated,
                                                                  Completion completion) {
    KR_ASSERT(controller, "Cannot push a nil view controller");
    // Other methods find controllers by pointer, so a second entry would make a pop target
    // ambiguous.
    KR_ASSERT(std::none_of(m_stack.begin(), m_stack.end(), [&](const auto& c) { return c.ptr() == controller; }),
              "Pushing the same view controller instance more than once is not supported");
    KR_ASSERT(!dynamic_cast<NavigationController*>(controller) && !dynamic_cast<TabBarController*>(controller),
              "Pushing a navigation controller is not supported");
    // Hooks and the delegate run below and may drop the last outside reference to this controller.
    base::Ref<NavigationController> keep(*this);
    // A refused push leaves the stack alone and does not call the completion.
    if (!shouldPushViewController(controller)) return;
    // Read before the push, after which the top is the new controller.
    base::RefPtr<ViewController> from = topViewController();
    m_stack.push_back(base::Ref<ViewController>(*controller));
    addChildViewController(controller);
    // Stays set until the transition's callback, so the appearance calls in between can tell an
    // arrival from a controller being uncovered.
    controller->m_movingToParent = true;
    m_lastOperation = 1;
    recordStack("navigation.push", animated);
    transition(from.get(), controller, animated, 1, std::move(completion), {});
}

base::RefPtr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    return popViewControllerAnimated_completion(animated, nullptr);
}

base::RefPtr<ViewController> NavigationController::popViewControllerAnimated_completion(bool animated,
                                                                                        Completion completion) {
    // The root cannot be popped; the answer is null and the completion is not called.
    if (m_stack.size() < 2) return nullptr;
    base::Ref<NavigationController> keep(*this);
    // A reference of its own, since pop_back drops the one in the stack.
    base::Ref<ViewController> popped = m_stack.back();
    if (!shouldPopViewController(popped.ptr())) return nullptr;
    m_stack.pop_back();
    popped->m_movingFromParent = true;
    m_lastOperation = 2;
    recordStack("navigation.pop", animated);
    transition(popped.ptr(), topViewController(), animated, 2, std::move(completion), {popped});
    return popped;
}

// Pops everything above the given controller in one transition. With A, B, C, D and a pop to B, C
// and D are removed, but only D and B take part in the transition; C gets no appearance calls from
// it.
std::vector<base::Ref<ViewController>> NavigationController::popToViewController_animated(ViewController* controller,
                                                                                          bool animated) {
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](const auto& c) { return c.ptr() == controller; });
    KR_ASSERT(it != m_stack.end(), "Tried to pop to a view controller that is not on the stack");
    std::vector<base::Ref<ViewController>> removed(it + 1, m_stack.end());
    // The target is already on top: no record and no transition.
    if (removed.empty()) return {};
    base::Ref<NavigationController> keep(*this);
    base::Ref<ViewController> from = m_stack.back();
    m_stack.erase(it + 1, m_stack.end());
    for (auto& r : removed) r->m_movingFromParent = true;
    m_lastOperation = 2;
    recordStack("navigation.pop", animated);
    transition(from.ptr(), topViewController(), animated, 2, nullptr, removed);
    return removed;
}

std::vector<base::Ref<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    // front() on an empty vector is undefined, so this check must come first.
    if (m_stack.empty()) return {};
    return popToViewController_animated(m_stack.front().ptr(), animated);
}

void NavigationController::setViewControllers_animated(std::vector<base::Ref<ViewController>> controllers,
                                                       bool animated) {
    base::Ref<NavigationController> keep(*this);
    base::RefPtr<ViewController> from = topViewController();
    std::vector<base::Ref<ViewController>> removed;
    // Only controllers missing from the new list leave. Going from A, B, C to A, D removes B and C
    // and moves from C to D.
    for (auto& old : m_stack)
        if (std::none_of(controllers.begin(), controllers.end(), [&](const auto& c) { return c.ptr() == old.ptr(); }))
            removed.push_back(old);
    m_stack = std::move(controllers);
    for (auto& c : m_stack) addChildViewController(c.ptr());
    recordStack("navigation.set", animated);
    ViewController* to = topViewController();
    // With the same top nothing changes on screen, so the others leave at once, without appearance
    // or delegate calls.
    if (to == from.get()) {
        for (auto& r : removed) r->removeFromParentViewController();
        return;
    }
    transition(from.get(), to, animated, 0, nullptr, removed);
}

// Moves from one top controller to another, after the stack was edited. The operation is 1 for a
// push, 2 for a pop and 0 for a replacement. The callback holds both controllers and the removed
// ones, so they live until it has run.
void NavigationController::transition(ViewController* fromRaw, ViewController* toRaw, bool animated, int operation,
                                      Completion completion, std::vector<base::Ref<ViewController>> removed) {
    base::RefPtr<ViewController> from = fromRaw;
    base::RefPtr<ViewController> to = toRaw;
    // Read once and kept for the callback, so each begin call gets its end call even if this
    // controller's own appearance changes meanwhile.
    bool visible = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // A value of 0 or more in m_nextTransition overrides the kind for one transition and is then
    // cleared. Otherwise a pop gives 2, and a push or replacement 1.
    m_lastTransition = m_nextTransition >= 0 ? m_nextTransition : (operation == 2 ? 2 : 1);
    m_nextTransition = -1;
    if (to) {
        auto d = m_delegate.lock();
        using Will = NavigationControllerDelegate::Opt_navigationController_willShowViewController_animated;
        // The delegate hears of the change before the content is installed and the appearance
        // calls begin.
        if (auto* will = d.optional<Will>())
            will->navigationController_willShowViewController_animated(this, to.get(), animated);
    }
    if (visible) {
        if (from && from != to) from->beginAppearanceTransition_animated(false, animated);
        if (to) {
            installContent(to.get());
            to->beginAppearanceTransition_animated(true, animated);
        }
    } else if (to && isViewLoaded()) {
        // Loaded but not on screen: the view goes in quietly, and viewWillAppear makes the calls
        // later. If the view is not loaded either, loadView installs whatever is on top by then.
        installContent(to.get());
    }
    // Counts transitions whose callback has not run; two quick pushes make it 2.
    ++m_pendingTransitions;
    base::Ref<NavigationController> keep(*this);
    base::RunLoop::main().schedule(
        animated ? kNavigationTransitionDuration : 0,
        [self = keep, from, to, animated, visible, completion = std::move(completion), removed = std::move(removed)] {
            if (visible) {
                if (from && from != to) from->endAppearanceTransition();
                if (to) to->endAppearanceTransition();
            }
            // The view may have moved to another parent while the callback waited, so it is taken
            // out only if it is still in this container.
            if (from && from != to && from->isViewLoaded() && from->view()->superview() == self->view())
                from->view()->removeFromSuperview();
            for (auto& r : removed) {
                r->removeFromParentViewController();
                r->m_movingFromParent = false;
            }
            if (to) {
                to->m_movingToParent = false;
                // A later pop can take the controller off the stack before this runs; it is then
                // not told that it has arrived.
                if (std::find_if(self->m_stack.begin(), self->m_stack.end(),
                                 [&](const auto& c) { return c.ptr() == to.get(); }) != self->m_stack.end())
                    to->didMoveToParentViewController(self.ptr());
                auto d = self->m_delegate.lock();
                using Did = NavigationControllerDelegate::Opt_navigationController_didShowViewController_animated;
                if (auto* did = d.optional<Did>())
                    did->navigationController_didShowViewController_animated(self.ptr(), to.get(), animated);
            }
            // Lowered before the hook and the completion, so both find this transition finished
            // and may start another.
            --self->m_pendingTransitions;
            self->navigationTransitionDidFinish(animated);
            if (completion) completion();
        });
}

// The change is immediate, as the animation flag is unused. Installing the top again moves its
// content between y = 0 and y = 44.
void NavigationController::setNavigationBarHidden_animated(bool hidden, bool) {
    m_barHidden = hidden;
    m_bar->setHidden(hidden);
    if (isViewLoaded())
        if (ViewController* top = topViewController()) installContent(top);
}

void NavigationController::setToolbarHidden_animated(bool hidden, bool) {
    m_toolbarHidden = hidden;
    m_toolbar->setHidden(hidden);
}

// Tab bar ---------------------------------------------------------------------------------------

void TabBarController::setViewControllers(std::vector<base::Ref<ViewController>> controllers) {
    // Walks a copy, so the member list may change while children are removed.
    for (auto& c : std::vector<base::Ref<ViewController>>(m_controllers)) {
        // Asking isViewLoaded() first avoids loading this container's view only for the
        // comparison.
        if (c->isViewLoaded() && c->view()->superview() == (isViewLoaded() ? view() : nullptr))
            c->view()->removeFromSuperview();
        c->removeFromParentViewController();
    }
    m_controllers = std::move(controllers);
    for (auto& c : m_controllers) addChildViewController(c.ptr());
    // For an empty list, index 0 is out of range and selectedViewController answers null.
    m_selected = 0;
    if (isViewLoaded()) installSelectedView();
}

void TabBarController::loadView() {
    ViewController::loadView();
    installSelectedView();
}

void TabBarController::installSelectedView() {
    ViewController* selected = selectedViewController();
    if (!selected) return;
    selected->view()->setFrame(view()->bounds());
    view()->addSubview(selected->view());
}

ViewController* TabBarController::selectedViewController() const {
    return m_selected < m_controllers.size() ? m_controllers[m_selected].ptr() : nullptr;
}

void TabBarController::setSelectedIndex(size_t index) {
    // Past this check the list is not empty and the two indexes differ, so from and to are two
    // existing entries.
    if (index >= m_controllers.size() || index == m_selected) return;
    bool visible = isVisible();
    // Must be read before m_selected changes below.
    ViewController* from = selectedViewController();
    ViewController* to = m_controllers[index].ptr();
    // The begin calls come before the views are swapped and the end calls after, so each child
    // hears will and did on the right side of the change.
    if (visible) {
        from->beginAppearanceTransition_animated(false, false);
        to->beginAppearanceTransition_animated(true, false);
    }
    m_selected = index;
    if (isViewLoaded()) {
        from->view()->removeFromSuperview();
        installSelectedView();
    }
    if (visible) {
        from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

std::vector<ViewController*> TabBarController::childViewControllersForAppearance() const {
    if (ViewController* s = selectedViewController()) return {s};
    return {};
}

}  // namespace tk
