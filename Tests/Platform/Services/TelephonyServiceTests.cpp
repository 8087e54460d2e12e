/*
 * Checks call status observers and the video call history. Observers are registered under an owner
 * address and a notification name, and a change reaches them when the main loop runs, not when it
 * is posted. Removal therefore also affects changes already waiting.
 */
#include "Services/TelephonyService.h"
#include "Services/VideoCallService.h"

#include "Base/NotificationCenter.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using TelephonyServiceTest = testing_support::KRTest;

TEST_F(TelephonyServiceTest, CallStatusChangeReachesEachRegistrationOnTheMainLoop) {
    auto& fake = Telephony::standIn();
    // The variables' addresses serve as owner keys; their values are not used.
    int owner = 0, other = 0;
    std::vector<int> seen;
    auto& telephony = *Telephony::loaded();
    telephony.addObserver(&owner, kTelephonyCallStatusChangeNotification,
                          [&] { seen.push_back(telephony.currentCallCount()); });
    telephony.addObserver(&owner, kTelephonyCallStatusChangeNotification, [&] { seen.push_back(-1); });  // again
    telephony.addObserver(&other, "SomethingElse", [&] { seen.push_back(99); });
    // Both of these belong to owner. The "SomethingElse" observer is not counted, as the figure in
    // force drops to 0 below while it is still registered.
    EXPECT_EQ(fake.registrationsMade(), 2);

    fake.postCallStatusChange(1);
    EXPECT_TRUE(seen.empty());
    runUntilIdle();
    // Both callbacks of the same owner run, in the order they were added: 1 is the posted call
    // count, -1 the second callback. 99 is absent because its name does not match.
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));

    // One removal drops both of the owner's callbacks for that name.
    telephony.removeObserver(&owner, kTelephonyCallStatusChangeNotification);
    EXPECT_EQ(fake.registrationsInForce(), 0);
    EXPECT_EQ(fake.registrationsMade(), 2);
    fake.postCallStatusChange(0);
    runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TelephonyServiceTest, ObserverRemovedBeforeDeliveryIsNotCalled) {
    int owner = 0, calls = 0;
    Telephony::get().addObserver(&owner, kTelephonyCallStatusChangeNotification, [&] { ++calls; });
    Telephony::standIn().postCallStatusChange(1);
    Telephony::get().removeObserver(&owner, kTelephonyCallStatusChangeNotification);
    runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(TelephonyServiceTest, VideoCallHistoryAndItsNotice) {
    int notices = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(kVideoCallHistoryDidChangeNotification), nullptr, [&](const base::Notification&) { ++notices; });
    auto& fake = VideoCall::standIn();
    EXPECT_FALSE(VideoCall::get().hasPreviouslyConferencedWith("tel:+15550100"));
    fake.addToHistory("tel:+15550100");
    EXPECT_TRUE(VideoCall::get().hasPreviouslyConferencedWith("tel:+15550100"));
    // The history answers at once, but its notice waits for the main loop.
    EXPECT_EQ(notices, 0);
    runUntilIdle();
    EXPECT_EQ(notices, 1);

    // The get() calls above did not load the framework, so this setting still takes effect.
    base::DynamicLoader::shared().setLoadable(base::framework::kVideoCall, false);
    EXPECT_EQ(VideoCall::loaded(), nullptr);
}

}  // namespace
