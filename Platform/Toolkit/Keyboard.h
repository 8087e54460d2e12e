#pragma once
// The on-screen keyboard. When a responder that takes text, or one with an
// input view (shown in the keyboard's place), becomes first responder the
// keyboard shows (will-show now, did-show after the animation); when none is
// left it hides. Frames are in screen coordinates. The user info
// carries the end frame as an array of four reals (x, y, width, height).

#include "Base/Value.h"
#include "Toolkit/Geometry.h"

#include <optional>

namespace tk {

inline constexpr const char* KeyboardWillShowNotification = "tkKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "tkKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "tkKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "tkKeyboardDidHideNotification";
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "tkKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "tkKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "tkKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "tkKeyboardAnimationCurveUserInfoKey";

base::Value valueWithRect(const Rect& rect);
std::optional<Rect> rectFromValue(const base::Value& value);

class Keyboard {
public:
    static Keyboard& shared();
    static constexpr double kAnimationDuration = 0.25;

    bool isVisible() const { return m_visible; }
    // The frame the keyboard has (or would have) on screen.
    Rect frame() const;
    // Shows or hides with the notifications. `duration` < 0 leaves the duration out of the user info.
    void show(double duration = kAnimationDuration);
    void hide(double duration = kAnimationDuration);

    // The automatic keyboard: whether it follows the first responder by itself.
    bool automaticAppearanceEnabled() const { return m_automatic; }
    void setAutomaticAppearanceEnabled(bool enabled) { m_automatic = enabled; }
    // Forced order-in and directed order-out (recorded).
    void orderInWithDuration(double duration);
    void orderOutWithDuration(double duration);

    // The first responder changed: show or hide as needed. While input views
    // are held (Responder::beginPinningInputViews) the keyboard does not hide.
    void firstResponderChanged(bool showsKeyboard);
    void holdInputViews() { ++m_holds; }
    // The last release hides the automatic keyboard when the key window's
    // first responder shows none.
    void releaseInputViews();
    bool areInputViewsHeld() const { return m_holds > 0; }
    void reset();

private:
    Keyboard() = default;
    void post(const char* name, const Rect& begin, const Rect& end, double duration);
    bool m_visible = false;
    bool m_automatic = true;
    uint64_t m_generation = 0;
    int m_holds = 0;
};

}  // namespace tk
