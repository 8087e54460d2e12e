/*
 * Supplies the card's colours from three sources: the toolkit's named colours, fixed values made
 * once and kept, and a popover background chosen by a preference.
 */
#include "Categories/Color+KRUIDefaultColors.h"

#include "KRStyleProviderSupport.h"

#include "Base/Once.h"
#include "Base/Preferences.h"
#include "Toolkit/Color.h"

namespace KRUIDefaultColors {

KRColorRef cardValueTextColor() { return tk::Color::blackColor(); }
KRColorRef cardCellBackgroundColor() { return tk::Color::whiteColor(); }
KRColorRef cardCellSeparatorColor() { return KR_KEPT(kr_colorWithR_G_B_A(200, 200, 200, 1)); }
KRColorRef cardCellReadonlyBackgroundColor() { return KR_KEPT(kr_colorWithR_G_B_A(241, 241, 244, 1)); }
KRColorRef cardLabelReadonlyTextColor() { return KR_KEPT(KRColorRef(tk::Color::colorWithWhite_alpha(0.6f, 1))); }
// Shares the label's colour, so a change there changes both.
KRColorRef cardValueReadonlyTextColor() { return cardLabelReadonlyTextColor(); }

KRColorRef cardBackgroundInPopoverColor() {
    static base::OnceValue<bool> greenPopover;
    // The first call settles the answer; changing the preference later has no effect until the
    // process restarts.
    const bool green = greenPopover.get(
        [] { return base::Preferences::hostDefaults()->boolForKey("ShouldUseGreenPopoverTestBackground"); });
    return green ? tk::Color::greenColor() : tk::Color::clearColor();
}

KRColorRef kr_colorWithR_G_B_A(float red, float green, float blue, float alpha) {
    // 200 becomes about 0.784. Alpha is not divided, so 1 is opaque.
    return tk::Color::colorWithRed_green_blue_alpha(red / 255, green / 255, blue / 255, alpha);
}

}  // namespace KRUIDefaultColors
