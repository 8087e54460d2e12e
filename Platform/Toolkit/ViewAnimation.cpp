/*
 * Runs view animations without interpolating anything: changes made in an animation block or
 * transition take effect at once, and only the ending is delayed. Block, begin/commit and
 * transition calls all end in `start`, which records the animation, counts it as running and
 * schedules its completion on the main run loop. Begin/commit settings gather on a stack of open
 * sections, so they must be set between the two calls. That stack, the enabled flag and the
 * running count live in one process-wide state that a process reset restores.
 */
#include "Toolkit/ViewAnimation.h"

#include "Base/Assert.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/View.h"

#include <vector>

namespace tk {

namespace {

// An open beginAnimations_context section.
struct PendingSection {
    std::string animationID;
    // Carried as is to the recorder and the delegate's callbacks.
    const void* context = nullptr;
    double duration = 0.2;
    double delay = 0;
    bool fromCurrentState = false;
    int curve = 0;
    // Weak, so a section or a scheduled finish does not keep the delegate alive; it is locked
    // again before each callback.
    base::WeakDelegate<ViewAnimationDelegate> delegate;
};

// `generation` goes up at each process reset. A scheduled finish keeps the value it started with,
// which tells it whether its animation belongs to the current run.
struct AnimationState {
    bool enabled = true;
    std::vector<PendingSection> sections;
    size_t running = 0;
    uint64_t generation = 0;
};

// The first call creates the state and registers the reset hook once. A reset changes the object
// in place, so references held by callers stay valid.
AnimationState& state() {
    static AnimationState* s = [] {
        base::registerProcessResetHook([] {
            AnimationState& st = state();
            st.enabled = true;
            st.sections.clear();
            st.running = 0;
            ++st.generation;
        });
        return new AnimationState;
    }();
    return *s;
}

// Records the animation and finishes it on the run loop after its time.
void start(const char* kind, const std::string& name, double duration, double delay, uint64_t options,
           const void* context, std::function<void()> finish) {
    AnimationState& st = state();
    bool enabled = st.enabled;
    Recorder::shared().record("animation", context,
                              {{"kind", kind},
                               {"name", name},
                               {"duration", duration},
                               {"delay", delay},
                               {"options", int64_t(options)},
                               {"beginsFromCurrentState", (options & ViewAnimationOptionBeginFromCurrentState) != 0},
                               {"enabled", enabled}});
    // Negative times count as zero: delay -1 with duration 0.2 gives 0.2, and delay 0.5 gives 0.7.
    // With animations disabled the time is 0, but the finish is still scheduled and counted.
    double time = enabled ? std::max(0.0, delay) + std::max(0.0, duration) : 0;
    ++st.running;
    uint64_t generation = st.generation;
    base::RunLoop::main().schedule(time, [generation, finish = std::move(finish)] {
        AnimationState& now = state();
        // After a reset the count is already 0 and the old completion must not run, so a stale
        // finish does neither step.
        if (now.generation != generation) return;
        // Counted down before `finish`, so a completion that asks for the running count no longer
        // sees its own animation.
        if (now.running) --now.running;
        if (finish) finish();
    });
}

}  // namespace

void View::animateWithDuration_animations(double duration, AnimationBlock animations) {
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, std::move(animations), nullptr);
}

void View::animateWithDuration_animations_completion(double duration, AnimationBlock animations,
                                                     AnimationCompletion completion) {
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, std::move(animations), std::move(completion));
}

