/*
 * Keeps the call history as a set; adding a known destination or clearing an empty history still
 * posts the notice.
 */
#include "Services/VideoCallService.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"

namespace svc {

void FakeVideoCallService::addToHistory(std::string destination) {
    m_history.insert(std::move(destination));
    postHistoryChanged();
}

void FakeVideoCallService::clearHistory() {
    m_history.clear();
    postHistoryChanged();
}

void FakeVideoCallService::postHistoryChanged() {
    // The queued lambda captures nothing, so it does not need this service to exist when it runs.
    base::MainQueue::async(
        [] { base::NotificationCenter::defaultCenter().post(std::string(kVideoCallHistoryDidChangeNotification)); });
}

}  // namespace svc
