/*
 * Answers questions about the host application, the accessibility settings and a preference,
 * asking afresh on each call. Only the backdrop capability is held here, as an atomic flag that
 * starts out true.
 */
#include "KRAppearanceHost.h"

#include "Base/Bundle.h"
#include "Base/Preferences.h"
#include "Base/ProcessState.h"
#include "Toolkit/Application.h"

#include <atomic>

namespace {
std::atomic<bool> g_backdropBlurs{true};
void resetBackdrop() { g_backdropBlurs = true; }
}  // namespace

namespace KRAppearanceHost {

bool isGlimcall() { return base::Bundle::mainBundle()->bundleIdentifier() == "com.orvane.glimcall"; }

bool isBlurSupported() {
    if (!g_backdropBlurs) return false;
    return !tk::Accessibility::isReduceMotionEnabled() && !tk::Accessibility::isEnhancedBackgroundContrastEnabled();
}

bool isUserFontSizesEnabled() { return base::Preferences::anyApplication()->boolForKey("KRUserFontSizesEnabled"); }

void setBackdropBlursForTesting(bool blurs) {
    // Puts the flag back to true at a process reset, so a value set by a test does not outlast it.
    base::registerProcessResetHook(&resetBackdrop);
    g_backdropBlurs = blurs;
}

}  // namespace KRAppearanceHost
