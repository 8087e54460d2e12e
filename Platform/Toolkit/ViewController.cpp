/*
 * Carries a controller through view loading, appearance, containment, modal presentation, rotation
 * and restoration lookup. Presenting and dismissing link or mark the controllers and send the
 * will-half of appearance at once, then schedule a finish step that sends the did-half and calls
 * the completion. m_appearance guards these steps: a begin call in the direction already taken and
 * an end call with no open transition do nothing, so windows, containers and presentations can
 * overlap. Ownership runs down through m_children and m_presented, while m_parent and m_presenting
 * are raw back pointers that have to be cleared by hand.
 */
#include "Toolkit/Device.h"
#include "Toolkit/ViewController.h"

#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/TabBarController.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <map>

namespace tk {

namespace {
// A local static is built on the first call, so a class can register even from another file's
// static initialiser.
std::map<std::string, ViewController::RestorationFactory>& restorationClasses() {
    static std::map<std::string, ViewController::RestorationFactory> classes;
    return classes;
}
}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The view is reference counted and may outlive its controller. The comparison leaves the
    // delegate alone if another controller has taken the view over.
    if (m_view && m_view->m_viewDelegate == this) m_view->m_viewDelegate = nullptr;
    // Children and the presented controller may be held elsewhere too, so their raw back pointers
    // must not be left dangling.
    for (auto& child : m_children) child->m_parent = nullptr;
    if (m_presented) m_presented->m_presenting = nullptr;
}

// m_view is already set when viewDidLoad runs, so view() can be used there. An override of
// loadView must call setView before it asks for view(), or it would start loading again without
// end.
View* ViewController::view() {
    if (!m_view) {
        base::Ref<ViewController> keep(*this);
        loadView();
        KR_ASSERT(m_view, "loadView did not set a view");
        viewDidLoad();
    }
    return m_view.get();
}

void ViewController::setView(base::RefPtr<View> view) {
    // The old view is detached before the swap. Setting the same view again clears the delegate
    // and then restores it.
    if (m_view && m_view->m_viewDelegate == this) m_view->m_viewDelegate = nullptr;
    m_view = std::move(view);
    if (m_view) m_view->m_viewDelegate = this;
}

void ViewController::loadView() { setView(View::initWithFrame(Screen::mainScreen().applicationFrame())); }

// Does nothing when no view is loaded, so viewDidUnload pairs with a real unload. The next view()
// call loads a fresh view. m_appearance is not touched.
void ViewController::unloadView() {
    if (!m_view) return;
    base::Ref<ViewController> keep(*this);
    m_view->removeFromSuperview();
    setView(nullptr);
    viewDidUnload();
}

// Appearance -----------------------------------------------------------------------

std::vector<ViewController*> ViewController::childViewControllersForAppearance() const {
    // A child counts only if its view is loaded and sits under this view; a child kept off screen,
    // such as one in an unselected tab, is left out. Reading m_view directly avoids loading views
    // just to ask.
    std::vector<ViewController*> out;
    if (!m_view) return out;
    for (auto& child : m_children)
        if (child->m_view && child->m_view->isDescendantOfView(m_view.get())) out.push_back(child.ptr());
    return out;
}

// A transition can turn round midway: after begin(true), a begin(false) moves Appearing to
// Disappearing and sends viewWillDisappear, and the next end call sends only viewDidDisappear.
// viewDidAppear is then never sent for the first half.
void ViewController::beginAppearanceTransition_animated(bool isAppearing, bool animated) {
    base::Ref<ViewController> keep(*this);
    if (isAppearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing) return;
        // Loading comes before the state change, so viewDidLoad runs ahead of viewWillAppear and
        // still sees the old state.
        view();
        m_appearance = Appearance::Appearing;
        // Kept because endAppearanceTransition takes no argument but has to pass the same flag to
        // the did-half.
        m_appearingAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing) return;
        m_appearance = Appearance::Disappearing;
        m_appearingAnimated = animated;
        viewWillDisappear(animated);
    }
    // The children are gathered after this controller's own hook, so a child view added in
    // viewWillAppear is included.
    if (shouldAutomaticallyForwardAppearanceMethods())
        for (ViewController* child : childViewControllersForAppearance())
            child->beginAppearanceTransition_animated(isAppearing, animated);
}

