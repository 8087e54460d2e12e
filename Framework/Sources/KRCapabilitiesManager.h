#pragma once
// What the device and the host may do: calls, messages, video calls, mail, a
// camera photo, a vibration choice, a social post. Answers come from the
// platform's device-capability query, the identity service, the video-call
// service, the messaging support, device management's restrictions and the
// social composer; an answer that needs a platform library that cannot be
// loaded is NO. Main thread only.

#include "Base/NotificationCenter.h"
#include "Base/Ref.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The identity-service listener this framework registers for the messaging and
// video-call services.
inline constexpr std::string_view kKRIdoraListenerIdentifier = "com.orvane.kinrollui";

class KRCapabilitiesManager final : public base::Object {
public:
    static base::Ref<KRCapabilitiesManager> make() { return base::adoptRef(new KRCapabilitiesManager); }
    ~KRCapabilitiesManager() override;

    // The process's manager, made on first call.
    static KRCapabilitiesManager& defaultCapabilitiesManager();
    // Replaces the process's manager (tests).
    static void _setDefaultCapabilitiesManager(base::RefPtr<KRCapabilitiesManager> manager);

    // Device answers, asked on every call.
    bool isSensitiveUIAllowed() const;
    bool hasTelephonyCapability() const;
    bool hasCellularTelephonyCapability() const;
    bool hasCellularDataCapability() const;
    bool hasSMSCapability() const;
    bool hasCameraCapability() const;
    // Reported by the device and on the phone idiom only.
    bool hasVibratorCapability() const;
    bool hasAuviCapability() const;
    bool hasAdditionalTextTones() const;
    // Asked once per process.
    bool isConferencingEverGonnaBeAvailable() const;

    // Services.
    bool isMMSConfigured() const;
    // NO for hosts built before version code 4; an answer younger than 30
    // seconds (run-loop clock) is reused.
    bool isEmailConfigured() const;
    bool isMsgwaveConfigured();
    bool isConferencingAvailable();
    bool isGlimcallAudioAvailable() const;
    bool hasPreviouslyConferencedWithID(std::string_view destination) const;
    std::optional<std::string> conferenceURLForPhoneNumber(std::string_view phoneNumber) const;
    std::optional<std::string> conferenceURLForDestinationID(std::string_view destination) const;
    bool isTwitterServiceAvailable() const;
    bool isWeiboServiceAvailable() const;

    // Applications allowed by device management.
    bool isPhoneAppAvailable() const;
    bool isMessagesAppAvailable() const;
    bool isMailAppAvailable() const;
    bool isGlimcallAppAvailable() const;
    bool _isAppAvailable(std::string_view bundleIdentifier) const;

    // Listening to the identity service's availability.
    bool isListeningToIdoraServiceAvailability() const { return m_listening; }
    void _startListeningToIdoraServiceAvailabilityIfNecessary();
    // `owner` identifies the observer for removal.
    void addIdoraServiceAvailabilityListener(const void* owner, base::NotificationHandler handler);
    void removeIdoraServiceAvailabilityListener(const void* owner);

private:
    KRCapabilitiesManager() = default;
    bool m_listening = false;
};
