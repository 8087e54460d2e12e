#pragma once
// The responder chain and the first responder. Each window keeps its own
// first responder (weakly); the key window's is the application's. Every
// change is recorded as "firstResponder".

#include "Base/Ref.h"
#include "Toolkit/Geometry.h"

#include <string>
#include <vector>

namespace tk {

class View;
class Window;

struct Touch {
    Point locationInWindow;
    int tapCount = 1;
};

class Responder : public base::Object {
public:
    ~Responder() override;
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Whether this responder takes typed text (the keyboard shows for it).
    virtual bool takesTextInput() const { return false; }
    // A view shown instead of the keyboard while this responder is first.
    virtual View* inputView() const { return nullptr; }
    virtual View* inputAccessoryView() const { return nullptr; }
    // While pinned, the keyboard (or input view) stays on screen when this
    // responder stops being first responder, as when its view is reloaded;
    // unpinning lets it go unless the first responder still shows one.
    void beginPinningInputViews();
    void endPinningInputViews();
    bool isPinningInputViews() const { return m_pinsInputViews; }

    // Touches travel up the chain unless handled.
    virtual void touchesBegan(const std::vector<Touch>& touches);
    virtual void touchesEnded(const std::vector<Touch>& touches);

    // Edit-menu commands: the menu asks the chain from the first responder.
    virtual bool canPerformAction_withSender(const std::string& action, base::Object* sender) const;
    virtual void copy(base::Object* sender);
    virtual void paste(base::Object* sender);
    virtual void cut(base::Object* sender);
    virtual void select(base::Object* sender);
    virtual void selectAll(base::Object* sender);

protected:
    Responder() = default;
    // The window this responder belongs to, for the first-responder record.
    virtual Window* responderWindow() const { return nullptr; }
    // Hooks around a change of first responder.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    friend class Window;

private:
    bool m_pinsInputViews = false;
};

}  // namespace tk
