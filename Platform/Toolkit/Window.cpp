/*
 * Ties a root view controller to a window and routes key status, first responder, rotation and
 * simulated taps. The root's appearance is driven from two places: setRootViewController when the
 * window is already key and shown, and otherwise makeKeyAndVisible, so either order of calls
 * works. The key window and the first responder are held weakly, so a destroyed one reads as null.
 */
#include "Toolkit/Window.h"

#include "Base/NotificationCenter.h"
#include "Base/ProcessSetting.h"
#include "Base/RunLoop.h"
#include "Toolkit/Application.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Screen.h"
#include "Toolkit/ViewController.h"

namespace tk {

namespace {
// Declared but not defined here; it just gives this setting a type of its own.
struct KeyWindowTag;
// The window made key last, held weakly: whoever made it keeps it.
using KeyWindow = base::ProcessSetting<base::WeakPtr<Window>, KeyWindowTag>;
// An unset key window comes back as an empty weak pointer, so callers handle it like one that has
// died.
base::WeakPtr<Window> keyWindowRef() { return KeyWindow::get().value_or(base::WeakPtr<Window>()); }
}  // namespace

Window::Window(const Rect& frame) : View(frame) { m_isWindow = true; }

base::Ref<Window> Window::create() { return base::adoptRef(new Window(Screen::mainScreen().bounds())); }

Window::~Window() = default;

// The will-rotate notification goes out before any controller is told. A root controller sets the
// status bar orientation itself, between its hooks; with no root it is set here.
void Window::rotateToInterfaceOrientation_duration(InterfaceOrientation orientation, double duration) {
    base::Ref<Window> keep(*this);
    base::NotificationCenter::defaultCenter().post(WindowWillRotateNotification, this);
    if (base::RefPtr<ViewController> root = m_rootViewController)
        root->rotateToInterfaceOrientation_duration(orientation, duration);
    else Application::shared().setStatusBarOrientation(orientation);
    // The weak capture lets the window die during the rotation, in which case no did-rotate
    // notification is posted.
    base::RunLoop::main().schedule(duration, [weak = base::WeakPtr<Window>(this)] {
        if (base::RefPtr<Window> window = weak.get())
            base::NotificationCenter::defaultCenter().post(WindowDidRotateNotification, window.get());
    });
}

void Window::makeKeyWindow() { KeyWindow::set(base::WeakPtr<Window>(this)); }

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
    // The check keeps a second call from repeating the appearance hooks. Both halves run back to
    // back here, without a turn of the run loop between them.
    if (m_rootViewController && m_rootViewController->appearance() == ViewController::Appearance::Disappeared) {
        m_rootViewController->beginAppearanceTransition_animated(true, false);
        m_rootViewController->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const { return keyWindowRef().refersTo(this); }

// The caller gets a plain pointer and no ownership. The expiry check must come before the
// unchecked access.
Window* Window::keyWindow() {
    base::WeakPtr<Window> key = keyWindowRef();
    return key.expired() ? nullptr : key.unsafeTyped();
}

void Window::setRootViewController(ViewController* controller) {
    if (controller == m_rootViewController.get()) return;
    base::Ref<Window> keep(*this);
    if (m_rootViewController) {
        // Replacing m_rootViewController may drop the last reference, and the old controller still
        // has to get its did-disappear call.
        base::Ref<ViewController> old(*m_rootViewController);
        // A root caught in mid-transition counts as visible too, so its disappearance is completed
        // before the swap.
        bool visible = old->appearance() != ViewController::Appearance::Disappeared;
        if (visible) old->beginAppearanceTransition_animated(false, false);
        // isViewLoaded is asked first because view() would load a view just to remove it. The
        // removal falls between the will and did halves.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    m_rootViewController = controller;
    if (!controller) return;
    View* content = controller->view();
    // Any frame the controller chose while loading is overwritten.
    content->setFrame(Screen::mainScreen().applicationFrame());
    addSubview(content);
    if (isKeyWindow() && !isHidden()) {
        controller->beginAppearanceTransition_animated(true, false);
        controller->endAppearanceTransition();
    }
}

Responder* Window::firstResponder() const {
    return m_firstResponder.expired() ? nullptr : m_firstResponder.unsafeTyped();
}

// Setting the current responder again records nothing and leaves the keyboard alone.
void Window::setFirstResponder(Responder* responder) {
    Responder* old = firstResponder();
    if (old == responder) return;
    m_firstResponder = base::WeakPtr<Responder>(responder);
    Recorder::shared().record("firstResponder", responder,
                              {{"from", old ? base::Value(old->className()) : base::Value::null()},
                               {"to", responder ? base::Value(responder->className()) : base::Value::null()}});
    // While this flag is set, the change is stored and recorded but the keyboard is not told.
    if (m_movingFirstResponder) return;
    // An input view takes the keyboard's place, and shows and hides as the keyboard does.
    bool showsKeyboard = responder && (responder->takesTextInput() || responder->inputView());
    Keyboard::shared().firstResponderChanged(showsKeyboard);
}

// Goes through the space the window frames share, using origins alone. With this window at (10,
// 20), point (5, 5) becomes (15, 25); for a target window at (100, 0) it becomes (-85, 25). A null
// target stops at the shared space.
Point Window::convertPoint_toWindow(const Point& point, const Window* window) const {
    if (!window) return Point{point.x + frame().origin.x, point.y + frame().origin.y};
    return Point{point.x + frame().origin.x - window->frame().origin.x,
                 point.y + frame().origin.y - window->frame().origin.y};
}

// Tap recognizers go first, from the hit view up through its superviews. The hit view gets the
// plain touches only if none that fired cancels them; one that does also stops the search.
View* Window::sendTapAt(const Point& point) {
    base::RefPtr<View> hit = hitTest(point);
    if (!hit) return nullptr;
    for (View* v = hit.get(); v; v = v->superview()) {
        // The list is copied with references because a recognizer's action may add or remove
        // recognizers during the loop.
        for (auto& g : std::vector<base::Ref<GestureRecognizer>>(v->gestureRecognizers())) {
            if (dynamic_cast<TapGestureRecognizer*>(g.ptr()) && g->isEnabled()) {
                g->simulateState(GestureRecognizerStateEnded);
                if (g->cancelsTouchesInView()) return hit.get();
            }
        }
    }
    std::vector<Touch> touches{Touch{point, 1}};
    hit->touchesBegan(touches);
    hit->touchesEnded(touches);
    return hit.get();
}

}  // namespace tk
