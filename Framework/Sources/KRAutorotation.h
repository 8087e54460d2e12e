#pragma once
// Whether the framework's controllers rotate, and their rotation settings.

#include "Toolkit/ViewController.h"

class KRStyleProviderProtocol;

void KRKinrollSetAutorotationEnabled(bool enabled);
// NO for hosts built before version code 4; else the switch (YES at start).
bool KRKinrollShouldAllowAutorotation();

// The first three flags YES and the float 24; the rest unchanged.
void KRKinrollGetDefaultRotationContentSettings(tk::RotationContentSettings* settings);
// The defaults with the float 32, which the label and add-field pickers take.
void KRKinrollGetListPickerRotationContentSettings(tk::RotationContentSettings* settings);

// The orientations the style provider accepts, as an orientation mask.
unsigned KRInterfaceOrientationsOfStyleProvider(KRStyleProviderProtocol& provider);
