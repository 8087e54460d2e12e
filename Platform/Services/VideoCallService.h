#pragma once
// The video-call service: whether audio calling is available and whether the
// call history knows a destination. Whether the device supports video calls at
// all is a device capability (capability::kVideoCalls). The history-changed
// notification is posted on base::NotificationCenter::defaultCenter(), on the
// main queue.

#include "Services/ServiceRegistry.h"

#include <set>
#include <string>
#include <string_view>

namespace svc {

inline constexpr std::string_view kVideoCallHistoryDidChangeNotification = "GlimcallCallHistoryDidChangeNotification";

class VideoCallService {
public:
    static constexpr std::string_view kFramework = base::framework::kVideoCall;
    virtual ~VideoCallService() = default;
    virtual bool isAudioCallingAvailable() const = 0;
    virtual bool hasPreviouslyConferencedWith(std::string_view destination) const = 0;
};

class FakeVideoCallService final : public VideoCallService {
public:
    bool isAudioCallingAvailable() const override { return m_audio; }
    bool hasPreviouslyConferencedWith(std::string_view destination) const override {
        return m_history.count(std::string(destination)) != 0;
    }

    void setAudioCallingAvailable(bool available) { m_audio = available; }
    // Adds a destination to the call history and announces the change.
    void addToHistory(std::string destination);
    void clearHistory();
    // Posts the history-changed notification on the main queue.
    void postHistoryChanged();

private:
    bool m_audio = true;
    std::set<std::string> m_history;
};

using VideoCall = ServiceSlot<VideoCallService, FakeVideoCallService>;

}  // namespace svc
