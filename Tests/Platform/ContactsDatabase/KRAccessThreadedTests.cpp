#include "Testing/DatabaseTest.h"

#include <future>
#include <thread>

namespace {

class KRAccessThreadedTest : public testing_support::DatabaseTest {};

TEST_F(KRAccessThreadedTest, RequestAnswersOnAnotherThreadAndSettlesTheStatus) {
    struct Case {
        KRAuthorizationStatus before;
        bool requestGrants;
        bool granted;
        KRAuthorizationStatus after;
    };
    const Case cases[] = {
        {kKRAuthorizationStatusNotDetermined, true, true, kKRAuthorizationStatusAuthorized},
        {kKRAuthorizationStatusNotDetermined, false, false, kKRAuthorizationStatusDenied},
        {kKRAuthorizationStatusDenied, true, false, kKRAuthorizationStatusDenied},
        {kKRAuthorizationStatusRestricted, true, false, kKRAuthorizationStatusRestricted},
        {kKRAuthorizationStatusAuthorized, false, true, kKRAuthorizationStatusAuthorized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        KRTestSetAuthorizationStatus(c.before);
        KRTestSetAccessRequestGrants(c.requestGrants);
        std::promise<std::pair<bool, bool>> answered;  // granted, on the caller's thread
        std::thread::id caller = std::this_thread::get_id();
        bool hadError = false;
        KRKinrollRequestAccessWithCompletion(nullptr, [&](bool granted, base::RefPtr<KRError> error) {
            hadError = static_cast<bool>(error);
            error = nullptr;  // released before the test may count live objects
            answered.set_value({granted, std::this_thread::get_id() == caller});
        });
        auto [granted, onCaller] = answered.get_future().get();
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(hadError, !c.granted);
        EXPECT_FALSE(onCaller) << "the completion comes on another thread";
        EXPECT_EQ(KRKinrollGetAuthorizationStatus(), c.after);
    }
}

}  // namespace
