#pragma once
// Windows. The key window is held weakly: whoever made the window keeps it. A
// window keeps its first responder weakly.

#include "Toolkit/Application.h"
#include "Toolkit/Screen.h"
#include "Toolkit/View.h"

namespace tk {

// Posted by a window (the sender) around a rotation of its content.
inline constexpr const char* WindowWillRotateNotification = "tkWindowWillRotateNotification";
inline constexpr const char* WindowDidRotateNotification = "tkWindowDidRotateNotification";

class Window : public View {
public:
    static base::Ref<Window> initWithFrame(const Rect& frame) { return base::adoptRef(new Window(frame)); }
    // A window the size of the main screen.
    static base::Ref<Window> create();
    ~Window() override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static Window* keyWindow();

    ViewController* rootViewController() const { return m_rootViewController.get(); }
    // Installs the controller's view as the window's content and forwards appearance.
    void setRootViewController(ViewController* controller);

    Responder* firstResponder() const;

    // Turns the window's content: will-rotate now, then the root controller's
    // rotation calls (without a root, the status-bar orientation changes), and
    // did-rotate once `duration` has passed, after the controllers' did-rotate.
    void rotateToInterfaceOrientation_duration(InterfaceOrientation orientation, double duration);

    // Window <-> screen coordinates (the window's origin on the screen).
    Point convertPoint_toWindow(const Point& point, const Window* window) const;
    Rect convertRectToScreen(const Rect& rect) const { return rectOffset(rect, frame().origin.x, frame().origin.y); }
    Rect convertRectFromScreen(const Rect& rect) const { return rectOffset(rect, -frame().origin.x, -frame().origin.y); }

    // Delivers a tap at a point in window coordinates: hit test, then touches
    // began and ended on the view found. Answers the view.
    View* sendTapAt(const Point& point);

    Responder* nextResponder() const override { return nullptr; }

protected:
    explicit Window(const Rect& frame);

private:
    friend class Responder;
    friend class View;
    void setFirstResponder(Responder* responder);
    base::WeakPtr<Responder> m_firstResponder;
    // Set while the first responder passes from one responder to another, so
    // that the keyboard does not hide in between.
    bool m_movingFirstResponder = false;
    base::RefPtr<ViewController> m_rootViewController;
};

}  // namespace tk
