#pragma once
// The accessibility switches, which the host or a test sets (all off until
// then, and again after the process reset).

namespace tk {

// Accessibility switches, read on every call.
class Accessibility {
public:
    static bool isReduceMotionEnabled();
    static void setReduceMotionEnabled(bool enabled);
    static bool isEnhancedBackgroundContrastEnabled();
    static void setEnhancedBackgroundContrastEnabled(bool enabled);
    static bool buttonShapesEnabled();
    static void setButtonShapesEnabled(bool enabled);
    // All off.
    static void reset();
};

}  // namespace tk
