#include "Services/IdentityService.h"

#include "Base/NotificationCenter.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using IdentityServiceTest = testing_support::KRTest;

constexpr std::string_view kListener = "com.orvane.kinrollui";
constexpr std::string_view kMsg = identity::kMessagingService;

class RecordingDelegate final : public base::Object, public IdentityQueryDelegate {
public:
    void idStatusUpdatedForDestinations_service(const DestinationStatuses& statuses,
                                                const std::string& service) override {
        // Keeps updates in order of arrival, so the tests can check both how many came and for
        // which service.
        updates.push_back({statuses, service});
    }
    std::vector<std::pair<DestinationStatuses, std::string>> updates;
};

TEST_F(IdentityServiceTest, SharedListenerStaysRegisteredUntilEveryHolderLeaves) {
    auto& identity = Identity::get();
    identity.addQueryListener(kListener, kMsg);     // first card
    identity.addQueryListener(kListener, kMsg);     // second card
    // Registrations are counted: two adds and one removal leave 1, which is enough for the request
    // below to be accepted.
    identity.removeQueryListener(kListener, kMsg);  // first card goes away

    EXPECT_EQ(Identity::standIn().queryListeners().count(kListener, kMsg), 1);
    bool answered = false;
    EXPECT_TRUE(identity.requestStatusForDestinations({"tel:+15550100"}, kMsg, kListener,
                                                      [&](const DestinationStatuses&) { answered = true; }));
    runUntilIdle();
    EXPECT_TRUE(answered);

    identity.removeQueryListener(kListener, kMsg);
    // The count stops at 0 and does not go to -1.
    identity.removeQueryListener(kListener, kMsg);  // one removal too many undoes nothing further
    EXPECT_EQ(Identity::standIn().queryListeners().count(kListener, kMsg), 0);
    // With the count at 0 the request is turned down, though the same destination, service and
    // listener were accepted before.
    EXPECT_FALSE(identity.requestStatusForDestinations({"tel:+15550100"}, kMsg, kListener, nullptr));
}

TEST_F(IdentityServiceTest, StatusAnswerArrivesOnTheMainQueueNeverInline) {
    auto& fake = Identity::standIn();
    fake.setStatus("tel:+15550100", identity::kStatusValid);
    fake.setStatus("mailto:a@example.com", identity::kStatusInvalid);
    Identity::get().addQueryListener(kListener, kMsg);

    // An optional tells "no answer yet" apart from an answer that holds no entries.
    std::optional<DestinationStatuses> answer;
    ASSERT_TRUE(Identity::get().requestStatusForDestinations({"tel:+15550100", "mailto:a@example.com", "tel:+15550199"},
                                                             kMsg, kListener,
                                                             [&](const DestinationStatuses& s) { answer = s; }));
    // Still empty although the request was accepted: the callback must not run inside the request
    // call, so callers can finish their own setup first.
    EXPECT_FALSE(answer);
    runUntilIdle();
    ASSERT_TRUE(answer);
    // The valid destination maps to 1, the invalid one to 2, and the one that was never given a
    // status to 0 instead of being left out.
    EXPECT_EQ(*answer, (DestinationStatuses{{"mailto:a@example.com", 2}, {"tel:+15550100", 1}, {"tel:+15550199", 0}}));
    // Three destinations in one request make one query, not three.
    ASSERT_EQ(fake.queries().size(), 1u);
    EXPECT_EQ(fake.queries()[0].destinations.size(), 3u);
}

TEST_F(IdentityServiceTest, RefusedRequestNeverAnswersAndHeldAnswersArriveLate) {
    auto& fake = Identity::standIn();
    Identity::get().addQueryListener(kListener, kMsg);
    fake.setRefusesRequests(true);
    int calls = 0;
    EXPECT_FALSE(Identity::get().requestStatusForDestinations({"tel:1"}, kMsg, kListener,
                                                              [&](const DestinationStatuses&) { ++calls; }));
    fake.setRefusesRequests(false);
    // Held answers differ from refusals: the request returns true, but running the queue leaves
    // calls at 0 until the release.
    fake.setHoldsAnswers(true);
    EXPECT_TRUE(Identity::get().requestStatusForDestinations({"tel:1"}, kMsg, kListener,
                                                             [&](const DestinationStatuses&) { ++calls; }));
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    fake.releaseHeldAnswers();
    runUntilIdle();
    // One call in total, so the refused request did not get a late answer when the held one was
    // let go.
    EXPECT_EQ(calls, 1);
    // A refused request is still recorded, and it comes first because it was made first.
    EXPECT_TRUE(fake.queries()[0].refused);
}

