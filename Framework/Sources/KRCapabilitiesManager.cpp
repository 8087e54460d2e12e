/*
 * Answers questions about what the device and its services can do by asking the platform at the
 * time of the call, with two exceptions: the video-call capability is kept for the life of the
 * process, and the mail answer for a short time. Messaging and video-call availability come from
 * the identity service, where the manager first registers itself as a listener. Services that may
 * not be loaded are fetched as pointers, and a null one leads to a negative or empty answer.
 */
#include "KRCapabilitiesManager.h"

#include "Base/Bundle.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"
#include "Base/RunLoop.h"
#include "Services/Composers.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Services/RestrictionsService.h"
#include "Services/TelephonyUtilities.h"
#include "Services/VideoCallService.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

#include <algorithm>

namespace {

// In seconds, compared with the main run loop's clock.
constexpr double kMailAnswerLifetime = 30.0;

struct DefaultManagerTag;
// The manager the host or a test installed; unset, one is made on first use.
using DefaultManager = base::ProcessSetting<base::Ref<KRCapabilitiesManager>, DefaultManagerTag>;

// Whether mail can be sent, and when that was asked (it is asked again later).
struct MailAnswer {
    // A negative answer is remembered just like a positive one.
    bool canSend = false;
    double time = 0;
};
// Kept for the process, not in the manager, so a newly installed manager starts with the last mail
// answer.
struct MailAnswerTag;
using LastMailAnswer = base::ProcessSetting<MailAnswer, MailAnswerTag>;

bool device(std::string_view key) { return svc::Capabilities::get().answer(key); }

}  // namespace

// Undoes the registration made by _startListeningToIdoraServiceAvailabilityIfNecessary. A manager
// that never registered must skip this, because the listener identifier is shared and the removal
// could hit another manager's registration.
KRCapabilitiesManager::~KRCapabilitiesManager() {
    if (!m_listening) return;
    if (svc::IdentityService* identity = svc::Identity::loaded()) {
        identity->removeAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
        identity->removeAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kVideoCallService);
    }
}

// The setting owns the manager and the caller gets a plain reference. Don't keep it: installing
// another manager may release this one.
KRCapabilitiesManager& KRCapabilitiesManager::defaultCapabilitiesManager() {
    return *DefaultManager::getOrMake([] { return make(); });
}

// Null clears the setting, and the next call of defaultCapabilitiesManager then makes a fresh
// manager.
void KRCapabilitiesManager::_setDefaultCapabilitiesManager(base::RefPtr<KRCapabilitiesManager> manager) {
    DefaultManager::set(manager ? std::optional(base::Ref(*manager)) : std::nullopt);
}

bool KRCapabilitiesManager::isSensitiveUIAllowed() const { return device(svc::capability::kSensitiveUI); }
bool KRCapabilitiesManager::hasTelephonyCapability() const { return device(svc::capability::kAnyTelephony); }
bool KRCapabilitiesManager::hasCellularTelephonyCapability() const { return device(svc::capability::kCellularTelephony); }
bool KRCapabilitiesManager::hasCellularDataCapability() const { return device(svc::capability::kCellularData); }
bool KRCapabilitiesManager::hasSMSCapability() const { return device(svc::capability::kSMS); }
bool KRCapabilitiesManager::hasCameraCapability() const { return device(svc::capability::kCamera); }
bool KRCapabilitiesManager::hasVibratorCapability() const {
    return device(svc::capability::kVibrator) &&
           tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomPhone;
}
bool KRCapabilitiesManager::hasAuviCapability() const { return device(svc::capability::kAssistant); }
bool KRCapabilitiesManager::hasAdditionalTextTones() const { return device(svc::capability::kAdditionalTextTones); }

// The stored answer belongs to the function, not to the object, so all managers share it and
// replacing the default manager does not ask the device again.
bool KRCapabilitiesManager::isConferencingEverGonnaBeAvailable() const {
    static base::OnceValue<bool> answer;
    return answer.get([] { return device(svc::capability::kVideoCalls); });
}

bool KRCapabilitiesManager::isMMSConfigured() const { return svc::Messaging::get().canSendPictureMessages(); }

