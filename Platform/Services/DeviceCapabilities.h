#pragma once
// The device-capability query (a boolean per key) and the device's facts:
// its model name and device class name.

#include "Services/ServiceRegistry.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

namespace capability {
inline constexpr std::string_view kSensitiveUI = "sensitive-ui";
inline constexpr std::string_view kAnyTelephony = "any-telephony";
inline constexpr std::string_view kCellularTelephony = "CellularTelephonyCapability";
inline constexpr std::string_view kCellularData = "cellular-data";
inline constexpr std::string_view kSMS = "sms";
inline constexpr std::string_view kCamera = "PhotoCapability";
inline constexpr std::string_view kVibrator = "VibratorCapability";
inline constexpr std::string_view kAssistant = "assistant";
inline constexpr std::string_view kAdditionalTextTones = "additional-text-tones";
inline constexpr std::string_view kVideoCalls = "lagoona";
}  // namespace capability

class DeviceCapabilities {
public:
    virtual ~DeviceCapabilities() = default;
    // The answer for a capability key; NO for a key the device does not know.
    virtual bool answer(std::string_view key) = 0;
    virtual std::string modelName() const = 0;
    virtual std::string deviceClassName() const = 0;
};

// A phone with cellular telephony, text messages, a camera, a vibrator and
// video calls; without the voice assistant or additional text tones.
class FakeDeviceCapabilities final : public DeviceCapabilities {
public:
    FakeDeviceCapabilities();
    bool answer(std::string_view key) override;
    std::string modelName() const override { return m_model; }
    std::string deviceClassName() const override { return m_class; }

    void set(std::string_view key, bool value) { m_answers[std::string(key)] = value; }
    void setModelName(std::string name) { m_model = std::move(name); }
    void setDeviceClassName(std::string name) { m_class = std::move(name); }
    // Every key asked while a test records (base::TestRecording), in order.
    const std::vector<std::string>& keysAsked() const { return m_asked; }
    int timesAsked(std::string_view key) const;

private:
    std::map<std::string, bool, std::less<>> m_answers;
    std::vector<std::string> m_asked;
    std::string m_model = "Kinphone";
    std::string m_class = "Kinphone";
};

using Capabilities = ServiceSlot<DeviceCapabilities, FakeDeviceCapabilities>;

}  // namespace svc
