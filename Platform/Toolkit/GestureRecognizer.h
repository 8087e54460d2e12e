/*
 * Declares recognisers that hold a state and a target/action list, with the state supplied by the
 * caller of simulateState. The base constructor is protected and the two final kinds are created
 * through their factories, which hand back a counted reference. The tap count and press duration
 * are settings to store and read; simulateState does not consult them.
 */
#pragma once
// Gesture recognisers: a target/action list and a state. Tests simulate the
// gesture through the driver; only the states the system reads are used.

#include "Toolkit/Selector.h"

namespace tk {

// Only pointers to a view are needed here, so the declaration is enough.
class View;

enum GestureRecognizerState : int {
    GestureRecognizerStatePossible = 0,
    GestureRecognizerStateBegan = 1,
    GestureRecognizerStateChanged = 2,
    GestureRecognizerStateEnded = 3,
    GestureRecognizerStateCancelled = 4,
    GestureRecognizerStateFailed = 5,
};

class GestureRecognizer : public base::Object {
public:
    View* view() const { return m_view; }
    GestureRecognizerState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool cancelsTouchesInView() const { return m_cancelsTouches; }
    void setCancelsTouchesInView(bool v) { m_cancelsTouches = v; }
    // A recogniser has a single event, so adding, removing and sending all use the mask 1. The
    // three must agree, or actions would not be found.
    void addTarget_action(base::Object* target, Selector action) { m_actions.add(target, std::move(action), 1); }
    void removeTarget_action(base::Object* target, const Selector* action) { m_actions.remove(target, action, 1); }
    // Moves to the state and sends the actions (the recogniser is the sender).
    void simulateState(GestureRecognizerState state);

    // Only records the pointer; it does not add the recogniser to the view.
    void setViewInternal(View* view) { m_view = view; }

protected:
    GestureRecognizer() = default;

private:
    // A plain pointer that does not keep the view alive, so it must be cleared or replaced before
    // the view goes away.
    View* m_view = nullptr;
    GestureRecognizerState m_state = GestureRecognizerStatePossible;
    // When false, simulateState returns at once: the state stays as it was and no action is sent.
    bool m_enabled = true;
    bool m_cancelsTouches = true;
    TargetActionList m_actions;
};

class TapGestureRecognizer final : public GestureRecognizer {
public:
    static base::Ref<TapGestureRecognizer> initWithTarget_action(base::Object* target, Selector action);
    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int n) { m_taps = n; }

private:
    TapGestureRecognizer() = default;
    int m_taps = 1;
};

class LongPressGestureRecognizer final : public GestureRecognizer {
public:
    static base::Ref<LongPressGestureRecognizer> initWithTarget_action(base::Object* target, Selector action);
    double minimumPressDuration() const { return m_minimum; }
    void setMinimumPressDuration(double d) { m_minimum = d; }

private:
    LongPressGestureRecognizer() = default;
    double m_minimum = 0.5;
};

}  // namespace tk
