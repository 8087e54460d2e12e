#pragma once
// The headless driver tests use to show a screen, act on it as a user would
// and read back the view tree and what the toolkit recorded.
//
//   ToolkitTest   fixture: KRTest with a window harness (WindowHarness.h):
//                 a key window the size of the screen, closed with everything
//                 it shows at the end.
//   ToolkitDriver the actions and queries.

#include "Testing/TestEnvironment.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <string>
#include <vector>

namespace testing_support {

class ToolkitDriver {
public:
    explicit ToolkitDriver(tk::Window& window) : m_window(window) {}

    tk::Window& window() { return m_window; }
    // Installs the controller as the window's root and lets its appearance finish.
    void show(tk::ViewController* root);
    // Runs whatever is due, then lets transitions and animations finish.
    void settle(double seconds = 1.0);

    // Taps the centre of a view (hit test from the window). Answers the view hit.
    tk::View* tap(tk::View& view);
    // Taps a point of the window, as a finger would: the deepest shown view
    // that takes touches there gets the tap. Answers that view, or nothing.
    tk::View* tapAt(tk::Point pointInWindow);
    // Scrolls a table's row to the top, unanimated, and taps the middle of its
    // cell. Answers the view hit, or nothing when the row has no cell.
    tk::View* tapRow(tk::TableView& table, tk::IndexPath path);
    // Types into the first responder (a text field or text view), a character
    // at a time through its delegate. Answers characters accepted.
    size_t type(const std::string& text);
    void pressBackspace();
    bool pressReturn();
    tk::Responder* firstResponder() const { return m_window.firstResponder(); }

    // Turns the device. The window's root controller is asked whether it turns
    // (should-autorotate and its supported orientations); if it does, the
    // will-change notification is posted, the window posts its will-rotate,
    // the controllers get will-rotate and will-animate-rotation now and
    // did-rotate once `duration` has passed, then the window's did-rotate and
    // the did-change notification follow. Answers whether it turned.
    bool rotateTo(tk::InterfaceOrientation orientation, double duration = 0.4);

    // Application events, with the state changes and notifications the system makes.
    void enterBackground();  // will resign active, background, did enter background
    void enterForeground();  // will enter foreground, active, did become active
    void suspend();          // will suspend (in the background)
    void resume();           // did resume
    void terminate();        // will terminate
    void changeContentSizeCategory(const std::string& category);
    void changeLocale();
    void changeAccessibilitySettings();

    // Queries over the window's tree (depth first, front-most last).
    std::vector<tk::View*> viewsOfClass(const std::string& className) const;
    tk::View* viewWithText(const std::string& text) const;
    tk::View* viewWithAccessibilityLabel(const std::string& label) const;
    template <typename T> T* firstViewOfType() const {
        T* found = nullptr;
        visit(&m_window, [&](tk::View* v) {
            if (!found) found = dynamic_cast<T*>(v);
        });
        return found;
    }

    // One line per view: class, frame, texts and state, indented by depth.
    static std::string dump(const tk::View& root);
    std::string dump() const { return dump(m_window); }

    tk::Recorder& recorder() const { return tk::Recorder::shared(); }
    static std::vector<tk::RecordedEvent> events(const std::string& kind) { return tk::Recorder::shared().events(kind); }

private:
    static void visit(tk::View* view, const std::function<void(tk::View*)>& f);
    tk::Window& m_window;
};

class ToolkitTest : public KRTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ToolkitDriver& driver() { return m_harness->driver(); }
    tk::Window& window() { return m_harness->window(); }
    WindowHarness& harness() { return *m_harness; }
    // Lets go of what the test holds; runs once the window is empty.
    virtual void releaseTestObjects() {}

private:
    std::optional<WindowHarness> m_harness;
};

}  // namespace testing_support
