/*
 * Declares the base for views that report events to targets. Registrations and sends pass to one
 * TargetActionList, keyed by a 64-bit event mask, while three independent flags are kept here and
 * merged into bits on request. The constructor is protected, so a control is made through a
 * subclass, which can override the sends and the flag setters.
 */
#pragma once
// Controls: target/action by event mask (targets held weakly), enabled,
// highlighted and selected. A tap (touches ended inside) sends touch-up-inside.

#include "Toolkit/Selector.h"
#include "Toolkit/View.h"

namespace tk {

// One bit per event, so a registration or a send can name several at once: TouchDown |
// ValueChanged is 1 + 4096 = 4097. AllEvents covers the low 32 bits of the mask.
enum ControlEvents : uint64_t {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventValueChanged = 1 << 12,  // 4096
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventApplicationDefined = 1 << 24,  // 16777216, the first of the application's own
    ControlEventAllEvents = 0xFFFFFFFF,
};

// The bits combine: a highlighted and selected control reads 1 | 4 = 5. Normal is the absence of
// bits, so compare the state with it; masking with it gives 0 for every state.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum ControlContentHorizontalAlignment : int {
    ControlContentHorizontalAlignmentCenter = 0,
    ControlContentHorizontalAlignmentLeft = 1,
    ControlContentHorizontalAlignmentRight = 2,
    ControlContentHorizontalAlignmentFill = 3,
};

class Control : public View {
public:
    void addTarget_action_forControlEvents(base::Object* target, Selector action, uint64_t events);
    void removeTarget_action_forControlEvents(base::Object* target, const Selector* action, uint64_t events);
    std::vector<base::RefPtr<base::Object>> allTargets() const { return m_actions.allTargets(); }
    std::vector<std::string> actionsForTarget_forControlEvent(const base::Object* target, uint64_t event) const {
        return m_actions.actionsForTarget(target, event);
    }
    uint64_t allControlEvents() const { return m_actions.allEvents(); }
    // The touch handlers send through this call too, so an override sees touch events as well as
    // those sent from code.
    virtual void sendActionsForControlEvents(uint64_t events);

    bool isEnabled() const { return m_enabled; }
    // The base setters only store their flag and send no event, so changing a control from code
    // does not run its actions.
    virtual void setEnabled(bool e) { m_enabled = e; }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool h) { m_highlighted = h; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool s) { m_selected = s; }
    unsigned state() const;
    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment a) { m_horizontalAlignment = a; }

    View* hitTest(const Point& point) override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    std::string debugState() const override;

protected:
    explicit Control(const Rect& frame) : View(frame) {}

private:
    TargetActionList m_actions;
    bool m_enabled = true, m_highlighted = false, m_selected = false;
    ControlContentHorizontalAlignment m_horizontalAlignment = ControlContentHorizontalAlignmentCenter;
};

}  // namespace tk
