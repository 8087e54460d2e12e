/*
 * Asks for access to the contacts and checks the answer, the thread it arrives on and the status
 * left behind. A loop sets the starting status and the outcome the request would have, sends the
 * request, then blocks on a future until the completion has delivered its result. Only an
 * undetermined status takes that outcome; a settled one decides by itself and stays as it was.
 */
#include "Testing/DatabaseTest.h"

#include <future>
#include <memory>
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
    // The third row shows that a request set to grant cannot undo an earlier denial, and the last
    // row that one set to refuse cannot withdraw a permission.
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
        // The worker still runs inside set_value when the answer is read here:
        // the promise is shared with the completion, so it outlives that call.
        auto answered = std::make_shared<std::promise<std::pair<bool, bool>>>();  // granted, on the caller's thread
        std::future<std::pair<bool, bool>> answer = answered->get_future();
        // Taken here because inside the completion get_id() names the worker.
        std::thread::id caller = std::this_thread::get_id();
        bool hadError = false;
        KRKinrollRequestAccessWithCompletion(nullptr,
                                             [&hadError, answered, caller](bool granted, base::RefPtr<KRError> error) {
                                                 hadError = static_cast<bool>(error);
                                                 error = nullptr;  // released before the test may count live objects
                                                 answered->set_value({granted, std::this_thread::get_id() == caller});
                                             });
        // get() waits for set_value, which comes after the write to hadError, so the plain bool
        // can be read below without a lock.
        auto [granted, onCaller] = answer.get();
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(hadError, !c.granted);
        EXPECT_FALSE(onCaller) << "the completion comes on another thread";
        EXPECT_EQ(KRKinrollGetAuthorizationStatus(), c.after);
    }
}

}  // namespace
