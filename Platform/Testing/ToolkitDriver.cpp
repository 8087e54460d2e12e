/*
 * Acts on a window as a user or the system would, and searches the resulting view tree. Taps are
 * laid out, converted to window coordinates and hit tested; typing goes to the first responder;
 * application events are state changes and posted notifications. Timed effects finish only when
 * the main run loop is advanced, which settle does. ToolkitTest keeps the window harness alive
 * between the base fixture's set-up and tear-down.
 */
#include "Testing/ToolkitDriver.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationBar.h"

#include <sstream>

namespace testing_support {

void ToolkitDriver::show(tk::ViewController* root) {
    m_window.setRootViewController(root);
    m_window.makeKeyAndVisible();
    settle();
}

void ToolkitDriver::settle(double seconds) {
    // The first pass runs work that may start animations, the advance carries them to their end,
    // and the last pass runs what their completions queued. With the default of one second, a turn
    // of 0.4 seconds finishes; a longer one needs a larger value.
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().advanceBy(seconds);
    base::RunLoop::main().runUntilIdle();
}

tk::View* ToolkitDriver::tap(tk::View& view) {
    m_window.layoutIfNeeded();
    tk::Rect b = view.bounds();
    // A view with bounds of 100 by 40 placed at (20, 60) in the window is tapped at (70, 80).
    // Whatever lies on top there gets the tap, so the answer can differ from the view passed in.
    tk::Point centre = view.convertPoint_toView(tk::Point{tk::midX(b), tk::midY(b)}, nullptr);
    return m_window.sendTapAt(centre);
}

tk::View* ToolkitDriver::tapAt(tk::Point pointInWindow) {
    m_window.layoutIfNeeded();
    return m_window.sendTapAt(pointInWindow);
}

tk::View* ToolkitDriver::tapRow(tk::TableView& table, tk::IndexPath path) {
    // The row is scrolled into view and laid out before its cell is looked up. A row near the end
    // of the table may not reach the top, so the point is taken from the cell itself.
    table.scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionTop, false);
    table.layoutIfNeeded();
    tk::TableViewCell* cell = table.cellForRowAtIndexPath(path);
    if (!cell) return nullptr;
    const tk::Rect bounds = cell->bounds();
    return tapAt(cell->convertPoint_toView(tk::Point(bounds.midX(), bounds.midY()), nullptr));
}

namespace {
// The first responder as a key input, kept alive for the key press.
std::pair<tk::KeyInput*, base::RefPtr<tk::Responder>> keyInputOf(tk::Window& window) {
    tk::Responder* responder = window.firstResponder();
    // The cast gives null both when there is no first responder and when it takes no keys, so one
    // assertion covers both cases.
    auto* input = dynamic_cast<tk::KeyInput*>(responder);
    KR_ASSERT(input, "Typing needs a text field or text view as first responder");
    return {input, base::RefPtr<tk::Responder>(responder)};
}
}  // namespace

// The temporary pair lasts until the end of the full expression, so the responder stays alive even
// if the text makes its owner let go of it.
size_t ToolkitDriver::type(const std::string& text) { return keyInputOf(m_window).first->insertText(text); }

void ToolkitDriver::pressBackspace() { keyInputOf(m_window).first->deleteBackward(); }

bool ToolkitDriver::pressReturn() { return keyInputOf(m_window).first->returnKeyPressed(); }

bool ToolkitDriver::rotateTo(tk::InterfaceOrientation orientation, double duration) {
    auto& app = tk::Application::shared();
    tk::InterfaceOrientation from = app.statusBarOrientation();
    auto& center = base::NotificationCenter::defaultCenter();
    // Posted before the checks, so observers hear of a device turn even when the interface stays
    // as it is.
    center.post(tk::DeviceOrientationDidChangeNotification);
    if (orientation == from) return false;
    base::RefPtr<tk::ViewController> root = m_window.rootViewController();
    // Each orientation is a bit position in the mask: a mask of 10 (bits 1 and 3) allows
    // orientations 1 and 3 and refuses 4. Without a root controller nothing can refuse.
    if (root && (!root->shouldAutorotate() || !(root->supportedInterfaceOrientations() & (1u << orientation))))
        return false;
    center.post(tk::ApplicationWillChangeStatusBarOrientationNotification, nullptr,
                {{tk::ApplicationStatusBarOrientationUserInfoKey, orientation}});
    m_window.rotateToInterfaceOrientation_duration(orientation, duration);
    // The will-change notification carries the new orientation, this one the old, captured by
    // value. It goes out only when the loop has advanced by the duration, so a caller must settle
    // before expecting it.
    base::RunLoop::main().schedule(duration, [from] {
        base::NotificationCenter::defaultCenter().post(tk::ApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                                       {{tk::ApplicationStatusBarOrientationUserInfoKey, from}});
    });
    return true;
}

