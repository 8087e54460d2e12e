/*
 * Turns touches into highlight changes and action sends, and folds the control's three flags into
 * one state mask. A touch down sets the highlight before its event goes out, and the end of the
 * touch clears it before touch-up-inside, so actions read the new state. A disabled control drops
 * out of hit testing and ignores touches.
 */
#include "Toolkit/Control.h"

#include "Toolkit/Recorder.h"

namespace tk {

void Control::addTarget_action_forControlEvents(base::Object* target, Selector action, uint64_t events) {
    m_actions.add(target, std::move(action), events);
}

void Control::removeTarget_action_forControlEvents(base::Object* target, const Selector* action, uint64_t events) {
    m_actions.remove(target, action, events);
}

void Control::sendActionsForControlEvents(uint64_t events) {
    // An action may release the last outside reference to this control, so one is held until the
    // send returns.
    base::Ref<Control> keep(*this);
    m_actions.send(events, this);
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (m_highlighted) s |= ControlStateHighlighted;
    if (!m_enabled) s |= ControlStateDisabled;
    if (m_selected) s |= ControlStateSelected;
    return s;
}

View* Control::hitTest(const Point& point) {
    if (!m_enabled) return nullptr;
    return View::hitTest(point);
}

void Control::touchesBegan(const std::vector<Touch>&) {
    if (!m_enabled) return;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesEnded(const std::vector<Touch>&) {
    if (!m_enabled) return;
    // Taken before setHighlighted, which a subclass can override, so the control outlives both
    // calls.
    base::Ref<Control> keep(*this);
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchUpInside);
}

std::string Control::debugState() const {
    std::string out = View::debugState();
    if (!m_enabled) out += " disabled";
    if (m_selected) out += " selected";
    if (m_highlighted) out += " highlighted";
    return out;
}

}  // namespace tk
