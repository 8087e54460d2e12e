/*
 * Answers capability questions from a scripted table that starts with phone-like defaults, and
 * logs the keys asked so tests can count them.
 */
#include "Services/DeviceCapabilities.h"

#include "Base/TestRecording.h"

#include <algorithm>

namespace svc {

FakeDeviceCapabilities::FakeDeviceCapabilities() {
    using namespace capability;
    for (std::string_view key :
         {kSensitiveUI, kAnyTelephony, kCellularTelephony, kCellularData, kSMS, kCamera, kVibrator, kVideoCalls})
        m_answers[std::string(key)] = true;
    m_answers[std::string(kAssistant)] = false;
    m_answers[std::string(kAdditionalTextTones)] = false;
}

bool FakeDeviceCapabilities::answer(std::string_view key) {
    // Logged before the lookup, so unknown keys count too.
    if (base::isRecordingForTests()) m_asked.emplace_back(key);
    // find, unlike operator[], adds no entry for an unknown key, which answers false.
    auto it = m_answers.find(key);
    return it != m_answers.end() && it->second;
}

int FakeDeviceCapabilities::timesAsked(std::string_view key) const {
    return static_cast<int>(std::count(m_asked.begin(), m_asked.end(), key));
}

}  // namespace svc
