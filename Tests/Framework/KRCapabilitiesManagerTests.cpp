/*
 * Checks how the capabilities manager turns the answers of fake device, identity, messaging and
 * restrictions services into its own. Each test sets a fake first and then asks the manager, so
 * the order of these calls decides whether a kept answer or a fresh one is seen. The plain device
 * questions follow every change, while the video-call device answer is kept after the first
 * question and the mail answer for a limited time. Most tests ask the shared default manager; the
 * identity test makes its own, so that it can watch what happens when the manager goes away.
 */
#include "KRCapabilitiesManager.h"

#include "Base/Bundle.h"
#include "Services/DeviceCapabilities.h"
#include "Base/DynamicLoader.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Services/RestrictionsService.h"
#include "Services/TelephonyUtilities.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

namespace {

class KRCapabilitiesManagerTests : public testing_support::KRTest {
protected:
    svc::FakeDeviceCapabilities& device() { return svc::Capabilities::standIn(); }
    svc::FakeIdentityService& identity() { return svc::Identity::standIn(); }
    KRCapabilitiesManager& manager() { return KRCapabilitiesManager::defaultCapabilitiesManager(); }
};

// Each row pairs a device key with the member function that must read it, called through a member
// pointer. A question wired to the wrong key fails because its own key is the one being changed.
TEST_F(KRCapabilitiesManagerTests, DeviceAnswersUseTheirKeysAndTheVibratorNeedsAPhone) {
    struct Case {
        std::string_view key;
        bool (KRCapabilitiesManager::*question)() const;
    };
    const Case cases[] = {
        {"sensitive-ui", &KRCapabilitiesManager::isSensitiveUIAllowed},
        {"any-telephony", &KRCapabilitiesManager::hasTelephonyCapability},
        {"CellularTelephonyCapability", &KRCapabilitiesManager::hasCellularTelephonyCapability},
        {"cellular-data", &KRCapabilitiesManager::hasCellularDataCapability},
        {"sms", &KRCapabilitiesManager::hasSMSCapability},
        {"PhotoCapability", &KRCapabilitiesManager::hasCameraCapability},
        {"VibratorCapability", &KRCapabilitiesManager::hasVibratorCapability},
        {"assistant", &KRCapabilitiesManager::hasAuviCapability},
        {"additional-text-tones", &KRCapabilitiesManager::hasAdditionalTextTones},
    };
    for (const Case& c : cases) {
        // True is set before false on purpose: a manager that kept its first answer would still
        // say true on the second pass.
        for (bool value : {true, false}) {
            device().set(c.key, value);
            EXPECT_EQ((manager().*c.question)(), value) << c.key;
        }
    }
    // The device still claims a vibrator, so the tablet idiom alone turns the answer to no. The
    // loop above showed the same key being followed under the idiom the test started with.
    device().set("VibratorCapability", true);
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    EXPECT_FALSE(manager().hasVibratorCapability());
}

TEST_F(KRCapabilitiesManagerTests, VideoCallDeviceAnswerIsAskedOnceAndGatesTheService) {
    // The first question stores a no. Setting the device to true afterwards changes nothing, and
    // the count of one shows that the device was not asked again.
    device().set("lagoona", false);
    EXPECT_FALSE(manager().isConferencingEverGonnaBeAvailable());
    device().set("lagoona", true);
    EXPECT_FALSE(manager().isConferencingEverGonnaBeAvailable());
    EXPECT_EQ(device().timesAsked("lagoona"), 1);

    // The stored no also closes the questions that build on it: no availability, no address and no
    // earlier conference. It stops the manager before it registers for the video-call service with
    // the identity service.
    EXPECT_FALSE(manager().isConferencingAvailable());
    EXPECT_EQ(manager().conferenceURLForPhoneNumber("+15551234567"), std::nullopt);
    EXPECT_FALSE(manager().hasPreviouslyConferencedWithID("+15551234567"));
    // Never asked about video calls.
    EXPECT_EQ(identity().availabilityListeners().count(std::string(kKRIdoraListenerIdentifier),
                                                       std::string(svc::identity::kVideoCallService)),
              0);
}

TEST_F(KRCapabilitiesManagerTests, ConferenceAddressForcesAssistanceForPhoneNumbersOnly) {
    // A phone number gets an address with forceAssist set, while an ID in mail form gets default
    // options. Both are compared with what the telephony helper builds itself, so the address
    // format is not fixed here.
    EXPECT_EQ(manager().conferenceURLForPhoneNumber("+15551234567"),
              svc::TelephonyURLs::get().videoCallURL("+15551234567", {.forceAssist = true}));
    EXPECT_EQ(manager().conferenceURLForDestinationID("ann@example.org"),
              svc::TelephonyURLs::get().videoCallURL("ann@example.org", {}));
}

TEST_F(KRCapabilitiesManagerTests, MailAnswerIsKeptThirtySecondsAndNoBeforeLinkCodeFour) {
    auto& messaging = svc::Messaging::standIn();
    messaging.setMailConfigured(false);
    // This question starts the keeping time. Mail is configured straight afterwards, yet at 10
    // seconds the old no is returned; at 40 seconds it has run out and the new yes is read.
    EXPECT_FALSE(manager().isEmailConfigured());
    messaging.setMailConfigured(true);
    advanceBy(10);
    EXPECT_FALSE(manager().isEmailConfigured());
    advanceBy(30);
    EXPECT_TRUE(manager().isEmailConfigured());

    // Dropping the shared manager and moving on 31 seconds leaves no kept answer to explain the
    // result. Mail is still configured, so the no comes from the linked SDK version of 3.
    KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    advanceBy(31);
    base::setLinkedSDKVersion(3);
    EXPECT_FALSE(manager().isEmailConfigured());
}

TEST_F(KRCapabilitiesManagerTests, IdentityAvailabilityRegistersOnceAndUnregistersWhenGone) {
    const std::string listener(kKRIdoraListenerIdentifier);
    {
        // The inner scope holds this manager's reference, so leaving the scope ends it and the
        // counts after the block can show its registrations gone.
        base::Ref<KRCapabilitiesManager> own = KRCapabilitiesManager::make();
        identity().setAvailability(svc::identity::kMessagingService, 0);
        EXPECT_FALSE(own->isMsgwaveConfigured());
        identity().setAvailability(svc::identity::kMessagingService, 1);
        EXPECT_TRUE(own->isMsgwaveConfigured());
        EXPECT_TRUE(own->isConferencingAvailable());
        EXPECT_TRUE(own->isListeningToIdoraServiceAvailability());
        // Three questions about availability have been asked by now, two on messaging and one on
        // video calls, yet each service has a single registration under the listener name.
        EXPECT_EQ(identity().availabilityListeners().count(listener, std::string(svc::identity::kMessagingService)), 1);
        EXPECT_EQ(identity().availabilityListeners().count(listener, std::string(svc::identity::kVideoCallService)), 1);

        // Notices still waiting from the changes above are delivered before the counting listener
        // is added; otherwise they could be counted as well.
        runUntilIdle();
        int changes = 0;
        int owner = 0;
        // The address of owner serves as the key that later removes this listener, so the same
        // address must be passed to both calls.
        own->addIdoraServiceAvailabilityListener(&owner, [&](const base::Notification&) { ++changes; });
        identity().setAvailability(svc::identity::kVideoCallService, 0);
        runUntilIdle();
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(own->isConferencingAvailable());
        own->removeIdoraServiceAvailabilityListener(&owner);
        // A real change after the removal: the count staying at 1 shows that the listener is gone,
        // not that nothing happened.
        identity().setAvailability(svc::identity::kVideoCallService, 1);
        runUntilIdle();
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(identity().availabilityListeners().count(listener, std::string(svc::identity::kMessagingService)), 0);
    EXPECT_EQ(identity().availabilityListeners().count(listener, std::string(svc::identity::kVideoCallService)), 0);
}

TEST_F(KRCapabilitiesManagerTests, MissingIdentityLibraryAnswersNo) {
    // With the identity library not loadable, the question is answered no and no listening begins,
    // instead of the call failing.
    base::DynamicLoader::shared().setLoadable(base::framework::kIdentity, false);
    EXPECT_FALSE(manager().isMsgwaveConfigured());
    EXPECT_FALSE(manager().isListeningToIdoraServiceAvailability());
}

TEST_F(KRCapabilitiesManagerTests, ApplicationAllowListAppliesOnlyInStateTwo) {
    auto& restrictions = svc::Restrictions::standIn();
    // The list names the phone application alone, so mail, messages and video calls are refused
    // once it applies. In states 0, 1 and 3 mail is available although it is not listed.
    restrictions.setEffectiveApplicationAllowList({"com.orvane.mobilephone"});
    for (int state : {0, 1, 3}) {
        restrictions.setApplicationAllowListState(state);
        EXPECT_TRUE(manager().isMailAppAvailable()) << state;
    }
    restrictions.setApplicationAllowListState(2);
    EXPECT_FALSE(manager().isMailAppAvailable());
    EXPECT_FALSE(manager().isMessagesAppAvailable());
    EXPECT_FALSE(manager().isGlimcallAppAvailable());
    EXPECT_TRUE(manager().isPhoneAppAvailable());
}

}  // namespace