// The state changes before the hook is called, so isVisible() is already true inside
// viewDidAppear.
void ViewController::endAppearanceTransition() {
    base::Ref<ViewController> keep(*this);
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearingAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearingAnimated);
    } else {
        // With no open transition the children are not told either.
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods())
        for (ViewController* child : childViewControllersForAppearance()) child->endAppearanceTransition();
}

// Items ---------------------------------------------------------------------------------

void ViewController::setTitle(std::string title) {
    m_title = std::move(title);
    // No item is created just for the title; navigationItem() picks up m_title when it first
    // builds one.
    if (m_navigationItem) m_navigationItem->setTitle(m_title);
}

NavigationItem* ViewController::navigationItem() {
    if (!m_navigationItem) m_navigationItem = NavigationItem::initWithTitle(m_title);
    return m_navigationItem.get();
}

BarButtonItem* ViewController::editButtonItem() {
    // Built from the current editing state, since setEditing_animated updates only a button that
    // already exists.
    if (!m_editButtonItem) {
        m_editButtonItem = BarButtonItem::initWithTitle_style_target_action(
            m_editing ? "Done" : "Edit", m_editing ? BarButtonItemStyleDone : BarButtonItemStyleBordered, this,
            TK_SELECTOR(ViewController, editButtonTapped));
    }
    return m_editButtonItem.get();
}

void ViewController::editButtonTapped() { setEditing_animated(!m_editing, true); }

void ViewController::setEditing_animated(bool editing, bool) {
    m_editing = editing;
    if (m_editButtonItem) {
        m_editButtonItem->setTitle(editing ? "Done" : "Edit");
        m_editButtonItem->setStyle(editing ? BarButtonItemStyleDone : BarButtonItemStyleBordered);
    }
}

void ViewController::setToolbarItems_animated(std::vector<base::Ref<BarButtonItem>> items, bool) {
    m_toolbarItems = std::move(items);
}

// Containment -----------------------------------------------------------------------------

NavigationController* ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not find itself, and the
    // nearest one wins. It follows m_parent only, so a presented controller does not find its
    // presenter's navigation controller this way.
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs;
    return nullptr;
}

// Adding a child to the parent it already has is a no-op and sends no hooks.
// didMoveToParentViewController is not sent from here after an add; that is left to the caller.
void ViewController::addChildViewController(ViewController* child) {
    KR_ASSERT(child && child != this, "A controller cannot be its own child");
    if (child->m_parent == this) return;
    // The old parent's list may hold the last reference, and removal from it would destroy the
    // child before it is added here.
    base::Ref<ViewController> keep(*child);
    if (child->m_parent) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(keep);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = m_parent;
    if (!parent) return;
    // Erasing the list entry may drop the last reference to this controller, which still has
    // members to change and a hook to call.
    base::Ref<ViewController> keep(*this);
    auto& list = parent->m_children;
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const base::Ref<ViewController>& c) { return c.ptr() == this; }),
        list.end());
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// Presentation --------------------------------------------------------------------------------

bool ViewController::presentationHidesPresenter(const ViewController* presented) const {
    // Tells whether the presenter disappears behind the new controller. A form sheet gives false
    // on a tablet but true on other devices, where it covers the presenter; the current-context
    // style gives true on both.
    ModalPresentationStyle style = presented->m_presentationStyle;
    if (style == ModalPresentationOverFullScreen || style == ModalPresentationOverCurrentContext ||
        style == ModalPresentationCustom)
        return false;
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet &&
        (style == ModalPresentationPageSheet || style == ModalPresentationFormSheet))
        return false;
    return true;
}

bool ViewController::isShownAsSheet() const {
    return m_presenting && Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet &&
           (m_presentationStyle == ModalPresentationPageSheet || m_presentationStyle == ModalPresentationFormSheet);
}