bool KRCapabilitiesManager::isEmailConfigured() const {
    const double now = base::RunLoop::main().now();
    std::optional<MailAnswer> last = LastMailAnswer::get();
    // The limit is inclusive: an answer from time 100 is reused up to and including 130, and asked
    // again after that. Mail set up in between is noticed after that delay.
    if (last && now - last->time <= kMailAnswerLifetime) return last->canSend;
    // For an older host the messaging service is not asked at all, and the resulting false is
    // stored like any other answer.
    const bool answer = base::linkedOnOrAfter(base::kSDKVersionCode4) && svc::Messaging::get().canSendMail();
    LastMailAnswer::set(MailAnswer{answer, now});
    return answer;
}

// Not const, because the first call may register the listener. Registration comes before the
// question, since availability is asked under that same listener identifier.
bool KRCapabilitiesManager::isMsgwaveConfigured() {
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    svc::IdentityService* identity = svc::Identity::loaded();
    return identity && identity->availability(svc::identity::kMessagingService, kKRIdoraListenerIdentifier) ==
                           svc::identity::kAvailable;
}

// The capability is tested first, so a device without video calls never registers a listener
// through this path. Otherwise it works like isMsgwaveConfigured, for the video-call service.
bool KRCapabilitiesManager::isConferencingAvailable() {
    if (!isConferencingEverGonnaBeAvailable()) return false;
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    svc::IdentityService* identity = svc::Identity::loaded();
    return identity && identity->availability(svc::identity::kVideoCallService, kKRIdoraListenerIdentifier) ==
                           svc::identity::kAvailable;
}

// Relies on the video-call service alone; unlike its neighbours it does not test the device's
// video-call capability first.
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

// Gives nothing when the device has no video calls or the telephony library is not loaded, so
// callers can take a missing URL as a reason not to offer the call.
std::optional<std::string> KRCapabilitiesManager::conferenceURLForDestinationID(std::string_view destination) const {
    if (!isConferencingEverGonnaBeAvailable()) return std::nullopt;
    svc::TelephonyUtilities* telephony = svc::TelephonyURLs::loaded();
    if (!telephony) return std::nullopt;
    // A phone number is called with assistance forced on and no record.
    svc::VideoCallOptions options;
    // Destinations that are not phone numbers, such as mail addresses, keep the default options.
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

// The allow list counts just while it is in force; in any other state every application is
// allowed. Once in force, the identifier must match an entry exactly, including case, and an empty
// list allows nothing.
bool KRCapabilitiesManager::_isAppAvailable(std::string_view bundleIdentifier) const {
    const svc::RestrictionsService& restrictions = svc::Restrictions::get();
    if (restrictions.applicationAllowListState() != svc::kAllowListInForce) return true;
    const std::vector<std::string> allowed = restrictions.effectiveApplicationAllowList();
    return std::find(allowed.begin(), allowed.end(), bundleIdentifier) != allowed.end();
}

// May be called before every availability question: once registered it returns at once. If the
// identity service is not loaded yet, the flag stays false, so a later call tries again.
void KRCapabilitiesManager::_startListeningToIdoraServiceAvailabilityIfNecessary() {
    if (m_listening) return;
    svc::IdentityService* identity = svc::Identity::loaded();
    if (!identity) return;
    identity->addAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
    identity->addAvailabilityListener(kKRIdoraListenerIdentifier, svc::identity::kVideoCallService);
    // Set after both services are registered, as the destructor takes the flag to mean that both
    // need removing.
    m_listening = true;
}

// The observer is added even when the identity service could not be loaded. In that case a later
// call that needs the service makes the registration, and this observer need not be added again.
void KRCapabilitiesManager::addIdoraServiceAvailabilityListener(const void* owner, base::NotificationHandler handler) {
    _startListeningToIdoraServiceAvailabilityIfNecessary();
    base::NotificationCenter::defaultCenter().addOwnedObserver(
        owner, std::string(svc::identity::kServiceAvailabilityDidChangeNotification), nullptr, std::move(handler));
}

// Drops the owner's observers but leaves the manager registered with the identity service, because
// its own availability questions still use that registration.
void KRCapabilitiesManager::removeIdoraServiceAvailabilityListener(const void* owner) {
    base::NotificationCenter::defaultCenter().removeObservers(owner,
                                                              svc::identity::kServiceAvailabilityDidChangeNotification);
}
