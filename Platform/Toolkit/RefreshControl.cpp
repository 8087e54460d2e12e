/*
 * Tracks whether a refresh is running and ignores a begin or end that would change nothing, so
 * recorded begins and ends alternate.
 */
#include "Toolkit/RefreshControl.h"

#include "Toolkit/Recorder.h"

namespace tk {

void RefreshControl::beginRefreshing() {
    if (m_refreshing) return;
    m_refreshing = true;
    Recorder::shared().record("refresh.begin", this);
}

void RefreshControl::endRefreshing() {
    if (!m_refreshing) return;
    m_refreshing = false;
    Recorder::shared().record("refresh.end", this);
}

void RefreshControl::userPulled() {
    if (m_refreshing || !isEnabled()) return;
    // The value-changed action may release the control, so it is held until sending returns.
    base::Ref<RefreshControl> keep(*this);
    beginRefreshing();
    sendActionsForControlEvents(ControlEventValueChanged);
}

std::string RefreshControl::debugState() const { return Control::debugState() + (m_refreshing ? " refreshing" : ""); }

}  // namespace tk
