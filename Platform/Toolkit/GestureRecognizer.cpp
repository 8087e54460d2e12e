/*
 * Drives a recogniser by setting its state and then sending its actions, and builds the tap and
 * long-press kinds with an optional first target.
 */
#include "Toolkit/GestureRecognizer.h"

namespace tk {

void GestureRecognizer::simulateState(GestureRecognizerState state) {
    if (!m_enabled) return;
    // An action may drop the last outside reference, and m_state is still written after the send.
    base::Ref<GestureRecognizer> keep(*this);
    m_state = state;
    m_actions.send(1, this);
    // Reset only after the send, so actions still read the final state. Began and Changed stay
    // until the next call.
    if (state == GestureRecognizerStateEnded || state == GestureRecognizerStateCancelled ||
        state == GestureRecognizerStateFailed)
        m_state = GestureRecognizerStatePossible;
}

base::Ref<TapGestureRecognizer> TapGestureRecognizer::initWithTarget_action(base::Object* target, Selector action) {
    auto g = base::adoptRef(new TapGestureRecognizer);
    if (target) g->addTarget_action(target, std::move(action));
    return g;
}

base::Ref<LongPressGestureRecognizer> LongPressGestureRecognizer::initWithTarget_action(base::Object* target,
                                                                                        Selector action) {
    auto g = base::adoptRef(new LongPressGestureRecognizer);
    if (target) g->addTarget_action(target, std::move(action));
    return g;
}

}  // namespace tk
