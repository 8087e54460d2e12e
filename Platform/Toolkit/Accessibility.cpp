/*
 * Keeps three switches as one process-wide value: the getters read the stored set or, if none is
 * stored, a default one with all off, and reset clears the stored value.
 */
#include "Toolkit/Accessibility.h"

#include "Base/ProcessSetting.h"

namespace tk {

namespace {
struct Switches {
    bool reduceMotion = false;
    bool enhancedContrast = false;
    bool buttonShapes = false;
};
struct SwitchesTag;
using InjectedSwitches = base::ProcessSetting<Switches, SwitchesTag>;

Switches switches() { return InjectedSwitches::get().value_or(Switches{}); }
// Rewrites the whole set with one member changed, so the other switches keep their values: with
// reduceMotion on, enabling buttonShapes stores both as true.
void change(bool Switches::*member, bool enabled) {
    Switches s = switches();
    s.*member = enabled;
    InjectedSwitches::set(s);
}
}  // namespace

bool Accessibility::isReduceMotionEnabled() { return switches().reduceMotion; }
void Accessibility::setReduceMotionEnabled(bool enabled) { change(&Switches::reduceMotion, enabled); }
bool Accessibility::isEnhancedBackgroundContrastEnabled() { return switches().enhancedContrast; }
void Accessibility::setEnhancedBackgroundContrastEnabled(bool enabled) { change(&Switches::enhancedContrast, enabled); }
bool Accessibility::buttonShapesEnabled() { return switches().buttonShapes; }
void Accessibility::setButtonShapesEnabled(bool enabled) { change(&Switches::buttonShapes, enabled); }
void Accessibility::reset() { InjectedSwitches::set(std::nullopt); }

}  // namespace tk
