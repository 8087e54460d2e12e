/*
 * Holds a scripted car connection behind one mutex, so a reader on any thread sees a complete
 * state. While disconnected, the limited flag reads false and the screen list empty, whatever was
 * stored. The change notification comes from setting the flag; connecting and disconnecting post
 * nothing.
 */
#include "Services/CarDisplay.h"

#include "Base/NotificationCenter.h"

#include <thread>

namespace svc {

bool FakeCarDisplayService::hasExternalDevice() const {
    std::lock_guard g(m_lock);
    return m_connected;
}

bool FakeCarDisplayService::limitsUserInterface() const {
    std::lock_guard g(m_lock);
    return m_connected && m_limited;
}

std::vector<CarScreen> FakeCarDisplayService::screens() const {
    std::lock_guard g(m_lock);
    return m_connected ? m_screens : std::vector<CarScreen>{};
}

bool FakeCarDisplayService::currentCountrySupportsCarIntegration() const {
    std::lock_guard g(m_lock);
    return m_countrySupports;
}

void FakeCarDisplayService::connectDevice(bool limitsUserInterface, std::vector<CarScreen> screens) {
    std::lock_guard g(m_lock);
    m_connected = true;
    m_limited = limitsUserInterface;
    m_screens = std::move(screens);
}

void FakeCarDisplayService::disconnectDevice() {
    std::lock_guard g(m_lock);
    m_connected = false;
    m_screens.clear();
}

void FakeCarDisplayService::setCountrySupportsCarIntegration(bool supports) {
    std::lock_guard g(m_lock);
    m_countrySupports = supports;
}

void FakeCarDisplayService::setLimitsUserInterface(bool limits) {
    {
        std::lock_guard g(m_lock);
        m_limited = limits;
    }
    // Posted after m_lock is released: the mutex is not recursive, so an observer reading the flag
    // inside post would deadlock.
    base::NotificationCenter::defaultCenter().post(std::string(kCarLimitedUIDidChangeNotification));
}

void FakeCarDisplayService::setLimitsUserInterfaceFromDeviceThread(bool limits) {
    std::thread device([this, limits] { setLimitsUserInterface(limits); });
    // Joining keeps the captured this valid; an observer that waits for the calling thread would
    // hang both.
    device.join();
}

}  // namespace svc
