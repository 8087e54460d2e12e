/*
 * Moves first-responder status between the responders of a window and passes touches and edit
 * commands up the chain. The window stores who is first, so a responder without one can't take the
 * status. A change runs in a fixed order: permission, resignation of the current holder, the
 * window's update, then the hook.
 */
#include "Toolkit/Responder.h"

#include "Toolkit/Keyboard.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

namespace tk {

bool Responder::isFirstResponder() const {
    Window* w = responderWindow();
    return w && w->firstResponder() == this;
}

bool Responder::becomeFirstResponder() {
    Window* w = responderWindow();
    if (!w) return false;
    if (w->firstResponder() == this) return true;
    if (!canBecomeFirstResponder()) return false;
    base::Ref<Responder> keep(*this);
    if (Responder* current = w->firstResponder()) {
        base::Ref<Window> keepWindow(*w);
        // Raised only around the resignation, so it marks a handover rather than a plain resign.
        // It is lowered before the result is checked, so a refusal doesn't leave it set; the
        // current holder then stays first.
        w->m_movingFirstResponder = true;
        bool resigned = current->resignFirstResponder();
        w->m_movingFirstResponder = false;
        if (!resigned) {
            return false;
        }
    }
    w->setFirstResponder(this);
    didBecomeFirstResponder();
    return true;
}

Responder::~Responder() {
    // A pinned responder that goes lets the keyboard go with it.
    if (m_pinsInputViews) Keyboard::shared().releaseInputViews();
}

// The flag pairs holds with releases: repeated calls add no second hold, and the destructor gives
// back one still outstanding.
void Responder::beginPinningInputViews() {
    if (m_pinsInputViews) return;
    m_pinsInputViews = true;
    Keyboard::shared().holdInputViews();
}

void Responder::endPinningInputViews() {
    if (!m_pinsInputViews) return;
    m_pinsInputViews = false;
    Keyboard::shared().releaseInputViews();
}

// Answers true when this responder isn't first, since there is nothing to give up; only
// canResignFirstResponder can make it false.
bool Responder::resignFirstResponder() {
    Window* w = responderWindow();
    if (!w || w->firstResponder() != this) return true;
    if (!canResignFirstResponder()) return false;
    base::Ref<Responder> keep(*this);
    // The window is told before the hook runs, and the reference above keeps this object alive
    // through both.
    w->setFirstResponder(nullptr);
    didResignFirstResponder();
    return true;
}

void Responder::touchesBegan(const std::vector<Touch>& touches) {
    if (Responder* next = nextResponder()) next->touchesBegan(touches);
}

void Responder::touchesEnded(const std::vector<Touch>& touches) {
    if (Responder* next = nextResponder()) next->touchesEnded(touches);
}

// The first override up the chain decides; a chain that ends without one answers false.
bool Responder::canPerformAction_withSender(const std::string& action, base::Object* sender) const {
    if (Responder* next = nextResponder()) return next->canPerformAction_withSender(action, sender);
    return false;
}

void Responder::copy(base::Object* sender) {
    if (Responder* next = nextResponder()) next->copy(sender);
}
void Responder::paste(base::Object* sender) {
    if (Responder* next = nextResponder()) next->paste(sender);
}
void Responder::cut(base::Object* sender) {
    if (Responder* next = nextResponder()) next->cut(sender);
}
void Responder::select(base::Object* sender) {
    if (Responder* next = nextResponder()) next->select(sender);
}
void Responder::selectAll(base::Object* sender) {
    if (Responder* next = nextResponder()) next->selectAll(sender);
}

}  // namespace tk