void View::animateWithDuration_delay_options_animations_completion(double duration, double delay, uint64_t options,
                                                                   AnimationBlock animations,
                                                                   AnimationCompletion completion) {
    // Runs before `start`, so animations begun inside the block are recorded ahead of this one,
    // and a change it makes to the enabled flag applies here too.
    if (animations) animations();
    start("block", {}, duration, delay, options, nullptr, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

void View::beginAnimations_context(std::string animationID, const void* context) {
    PendingSection section;
    section.animationID = std::move(animationID);
    section.context = context;
    // A nested section starts from the defaults and inherits nothing: inside an outer section with
    // duration 1, a new one has 0.2 until set.
    state().sections.push_back(std::move(section));
}

namespace {
// The innermost open section; settings outside one are ignored, as the platform does.
PendingSection* openSection() {
    AnimationState& st = state();
    return st.sections.empty() ? nullptr : &st.sections.back();
}
}  // namespace

void View::setAnimationDuration(double duration) {
    if (auto* s = openSection()) s->duration = duration;
}
void View::setAnimationDelay(double delay) {
    if (auto* s = openSection()) s->delay = delay;
}
void View::setAnimationBeginsFromCurrentState(bool v) {
    if (auto* s = openSection()) s->fromCurrentState = v;
}
void View::setAnimationCurve(int curve) {
    if (auto* s = openSection()) s->curve = curve;
}
void View::setAnimationDelegate(ViewAnimationDelegate* delegate) {
    if (auto* s = openSection()) s->delegate = delegate;
}

void View::commitAnimations() {
    AnimationState& st = state();
    KR_ASSERT(!st.sections.empty(), "commitAnimations without beginAnimations");
    // Taken off the stack before the delegate is called, so a callback that opens or commits
    // sections of its own cannot disturb this one.
    PendingSection section = std::move(st.sections.back());
    st.sections.pop_back();
    if (auto d = section.delegate.lock())
        if (auto* will = d.optional<ViewAnimationDelegate::Opt_animationWillStart_context>())
            will->animationWillStart_context(section.animationID, section.context);
    uint64_t options = section.fromCurrentState ? uint64_t(ViewAnimationOptionBeginFromCurrentState) : 0;
    // The curve sits in the option bits from 16 up: curve 2 adds 0x20000.
    options |= uint64_t(section.curve) << 16;
    start("commit", section.animationID, section.duration, section.delay, options, section.context,
          [delegate = section.delegate, id = section.animationID, context = section.context] {
              if (auto d = delegate.lock())
                  if (auto* did = d.optional<ViewAnimationDelegate::Opt_animationDidStop_finished_context>())
                      did->animationDidStop_finished_context(id, true, context);
          });
}

bool View::areAnimationsEnabled() { return state().enabled; }
void View::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }

void View::performWithoutAnimation(AnimationBlock actions) {
    AnimationState& st = state();
    bool was = st.enabled;
    st.enabled = false;
    if (actions) actions();
    // Restores the earlier value rather than true, so nested calls stay disabled until the
    // outermost returns. A change to the flag made inside `actions` is lost.
    state().enabled = was;
}

void View::transitionFromView_toView_duration_options_completion(View* fromView, View* toView, double duration,
                                                                 uint64_t options, AnimationCompletion completion) {
    KR_ASSERT(fromView && toView, "A view transition needs both views");
    // Held until return, since removing `fromView` from its parent may drop the last other
    // reference to it.
    base::Ref<View> keepFrom(*fromView), keepTo(*toView);
    if (options & ViewAnimationOptionShowHideTransitionViews) {
        fromView->setHidden(true);
        toView->setHidden(false);
    } else if (View* parent = fromView->superview()) {
        // The insert comes first because it needs `fromView` as the sibling that marks the
        // position. If `fromView` has no superview, neither view moves, yet the transition is
        // still recorded and completed.
        parent->insertSubview_aboveSubview(toView, fromView);
        fromView->removeFromSuperview();
    }
    start("transition", {}, duration, 0, options, nullptr, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

void View::transitionWithView_duration_options_animations_completion(View* view, double duration, uint64_t options,
                                                                     AnimationBlock animations,
                                                                     AnimationCompletion completion) {
    KR_ASSERT(view, "A view transition needs a view");
    if (animations) animations();
    // The view is passed only as the record's context; the completion does not retain it.
    start("transition", {}, duration, 0, options, view, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

size_t View::runningAnimationCount() { return state().running; }

}  // namespace tk
