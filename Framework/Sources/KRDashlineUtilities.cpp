#include "KRDashlineUtilities.h"

#include "Base/Preferences.h"

std::optional<svc::CarScreen> KRDashlineUtilities::dashlineScreen() {
    for (const svc::CarScreen& screen : svc::CarDisplay::get().screens())
        if (screen.idiom == svc::kCarScreenIdiom) return screen;
    return std::nullopt;
}

bool KRDashlineUtilities::activeInterfaceMechanismIsHardware() {
    if (base::Preferences::hostDefaults()->boolForKey("DashlineForceHardwareInterface")) return true;
    const std::optional<svc::CarScreen> screen = dashlineScreen();
    if (!screen) return false;
    const int flags = screen->interactionFlags;
    if (!(flags & (svc::kCarInteractionKnob | svc::kCarInteractionButtons))) return false;
    // A knob or buttons drive it, unless it also takes touch at less than full level.
    return !((flags & svc::kCarInteractionTouch) && screen->touchLevel != svc::kCarTouchLevelFull);
}
