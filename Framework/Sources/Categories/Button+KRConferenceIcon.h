#pragma once
// The video-call icon of the legacy card's buttons.

#include "Toolkit/Button.h"

namespace KRConferenceIcon {
// The framework's camera image for the normal state and its pressed form for
// the highlighted state.
void kr_addConferenceIcon(tk::Button& button);
}  // namespace KRConferenceIcon
