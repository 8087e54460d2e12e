#include "KRCapabilitiesManager.h"

#include "Base/Bundle.h"
#include "Base/Once.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "Services/Composers.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Services/RestrictionsService.h"
#include "Services/TelephonyUtilities.h"
#include "Services/VideoCallService.h"
#include "Toolkit/Application.h"

#include <algorithm>

namespace {

constexpr double kMailAnswerLifetime = 30.0;

struct ProcessValues {
    base::RefPtr<KRCapabilitiesManager> defaultManager;
    std::optional<bool> mailAnswer;
    double mailAnswerTime = 0;
};

ProcessValues& processValues() {
    static ProcessValues* values = [] {
        auto* v = new ProcessValues;
        base::registerProcessResetHook([] { processValues() = ProcessValues(); });
        return v;
    }();
    return *values;
}

bool device(std::string_view key) { return svc::Capabilities::get().answer(key); }

}  // namespace

KRCapabilitiesManager::~KRCapabilitiesManager() {
    if (!m_listening) return;
    if (svc::IdentityService* identity = svc::Identity::loaded()) {
        identity->removeAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
        identity->removeAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kVideoCallService);
    }
}

KRCapabilitiesManager& KRCapabilitiesManager::defaultCapabilitiesManager() {
    ProcessValues& values = processValues();
    if (!values.defaultManager) values.defaultManager = make();
    return *values.defaultManager;
}

void KRCapabilitiesManager::_setDefaultCapabilitiesManager(base::RefPtr<KRCapabilitiesManager> manager) {
    processValues().defaultManager = std::move(manager);
}

bool KRCapabilitiesManager::isSensitiveUIAllowed() const { return device(svc::capability::kSensitiveUI); }
bool KRCapabilitiesManager::hasTelephonyCapability() const { return device(svc::capability::kAnyTelephony); }
bool KRCapabilitiesManager::hasCellularTelephonyCapability() const {
    return device(svc::capability::kCellularTelephony);
}
bool KRCapabilitiesManager::hasCellularDataCapability() const { return device(svc::capability::kCellularData); }
bool KRCapabilitiesManager::hasSMSCapability() const { return device(svc::capability::kSMS); }
bool KRCapabilitiesManager::hasCameraCapability() const { return device(svc::capability::kCamera); }
bool KRCapabilitiesManager::hasVibratorCapability() const {
    return device(svc::capability::kVibrator) &&
           tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomPhone;
}
bool KRCapabilitiesManager::hasAuviCapability() const { return device(svc::capability::kAssistant); }
bool KRCapabilitiesManager::hasAdditionalTextTones() const { return device(svc::capability::kAdditionalTextTones); }

bool KRCapabilitiesManager::isConferencingEverGonnaBeAvailable() const {
    static base::OnceValue<bool> answer;
    return answer.get([] { return device(svc::capability::kVideoCalls); });
}

bool KRCapabilitiesManager::isMMSConfigured() const { return svc::Messaging::get().canSendPictureMessages(); }

bool KRCapabilitiesManager::isEmailConfigured() const {
    ProcessValues& values = processValues();
    const double now = base::RunLoop::main().now();
    if (values.mailAnswer && now - values.mailAnswerTime <= kMailAnswerLifetime) return *values.mailAnswer;
    const bool answer = base::linkedOnOrAfter(base::kSDKVersionCode4) && svc::Messaging::get().canSendMail();
    values.mailAnswer = answer;
    values.mailAnswerTime = now;
    return answer;
}

bool KRCapabilitiesManager::isMsgwaveConfigured() {
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    svc::IdentityService* identity = svc::Identity::loaded();
    return identity && identity->availability(svc::identity::kMessagingService, kKRIdoraListenerIdentifier) ==
                           svc::identity::kAvailable;
}

bool KRCapabilitiesManager::isConferencingAvailable() {
    if (!isConferencingEverGonnaBeAvailable()) return false;
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    svc::IdentityService* identity = svc::Identity::loaded();
    return identity && identity->availability(svc::identity::kVideoCallService, kKRIdoraListenerIdentifier) ==
                           svc::identity::kAvailable;
}

bool KRCapabilitiesManager::isGlimcallAudioAvailable() const {
    svc::VideoCallService* videoCall = svc::VideoCall::loaded();
    return videoCall && videoCall->isAudioCallingAvailable();
}

bool KRCapabilitiesManager::hasPreviouslyConferencedWithID(std::string_view destination) const {
    if (!isConferencingEverGonnaBeAvailable()) return false;
    svc::VideoCallService* videoCall = svc::VideoCall::loaded();
    return videoCall && videoCall->hasPreviouslyConferencedWith(destination);
}

std::optional<std::string> KRCapabilitiesManager::conferenceURLForPhoneNumber(std::string_view phoneNumber) const {
    return conferenceURLForDestinationID(phoneNumber);
}

std::optional<std::string> KRCapabilitiesManager::conferenceURLForDestinationID(std::string_view destination) const {
    if (!isConferencingEverGonnaBeAvailable()) return std::nullopt;
    svc::TelephonyUtilities* telephony = svc::TelephonyURLs::loaded();
    if (!telephony) return std::nullopt;
    // A phone number is called with assistance forced on and no record.
    svc::VideoCallOptions options;
    if (telephony->isPhoneNumberDestination(destination)) options.forceAssist = true;
    return telephony->videoCallURL(destination, options);
}

bool KRCapabilitiesManager::isTwitterServiceAvailable() const {
    return svc::SocialComposer::isAvailableForService(svc::kSocialServiceTwitter);
}
bool KRCapabilitiesManager::isWeiboServiceAvailable() const {
    return svc::SocialComposer::isAvailableForService(svc::kSocialServiceSinaWeibo);
}

bool KRCapabilitiesManager::isPhoneAppAvailable() const { return _isAppAvailable("com.orvane.mobilephone"); }
bool KRCapabilitiesManager::isMessagesAppAvailable() const { return _isAppAvailable("com.orvane.MobileSMS"); }
bool KRCapabilitiesManager::isMailAppAvailable() const { return _isAppAvailable("com.orvane.mobilemail"); }
bool KRCapabilitiesManager::isGlimcallAppAvailable() const { return _isAppAvailable("com.orvane.glimcall"); }

bool KRCapabilitiesManager::_isAppAvailable(std::string_view bundleIdentifier) const {
    const svc::RestrictionsService& restrictions = svc::Restrictions::get();
    if (restrictions.applicationAllowListState() != svc::kAllowListInForce) return true;
    const std::vector<std::string> allowed = restrictions.effectiveApplicationAllowList();
    return std::find(allowed.begin(), allowed.end(), bundleIdentifier) != allowed.end();
}

void KRCapabilitiesManager::_startListeningToIdoraServiceAvailabilityIfNecessary() {
    if (m_listening) return;
    svc::IdentityService* identity = svc::Identity::loaded();
    if (!identity) return;
    identity->addAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
    identity->addAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kVideoCallService);
    m_listening = true;
}

void KRCapabilitiesManager::addIdoraServiceAvailabilityListener(const void* owner, base::NotificationHandler handler) {
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    base::NotificationCenter::defaultCenter().addOwnedObserver(
        owner, std::string(svc::identity::kServiceAvailabilityDidChangeNotification), nullptr, std::move(handler));
}

void KRCapabilitiesManager::removeIdoraServiceAvailabilityListener(const void* owner) {
    base::NotificationCenter::defaultCenter().removeObservers(owner,
                                                              svc::identity::kServiceAvailabilityDidChangeNotification);
}
