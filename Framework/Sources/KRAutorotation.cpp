/*
 * Answers whether controllers may rotate, fills in rotation settings for them, and turns a style
 * provider's per-orientation answers into a bit mask. The host's switch is process-wide; the rest
 * keeps no state.
 */
#include "KRAutorotation.h"

#include "KRStyleProviderProtocol.h"

#include "Base/Bundle.h"
#include "Base/ProcessSetting.h"

namespace {

struct AutorotationTag;
using AutorotationSwitch = base::ProcessSetting<bool, AutorotationTag>;

}  // namespace

void KRKinrollSetAutorotationEnabled(bool enabled) { AutorotationSwitch::set(enabled); }

bool KRKinrollShouldAllowAutorotation() {
    // The version test comes first, so turning the switch on does not enable rotation for an older
    // host.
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

void KRKinrollGetListPickerRotationContentSettings(tk::RotationContentSettings* settings) {
    // The defaults must be written first, since they set the duration to 24 and would overwrite
    // the 32. Both steps accept a null pointer and then do nothing.
    KRKinrollGetDefaultRotationContentSettings(settings);
    if (settings) settings->rotationDuration = 32.0f;
}

unsigned KRInterfaceOrientationsOfStyleProvider(KRStyleProviderProtocol& provider) {
    unsigned mask = 0;
    // Orientations are numbered 1 to 4 and each sets the bit of its own number, so bit 0 stays
    // clear. Accepting 1 and 3 gives 2 + 8 = 10; accepting all four gives 30.
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (provider.shouldAutorotateToInterfaceOrientation(orientation)) mask |= 1u << orientation;
    return mask;
}
