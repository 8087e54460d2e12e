/*
 * Simulates the on-screen keyboard as a visibility flag, a computed frame and notifications;
 * nothing is drawn here. Showing or hiding flips the flag, records the event, posts the "will"
 * notification at once and schedules the "did" one on the main run loop. A generation counter
 * shared by show, hide and reset cancels a "did" that has been overtaken. First responder changes
 * and input view holds decide when the automatic keyboard moves.
 */
#include "Toolkit/Device.h"
#include "Toolkit/Keyboard.h"

#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "Toolkit/Application.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

namespace tk {

base::Value valueWithRect(const Rect& r) {
    return base::Value(base::Array{double(r.origin.x), double(r.origin.y), double(r.size.width), double(r.size.height)});
}

// Accepts just what valueWithRect produces, an array of exactly four reals; anything else gives
// nullopt, not a partly filled rect.
std::optional<Rect> rectFromValue(const base::Value& value) {
    const base::Array* a = value.asArray();
    if (!a || a->size() != 4) return std::nullopt;
    float f[4];
    for (size_t i = 0; i < 4; ++i) {
        auto d = (*a)[i].asReal();
        if (!d) return std::nullopt;
        f[i] = float(*d);
    }
    return makeRect(f[0], f[1], f[2], f[3]);
}

Keyboard& Keyboard::shared() {
    static Keyboard* keyboard = [] {
        // Registered once, with the first use, so a process reset puts this same instance back to
        // its defaults.
        base::registerProcessResetHook([] { Keyboard::shared().reset(); });
        return new Keyboard;
    }();
    return *keyboard;
}

void Keyboard::reset() {
    m_visible = false;
    m_automatic = true;
    m_holds = 0;
    // Advanced, not zeroed: a "did" callback still scheduled holds an older number and must not
    // match again.
    ++m_generation;
}

Rect Keyboard::frame() const {
    Rect screen = Screen::mainScreen().bounds();
    bool tablet = Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet;
    bool landscape = InterfaceOrientationIsLandscape(Application::shared().statusBarOrientation());
    float height = tablet ? (landscape ? 352 : 264) : (landscape ? 162 : 216);
    // Sits on the screen's bottom edge: a portrait non-tablet screen 480 high gives y = 480 - 216
    // = 264.
    return makeRect(0, maxY(screen) - height, screen.size.width, height);
}

void Keyboard::post(const char* name, const Rect& begin, const Rect& end, double duration) {
    base::Dictionary info{{KeyboardFrameBeginUserInfoKey, valueWithRect(begin)},
                          {KeyboardFrameEndUserInfoKey, valueWithRect(end)}};
    // A negative duration leaves out the curve as well as the duration.
    if (duration >= 0) {
        info.set(KeyboardAnimationDurationUserInfoKey, duration);
        info.set(KeyboardAnimationCurveUserInfoKey, 7);
    }
    base::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

void Keyboard::show(double duration) {
    if (m_visible) return;
    m_visible = true;
    Rect end = frame();
    // Starts one keyboard height lower, just below its final place; hide runs the same path
    // backwards.
    Rect begin = rectOffset(end, 0, end.size.height);
    Recorder::shared().record("keyboard.show", nullptr, {{"frame", valueWithRect(end)}, {"duration", duration}});
    post(KeyboardWillShowNotification, begin, end, duration);
    // If show takes generation 1 and hide takes 2 before the animation ends, the show's callback
    // finds 2 and posts nothing.
    uint64_t generation = ++m_generation;
    base::RunLoop::main().schedule(duration > 0 ? duration : 0, [this, generation, begin, end, duration] {
        if (generation == m_generation) post(KeyboardDidShowNotification, begin, end, duration);
    });
}

void Keyboard::hide(double duration) {
    if (!m_visible) return;
    m_visible = false;
    Rect begin = frame();
    Rect end = rectOffset(begin, 0, begin.size.height);
    Recorder::shared().record("keyboard.hide", nullptr, {{"frame", valueWithRect(end)}, {"duration", duration}});
    post(KeyboardWillHideNotification, begin, end, duration);
    uint64_t generation = ++m_generation;
    base::RunLoop::main().schedule(duration > 0 ? duration : 0, [this, generation, begin, end, duration] {
        if (generation == m_generation) post(KeyboardDidHideNotification, begin, end, duration);
    });
}

void Keyboard::orderInWithDuration(double duration) {
    Recorder::shared().record("keyboard.orderIn", nullptr, {{"duration", duration}});
    show(duration);
}

void Keyboard::orderOutWithDuration(double duration) {
    Recorder::shared().record("keyboard.orderOut", nullptr, {{"duration", duration}});
    hide(duration);
}

void Keyboard::firstResponderChanged(bool showsKeyboard) {
    if (!m_automatic) return;
    // Holds block only hiding; a responder that wants the keyboard still brings it up.
    if (showsKeyboard) show();
    else if (m_holds == 0) hide();
}

void Keyboard::releaseInputViews() {
    // The order matters: an unmatched release stops before the decrement, so the count can't go
    // negative, and the decrement happens even when the automatic keyboard is off. Just the last
    // release goes on, to do the hide that firstResponderChanged held back.
    if (m_holds == 0 || --m_holds > 0 || !m_automatic) return;
    Window* window = Window::keyWindow();
    Responder* first = window ? window->firstResponder() : nullptr;
    if (!first || !(first->takesTextInput() || first->inputView())) hide();
}

}  // namespace tk