void ViewController::presentViewController_animated_completion(ViewController* controller, bool animated,
                                                               Completion completion) {
    KR_ASSERT(controller, "Application tried to present a nil view controller");
    KR_ASSERT(controller != this && !controller->m_presenting && !controller->m_parent,
              "Application tried to present a view controller that is already shown");
    // A controller presents one other at a time. The refused call changes no state and its
    // completion is not called.
    if (m_presented) {
        base::Log::plain("Warning: attempt to present a view controller on one that is already presenting");
        return;
    }
    base::Ref<ViewController> keep(*this);
    base::Ref<ViewController> presented(*controller);
    // The links and the flag are set before the view is loaded, so the presented controller's
    // viewDidLoad can already see its presenter.
    m_presented = controller;
    controller->m_presenting = this;
    controller->m_beingPresented = true;
    Recorder::shared().record("present", controller,
                              {{"class", controller->className()},
                               {"presenter", className()},
                               {"style", int(controller->m_presentationStyle)},
                               {"transition", int(controller->m_transitionStyle)},
                               {"animated", animated}});
    // Without a window the view is not attached, yet the links, the appearance calls and the
    // completion still go ahead. A sheet keeps its own frame instead of filling the window.
    if (Window* w = responderWindow()) {
        View* v = controller->view();
        if (presentationHidesPresenter(controller)) v->setFrame(w->bounds());
        w->addSubview(v);
    }
    bool hides = presentationHidesPresenter(controller);
    controller->beginAppearanceTransition_animated(true, animated);
    if (hides) beginAppearanceTransition_animated(false, animated);
    // The closure holds references to both controllers, so neither can go away before the finish
    // step.
    base::RunLoop::main().schedule(animated ? kPresentationDuration : 0,
                                   [self = keep, presented, animated, completion = std::move(completion)]() mutable {
                                       self->finishPresentation(presented.ptr(), animated, std::move(completion));
                                   });
}

void ViewController::finishPresentation(ViewController* presented, bool, Completion completion) {
    presented->endAppearanceTransition();
    // Checking the state rather than the style means a presenter that stayed visible, or was not
    // visible to begin with, gets no did-disappear.
    if (m_appearance == Appearance::Disappearing) endAppearanceTransition();
    presented->m_beingPresented = false;
    if (completion) completion();
}

// Works from either end. If A presents B and B presents C, a call on A removes C and then B, a
// call on B removes only C, and a call on C removes C. With nothing presented and no presenter it
// returns without calling the completion.
void ViewController::dismissViewControllerAnimated_completion(bool animated, Completion completion) {
    ViewController* presenter = m_presented ? this : m_presenting;
    if (!presenter) return;
    base::Ref<ViewController> keepPresenter(*presenter);
    base::Ref<ViewController> presented(*presenter->m_presented);
    // A second request during a running dismissal is dropped together with its completion.
    if (presented->m_beingDismissed) return;
    // Whatever the presented controller presents goes first, at once.
    if (presented->m_presented) {
        base::Ref<ViewController> above(*presented->m_presented);
        above->dismissViewControllerAnimated_completion(false, nullptr);
        // The dismissal above merely schedules its finish, so the finish is run here directly and
        // the queued one cancelled. cancelAll can find it because it was scheduled under the same
        // pointer.
        presented->finishDismissal(above, false, nullptr);
        base::RunLoop::main().cancelAll(above.ptr());
    }
    // Set before the appearance hooks run, so a dismiss call made inside viewWillDisappear returns
    // early.
    presented->m_beingDismissed = true;
    Recorder::shared().record(
        "dismiss", presented.ptr(),
        {{"class", presented->className()}, {"style", int(presented->m_presentationStyle)}, {"animated", animated}});
    // The same test as when presenting, so a presenter that was hidden then comes back now.
    bool hides = presenter->presentationHidesPresenter(presented.ptr());
    presented->beginAppearanceTransition_animated(false, animated);
    if (hides) presenter->beginAppearanceTransition_animated(true, animated);
    base::RunLoop::main().schedule(
        animated ? kPresentationDuration : 0,
        [presenter = keepPresenter, presented, animated, completion = std::move(completion)]() mutable {
            presenter->finishDismissal(presented, animated, std::move(completion));
        },
        presented.ptr());
}

