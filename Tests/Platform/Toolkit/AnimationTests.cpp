/*
 * Checks when animation blocks, completions and delegate callbacks run, and what the Recorder
 * notes about them. The views change as soon as the call is made; only the completion waits, and
 * it comes when the test's loop is run or its clock advanced. The enabled flag, the open
 * begin/commit blocks and the recorder are shared by all views, so each test must leave the flag
 * as it found it and close the blocks it opens.
 */
#include "Testing/TestEnvironment.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/View.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

class AnimationTest : public testing_support::KRTest {};

TEST_F(AnimationTest, ABlockAnimationAppliesAtOnceAndCompletesAfterItsDuration) {
    auto view = View::create();
    std::vector<bool> finished;
    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0.1, ViewAnimationOptionBeginFromCurrentState, [&] { view->setAlpha(0); },
        // The completion keeps the view; it must let it go once it has run.
        [&finished, keep = base::Ref<View>(view)](bool done) { finished.push_back(done); });
    EXPECT_EQ(view->alpha(), 0) << "the block runs at once";
    EXPECT_TRUE(finished.empty()) << "never inside the call";
    EXPECT_EQ(View::runningAnimationCount(), 1u);

    runUntilIdle();
    // The end is due at 0.1 delay + 0.3 duration = 0.4 seconds. At 0.39 nothing has finished; the
    // next step reaches 0.41 and runs the completion.
    loop().advanceBy(0.39);
    EXPECT_TRUE(finished.empty());
    loop().advanceBy(0.02);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(View::runningAnimationCount(), 0u);
    EXPECT_EQ(view->retainCount(), 1);

    const RecordedEvent* e = Recorder::shared().last("animation");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->info.get("kind").stringOr(), "block");
    EXPECT_EQ(e->info.get("duration").asReal(), 0.3);
    EXPECT_EQ(e->info.get("delay").asReal(), 0.1);
    EXPECT_EQ(e->info.get("beginsFromCurrentState").asBoolean(), true);
}

TEST_F(AnimationTest, CompletionsComeThroughTheRunLoopEvenWithoutAnimation) {
    struct Case {
        const char* what;
        double duration;
        bool enabled;
    } cases[] = {{"zero duration", 0, true}, {"animations off", 0.25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        View::setAnimationsEnabled(c.enabled);
        int completions = 0;
        // There is no block to run here, and in both cases no time to wait. The completion is
        // still left to the run loop, so callers can count on it never running inside the call.
        View::animateWithDuration_animations_completion(c.duration, nullptr, [&](bool) { ++completions; });
        EXPECT_EQ(completions, 0);
        runUntilIdle();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(Recorder::shared().last("animation")->info.get("enabled").asBoolean(), c.enabled);
    }
    // The second case left animations off. They must be on again here, since
    // performWithoutAnimation is expected to end with them on.
    View::setAnimationsEnabled(true);

    int ran = 0;
    View::performWithoutAnimation([&] {
        EXPECT_FALSE(View::areAnimationsEnabled());
        ++ran;
    });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(View::areAnimationsEnabled());
}

// Takes up the optional callbacks by inheriting their Opt_ interfaces, and writes each call as
// text so that order, name and the finished flag can be compared at once.
class StopListener : public base::Object,
                     public ViewAnimationDelegate,
                     public ViewAnimationDelegate::Opt_animationWillStart_context,
                     public ViewAnimationDelegate::Opt_animationDidStop_finished_context {
public:
    void animationWillStart_context(const std::string& id, const void*) override { calls.push_back("will " + id); }
    void animationDidStop_finished_context(const std::string& id, bool finished, const void* context) override {
        calls.push_back("did " + id + (finished ? " finished" : ""));
        contexts.push_back(context);
    }
    std::vector<std::string> calls;
    std::vector<const void*> contexts;
};

TEST_F(AnimationTest, BeginCommitAnimationsTellTheirDelegateWithNameAndContext) {
    auto listener = base::adoptRef(new StopListener);
    int context = 0;
    View::beginAnimations_context("KRPersonTableViewEditingAnimation", &context);
    View::setAnimationDuration(0.25);
    View::setAnimationDelegate(listener.ptr());
    View::setAnimationBeginsFromCurrentState(true);
    // Settings go to the innermost open block: 0.1 belongs to "inner" and the outer block keeps
    // its 0.25. The inner block has no delegate, so the listener hears nothing of it.
    View::beginAnimations_context("inner", nullptr);
    View::setAnimationDuration(0.1);
    View::commitAnimations();
    View::commitAnimations();
    EXPECT_EQ(listener->calls, std::vector<std::string>{"will KRPersonTableViewEditingAnimation"});

    // The start was told during the outer commit; the stop needs the full 0.25 seconds. The
    // context comes back as the same address.
    loop().advanceBy(0.25);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"will KRPersonTableViewEditingAnimation",
                                                         "did KRPersonTableViewEditingAnimation finished"}));
    EXPECT_EQ(listener->contexts, std::vector<const void*>{&context});

    auto recorded = Recorder::shared().events("animation");
    // Events are recorded at commit, not at begin, so the inner block comes first.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].info.get("name").stringOr(), "inner");
    EXPECT_EQ(recorded[1].info.get("name").stringOr(), "KRPersonTableViewEditingAnimation");
    EXPECT_EQ(recorded[1].info.get("duration").asReal(), 0.25);
    EXPECT_EQ(recorded[1].subject, &context);

    // A delegate that went away is not called.
    View::beginAnimations_context("gone", nullptr);
    {
        // The delegate is alive at the commit but freed at the closing brace, before the clock
        // moves. The animation must neither keep it alive nor follow its old address.
        auto shortLived = base::adoptRef(new StopListener);
        View::setAnimationDelegate(shortLived.ptr());
        View::commitAnimations();
    }
    loop().advanceBy(1);

    // Each block opened above has been committed, so there is none left for this call to close.
    EXPECT_ASSERTION(View::commitAnimations(), "commitAnimations without beginAnimations");
}

TEST_F(AnimationTest, TransitionsSwapOrShowAndHideTheViews) {
    auto parent = View::create();
    auto before = View::create(), from = View::create(), after = View::create(), to = View::create();
    // The new view is left without a parent: the transition itself must put it at index 1, between
    // its neighbours.
    for (auto* v : {before.ptr(), from.ptr(), after.ptr()}) parent->addSubview(v);

    bool done = false;
    View::transitionFromView_toView_duration_options_completion(
        from.ptr(), to.ptr(), 0.25, ViewAnimationOptionTransitionCrossDissolve, [&](bool) { done = true; });
    ASSERT_EQ(parent->subviews().size(), 3u);
    EXPECT_EQ(parent->subviews()[1].ptr(), to.ptr()) << "in the place of the old view";
    EXPECT_EQ(from->superview(), nullptr);
    EXPECT_FALSE(done);
    loop().advanceBy(0.25);
    EXPECT_TRUE(done);

    // With this option both views stay in the parent and only their hidden flags change. A zero
    // duration and a null completion are accepted, and the transition is still recorded, which
    // makes two events.
    View::transitionFromView_toView_duration_options_completion(to.ptr(), after.ptr(), 0,
                                                                ViewAnimationOptionShowHideTransitionViews, nullptr);
    EXPECT_TRUE(to->isHidden());
    EXPECT_FALSE(after->isHidden());
    EXPECT_EQ(to->superview(), parent.ptr());
    EXPECT_EQ(Recorder::shared().count("animation"), 2u);
}

}  // namespace
