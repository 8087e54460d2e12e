#pragma once
// View animations. Nothing moves on a screen: the animation block runs at
// once, so views hold their final values right away, and the animation is
// recorded ("animation": name, duration, delay, options, kind). It finishes
// when the virtual clock passes its delay and duration; its completion (or
// the did-stop message of begin/commit animations) always comes through the
// run loop, never inside the call that started it, even when animations are
// off or the duration is zero.

#include "Base/Protocol.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tk {

enum ViewAnimationOptions : uint64_t {
    ViewAnimationOptionLayoutSubviews = 1 << 0,
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionShowHideTransitionViews = 1 << 8,
    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
    ViewAnimationOptionTransitionNone = 0 << 20,
    ViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
    ViewAnimationOptionTransitionFlipFromRight = 2 << 20,
    ViewAnimationOptionTransitionCurlUp = 3 << 20,
    ViewAnimationOptionTransitionCurlDown = 4 << 20,
    ViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

using AnimationBlock = std::function<void()>;
using AnimationCompletion = std::function<void(bool finished)>;

// The delegate of begin/commit animations (held weakly).
class ViewAnimationDelegate : public base::Protocol {
public:
    struct Opt_animationWillStart_context {
        virtual ~Opt_animationWillStart_context() = default;
        virtual void animationWillStart_context(const std::string& animationID, const void* context) = 0;
    };
    struct Opt_animationDidStop_finished_context {
        virtual ~Opt_animationDidStop_finished_context() = default;
        virtual void animationDidStop_finished_context(const std::string& animationID, bool finished,
                                                       const void* context) = 0;
    };
};

}  // namespace tk