TEST_F(IdentityServiceTest, PushedUpdatesReachLiveDelegatesOnly) {
    auto kept = base::makeRef<RecordingDelegate>();
    auto gone = base::makeRef<RecordingDelegate>();
    // Registering through the raw pointer takes no second reference in the test, so dropping gone
    // can really destroy the delegate.
    auto* goneRaw = gone.ptr();
    Identity::get().addQueryDelegate(kept.ptr());
    // Adding the same delegate twice counts once, which gives 2 with the other delegate and a
    // single update to kept below.
    Identity::get().addQueryDelegate(kept.ptr());
    Identity::get().addQueryDelegate(goneRaw);
    EXPECT_EQ(Identity::standIn().queryDelegateCount(), 2u);

    // The update is queued while both delegates are alive. One is then released, so delivery has
    // to check that a delegate still exists before calling it.
    Identity::standIn().pushStatusUpdate({{"tel:1", 1}}, kMsg);
    { auto drop = std::move(gone); }  // released before the main queue delivers
    EXPECT_TRUE(kept->updates.empty());
    runUntilIdle();
    ASSERT_EQ(kept->updates.size(), 1u);
    EXPECT_EQ(kept->updates[0].second, std::string(kMsg));

    Identity::get().removeQueryDelegate(kept.ptr());
    Identity::standIn().pushStatusUpdate({{"tel:1", 2}}, kMsg);
    runUntilIdle();
    EXPECT_EQ(kept->updates.size(), 1u);
}

TEST_F(IdentityServiceTest, AvailabilityIsForRegisteredListenersAndChangesAreAnnouncedLater) {
    auto& identity = Identity::get();
    // Reads as 0 for a listener that has not registered, whatever the service's own state is.
    EXPECT_EQ(identity.availability(kMsg, kListener), 0);
    identity.addAvailabilityListener(kListener, kMsg);
    EXPECT_EQ(identity.availability(kMsg, kListener), identity::kAvailable);

    int notices = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(identity::kServiceAvailabilityDidChangeNotification), nullptr,
        [&](const base::Notification&) { ++notices; });
    Identity::standIn().setAvailability(kMsg, 0);
    Identity::standIn().setAvailability(kMsg, 0);  // no change, no notice
    EXPECT_EQ(notices, 0);
    // The first change to 0 queued the one notice that is delivered here.
    runUntilIdle();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(identity.availability(kMsg, kListener), 0);
}

TEST_F(IdentityServiceTest, DestinationConversions) {
    const auto& identity = Identity::get();
    struct Case {
        std::string_view phone;
        std::optional<std::string> destination;
    };
    // Punctuation and spaces are dropped and a leading plus is kept. A number without a plus stays
    // as typed, with no country added, and input without digits gives no destination.
    for (const Case& c : {Case{"+1 (555) 010-0100", "tel:+15550100100"}, Case{"0612345678", "tel:0612345678"},
                          Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"abc", std::nullopt}})
        EXPECT_EQ(identity.destinationForPhoneNumber(c.phone, "", true), c.destination) << c.phone;
    EXPECT_EQ(identity.destinationForEmailAddress("a@example.com"), "mailto:a@example.com");
    // An address needs text on both sides of exactly one @ and no space; each entry breaks one of
    // these conditions.
    for (std::string_view bad : {"", "a", "@example.com", "a@", "a@b@c", "a b@example.com"})
        EXPECT_FALSE(identity.destinationForEmailAddress(bad)) << bad;
}

}  // namespace
