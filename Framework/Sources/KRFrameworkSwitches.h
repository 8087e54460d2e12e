#pragma once
// Switches and small utilities every part of the framework consults: which
// card generation to use, which host is running, the two resource bundles,
// preference switches read once per process, rotation settings, the blur test
// of translucent backgrounds, the assistant's label localisation, and rounding
// to the screen's pixel grid.

#include "Base/Bundle.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// ---- Card generation and host

// The legacy card and list are used: the host does not use the current
// interface, or it is the old friend-locating application. Evaluated each call.
bool KRUIShouldUseLegacyUI();
// The "KROldAppsUseModernUI" preference (read once), else whether the host was
// built for version code 16 or later.
bool KRUIOldAppsUseModernUI();
// The old friend-locating application ("com.orvane.loqui1" with numeric
// version 0). Not cached.
bool KRUIAppIsOldLQZ();
// The host is the video-call application ("com.orvane.glimcall"); cached.
bool KRUIIsGlimcall();

// ---- Preference switches (any-application domain, read once; a value that is
// absent or not a boolean counts as NO)
bool KRUIIsUserFontSizesEnabled();
bool KRUIIsZoomPhotosEnabled();

// ---- Bundles
// This framework's bundle: every user-visible text (table "KR") and image.
base::Ref<base::Bundle> KRKinrollUIBundle();
// The contacts database library's bundle: labels, country and property names
// (table "Localized").
base::Ref<base::Bundle> KRKinrollBundle();

// ---- Rotation
void KRKinrollSetAutorotationEnabled(bool enabled);
// NO for hosts built before version code 4; else the switch (YES at start).
bool KRKinrollShouldAllowAutorotation();

// The first three flags YES and the float 24; the rest unchanged.
void KRKinrollGetDefaultRotationContentSettings(tk::RotationContentSettings* settings);

// ---- Blur
// Whether translucent backgrounds blur: the backdrop style 2030 blurs (asked
// once), and neither reduce motion nor enhanced background contrast is on
// (asked each call).
bool KRUIIsBlurSupported();
inline constexpr int kKRBlurBackdropStyle = 2030;
// The blur radius of a backdrop style. The headless toolkit draws no backdrop,
// so by default every style counts as blurring; hosts and tests may say otherwise.
void KRUISetBackdropBlurRadiusSource(std::function<float(int style)> source);

// ---- Assistant label localisation
void KRUISetUseAuviLocalization(bool enabled);
// NO when the switch is off; when on, whether the assistant's localised-string
// look-up is offered (else a warning, each call, and NO).
bool KRUIShouldUseAuviLocalization();
// The assistant's look-up of a key in a table of a bundle; nothing when it has none.
using KRAssistantLocalizer =
    std::function<std::optional<std::string>(const base::Bundle& bundle, std::string_view key, std::string_view table)>;
// Offered by the assistant's interface when it is loaded (tests); none by default.
void KRUISetAssistantLocalizer(std::optional<KRAssistantLocalizer> localizer);
// The assistant's text for a key (only meaningful when KRUIShouldUseAuviLocalization).
std::optional<std::string> KRUIAssistantLocalizedString(const base::Bundle& bundle, std::string_view key,
                                                        std::string_view table);

// ---- Pixel alignment, in 32-bit floats, halves away from zero. A view on no
// screen uses the main screen's scale, read once for the process.
float KRUIRoundToViewScale(float value, const tk::View* view);
tk::Point KRUIPixelAlignedPoint(tk::Point point, const tk::View* view);
tk::Size KRUIPixelAlignedSize(tk::Size size, const tk::View* view);
tk::Rect KRUIPixelAlignedRect(tk::Rect rect, const tk::View* view);
// The rule itself: `scale` 0 means the main screen's scale.
float KRUIRoundToScale(float value, float scale);