void ToolkitDriver::enterBackground() {
    auto& app = tk::Application::shared();
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(tk::ApplicationWillResignActiveNotification);
    // Set between the two posts, so observers of the second one already read the background state.
    app.setApplicationState(tk::ApplicationStateBackground);
    center.post(tk::ApplicationDidEnterBackgroundNotification);
}

void ToolkitDriver::enterForeground() {
    auto& app = tk::Application::shared();
    auto& center = base::NotificationCenter::defaultCenter();
    // Coming back passes through the inactive state, which observers of will-enter-foreground see;
    // active is set only before the last post.
    app.setApplicationState(tk::ApplicationStateInactive);
    center.post(tk::ApplicationWillEnterForegroundNotification);
    app.setApplicationState(tk::ApplicationStateActive);
    center.post(tk::ApplicationDidBecomeActiveNotification);
}

void ToolkitDriver::suspend() {
    // Sets the state itself, so it also works without enterBackground, but then no
    // did-enter-background is posted. resume leaves the state alone.
    tk::Application::shared().setApplicationState(tk::ApplicationStateBackground);
    base::NotificationCenter::defaultCenter().post(tk::ApplicationWillSuspendNotification);
}

void ToolkitDriver::resume() { base::NotificationCenter::defaultCenter().post(tk::ApplicationDidResumeNotification); }

void ToolkitDriver::terminate() {
    base::NotificationCenter::defaultCenter().post(tk::ApplicationWillTerminateNotification);
}

void ToolkitDriver::changeContentSizeCategory(const std::string& category) {
    tk::Application::shared().setPreferredContentSizeCategory(category);
}

void ToolkitDriver::changeLocale() {
    base::NotificationCenter::defaultCenter().post(tk::CurrentLocaleDidChangeNotification);
}

void ToolkitDriver::changeAccessibilitySettings() {
    base::NotificationCenter::defaultCenter().post(tk::AccessibilitySettingsDidChangeNotification);
}

void ToolkitDriver::visit(tk::View* view, const std::function<void(tk::View*)>& f) {
    // A bar shows its items' views as they are now, as it would when next drawn.
    if (auto* bar = dynamic_cast<tk::NavigationBar*>(view)) bar->updateItemViews();
    f(view);
    // Goes over a copy that holds references, so the callback may change the tree without breaking
    // the loop or freeing a view still to be visited.
    for (auto& sub : std::vector<base::Ref<tk::View>>(view->subviews())) visit(sub.ptr(), f);
}

std::vector<tk::View*> ToolkitDriver::viewsOfClass(const std::string& className) const {
    std::vector<tk::View*> out;
    visit(&m_window, [&](tk::View* v) {
        if (v->className() == className) out.push_back(v);
    });
    return out;
}

tk::View* ToolkitDriver::viewWithText(const std::string& text) const {
    tk::View* found = nullptr;
    // The walk cannot be stopped early, so the check on found keeps the first match.
    visit(&m_window, [&](tk::View* v) {
        if (found || v->isHidden()) return;
        for (const auto& t : v->displayedTexts())
            if (t == text) found = v;
    });
    return found;
}

tk::View* ToolkitDriver::viewWithAccessibilityLabel(const std::string& label) const {
    tk::View* found = nullptr;
    visit(&m_window, [&](tk::View* v) {
        // Hidden views can match here, unlike in viewWithText.
        if (!found && v->accessibilityLabel() == label) found = v;
    });
    return found;
}

std::string ToolkitDriver::dump(const tk::View& root) {
    std::ostringstream out;
    // A std::function lets the lambda call itself by name. Navigation bars are printed as they
    // stand, without the refresh that visit gives them.
    std::function<void(const tk::View&, int)> line = [&](const tk::View& v, int depth) {
        tk::Rect f = v.frame();
        out << std::string(size_t(depth) * 2, ' ') << v.className()
            << base::format(" (%@ %@; %@ %@)", double(f.origin.x), double(f.origin.y), double(f.size.width),
                            double(f.size.height))
            << v.debugState() << '\n';
        for (auto& sub : v.subviews()) line(*sub, depth + 1);
    };
    line(root, 0);
    return out.str();
}

void ToolkitTest::SetUp() {
    KRTest::SetUp();
    // Built after the live-object count was taken, so whatever the harness makes must be gone
    // before the base TearDown.
    m_harness.emplace();
}

void ToolkitTest::TearDown() {
    // The harness is missing if the base set-up threw. The release hook is virtual and is called
    // here because a base destructor could no longer reach the derived override.
    if (m_harness) m_harness->close([this] { releaseTestObjects(); });
    m_harness.reset();
    KRTest::TearDown();
}

}  // namespace testing_support
