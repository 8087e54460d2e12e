#include "KRAutorotation.h"

#include "Base/Bundle.h"
#include "Base/ProcessSetting.h"

namespace {

struct AutorotationTag;
using AutorotationSwitch = base::ProcessSetting<bool, AutorotationTag>;

}  // namespace

void KRKinrollSetAutorotationEnabled(bool enabled) { AutorotationSwitch::set(enabled); }

bool KRKinrollShouldAllowAutorotation() {
    if (!base::linkedOnOrAfter(base::kSDKVersionCode4)) return false;
    return AutorotationSwitch::get().value_or(true);
}

void KRKinrollGetDefaultRotationContentSettings(tk::RotationContentSettings* settings) {
    if (!settings) return;
    settings->shouldRasterize = true;
    settings->shouldSkipRotationSnapshot = true;
    settings->shouldUseLayoutGuides = true;
    settings->rotationDuration = 24.0f;
}