// The reference is taken by value because clearing m_presented drops the presenter's own hold. If
// the link is already gone, a late finish does nothing.
void ViewController::finishDismissal(base::Ref<ViewController> presented, bool, Completion completion) {
    if (presented->m_presenting != this) return;
    if (presented->m_view) presented->m_view->removeFromSuperview();
    presented->endAppearanceTransition();
    if (m_appearance == Appearance::Appearing) endAppearanceTransition();
    presented->m_beingDismissed = false;
    // Both links are cleared before the completion runs, so the completion can present another
    // controller from this presenter.
    presented->m_presenting = nullptr;
    m_presented = nullptr;
    if (completion) completion();
}

// Rotation --------------------------------------------------------------------------------------

unsigned ViewController::supportedInterfaceOrientations() const {
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet ? InterfaceOrientationMaskAll
                                                                              : InterfaceOrientationMaskAllButUpsideDown;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    // A mask bit is 1 shifted by the orientation's value. The non-tablet mask is 2 + 8 + 16 = 26,
    // so value 3 tests 8 and passes, while value 2 tests 4 and is refused.
    return (supportedInterfaceOrientations() & (1u << o)) != 0;
}

void ViewController::rotateToInterfaceOrientation_duration(InterfaceOrientation o, double duration) {
    base::Ref<ViewController> keep(*this);
    // Collected once, with references, so the same controllers get all three calls even if a hook
    // changes the tree.
    std::vector<base::Ref<ViewController>> all;
    std::function<void(ViewController*)> collect = [&](ViewController* c) {
        all.push_back(base::Ref<ViewController>(*c));
        for (ViewController* child : c->childViewControllersForAppearance()) collect(child);
        if (c->m_presented) collect(c->m_presented.get());
    };
    collect(this);
    // Read before the status bar changes, as the did-rotate call needs the old value. The first
    // round of hooks still sees the old orientation and the second sees the new one.
    InterfaceOrientation from = Application::shared().statusBarOrientation();
    for (auto& c : all) c->willRotateToInterfaceOrientation_duration(o, duration);
    Application::shared().setStatusBarOrientation(o);
    for (auto& c : all) c->willAnimateRotationToInterfaceOrientation_duration(o, duration);
    base::RunLoop::main().schedule(duration, [all, from] {
        for (auto& c : all) c->didRotateFromInterfaceOrientation(from);
    });
}

// Restoration -----------------------------------------------------------------------------------

std::vector<std::string> ViewController::restorationIdentifierPath() const {
    std::vector<std::string> path;
    // Walks upwards, taking the parent before the presenter, and inserts at the front so the root
    // comes first. Controllers with an empty identifier are skipped: "main", then an unnamed one,
    // then "detail" gives {"main", "detail"}.
    for (const ViewController* c = this; c; c = c->m_parent ? c->m_parent : c->m_presenting)
        if (!c->m_restorationIdentifier.empty()) path.insert(path.begin(), c->m_restorationIdentifier);
    return path;
}

void ViewController::registerRestorationClass(std::string name, RestorationFactory factory) {
    // Registering a name again replaces its factory.
    restorationClasses()[std::move(name)] = std::move(factory);
}

void ViewController::unregisterRestorationClass(const std::string& name) { restorationClasses().erase(name); }

base::RefPtr<ViewController> ViewController::viewControllerWithRestorationIdentifierPath_coder(
    const std::string& className, const std::vector<std::string>& path, StateRestorationCoder& coder) {
    auto it = restorationClasses().find(className);
    // An empty std::function throws when called, so it is treated like an unknown class.
    if (it == restorationClasses().end() || !it->second) return nullptr;
    return it->second(path, coder);
}

// Responder -----------------------------------------------------------------------------------------

Responder* ViewController::nextResponder() const {
    // Events go from the view to its superview first, then to the parent, then to the presenter.
    // The chain ends here if all are missing.
    if (m_view && m_view->superview()) return m_view->superview();
    if (m_parent) return m_parent;
    return m_presenting;
}

Window* ViewController::responderWindow() const { return m_view ? m_view->window() : nullptr; }

}  // namespace tk
