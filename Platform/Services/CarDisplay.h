#pragma once
// The external car display: the current external device and its limited-UI
// flag, the screens with their idiom and interaction flags, and whether the
// current country supports car integration. The limited-UI change
// notification is posted on the default notification centre from whatever
// thread the device reports on: observers must hop to the main queue.

#include "Services/ServiceRegistry.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr std::string_view kCarLimitedUIDidChangeNotification = "DashlineLimitedUIDidChangeNotification";

inline constexpr int kCarScreenIdiom = 3;
enum CarInteraction : int {
    kCarInteractionTouch = 1 << 0,
    kCarInteractionKnob = 1 << 1,
    kCarInteractionButtons = 1 << 2
};
inline constexpr int kCarTouchLevelFull = 2;

struct CarScreen {
    int idiom = kCarScreenIdiom;
    int interactionFlags = kCarInteractionTouch;
    int touchLevel = kCarTouchLevelFull;
    friend bool operator==(const CarScreen&, const CarScreen&) = default;
};

class CarDisplayService {
public:
    virtual ~CarDisplayService() = default;
    virtual bool hasExternalDevice() const = 0;
    // Any thread.
    virtual bool limitsUserInterface() const = 0;
    virtual std::vector<CarScreen> screens() const = 0;
    virtual bool currentCountrySupportsCarIntegration() const = 0;
};

class FakeCarDisplayService final : public CarDisplayService {
public:
    bool hasExternalDevice() const override;
    bool limitsUserInterface() const override;
    std::vector<CarScreen> screens() const override;
    bool currentCountrySupportsCarIntegration() const override;

    void connectDevice(bool limitsUserInterface, std::vector<CarScreen> screens = {CarScreen{}});
    void disconnectDevice();
    void setCountrySupportsCarIntegration(bool supports);
    // Changes the flag and posts the notification on the calling thread.
    void setLimitsUserInterface(bool limits);
    // The same, from a thread of the device's own, joined before returning.
    void setLimitsUserInterfaceFromDeviceThread(bool limits);

private:
    mutable std::mutex m_lock;
    bool m_connected = false;
    bool m_limited = false;
    bool m_countrySupports = true;
    std::vector<CarScreen> m_screens;
};

using CarDisplay = ServiceSlot<CarDisplayService, FakeCarDisplayService>;

}  // namespace svc
