#pragma once
// The car display.

#include "Services/CarDisplay.h"

#include <optional>

class KRDashlineUtilities {
public:
    // The first screen of the car display idiom, or nothing.
    static std::optional<svc::CarScreen> dashlineScreen();
    // The car display is driven by a knob or buttons rather than by touch (or
    // the host defaults force it with "DashlineForceHardwareInterface").
    static bool activeInterfaceMechanismIsHardware();
};
