/*
 * Answers process-wide questions about which look and features apply, and rounds geometry to whole
 * pixels. The answers combine preferences, the host application's identity, the SDK it was linked
 * against and settings made by callers. Several are worked out once and kept, so a change to their
 * source after the first question has no effect, while the values held as process settings are
 * read on each call. The pixel functions build on one another, from rectangle down to single
 * number.
 */
#include "KRFrameworkSwitches.h"

#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/Preferences.h"
#include "Base/ProcessSetting.h"
#include "Toolkit/Application.h"
#include "Toolkit/View.h"
#include "Toolkit/Window.h"

#include <atomic>
#include <cmath>

namespace {

constexpr std::string_view kOldFriendLocatorIdentifier = "com.orvane.loqui1";
constexpr std::string_view kVideoCallIdentifier = "com.orvane.glimcall";

// A value that is missing or not a boolean counts as off.
bool preferenceSwitch(std::string_view key) {
    const base::Value value = base::Preferences::anyApplication()->valueForKey(key);
    return value.isBoolean() && value.boolOr(false);
}

struct AutorotationTag;
using AutorotationSwitch = base::ProcessSetting<bool, AutorotationTag>;
struct AuviTag;
using AuviSwitch = base::ProcessSetting<bool, AuviTag>;
struct AssistantLocalizerTag;
using AssistantLocalizerSetting = base::ProcessSetting<KRAssistantLocalizer, AssistantLocalizerTag>;
struct BlurSourceTag;
using BlurSource = base::ProcessSetting<std::function<float(int)>, BlurSourceTag>;

}  // namespace

// The second test wins over the preference: that one application gets the legacy look even when
// old applications are switched to the modern one.
bool KRUIShouldUseLegacyUI() { return !KRUIOldAppsUseModernUI() || KRUIAppIsOldLQZ(); }

bool KRUIOldAppsUseModernUI() {
    static base::OnceValue<bool> preference;
    // Only the preference is remembered. When it is off, the SDK the application was linked
    // against decides.
    if (preference.get([] { return preferenceSwitch("KROldAppsUseModernUI"); })) return true;
    return base::linkedOnOrAfter(base::kSDKVersionCodeOS7);
}

bool KRUIAppIsOldLQZ() {
    base::Ref<base::Bundle> host = base::Bundle::mainBundle();
    return host->bundleIdentifier() == kOldFriendLocatorIdentifier && host->numericBundleVersion() == 0;
}

bool KRUIIsGlimcall() {
    static base::OnceValue<bool> isVideoCall;
    return isVideoCall.get([] { return base::Bundle::mainBundle()->bundleIdentifier() == kVideoCallIdentifier; });
}

bool KRUIIsUserFontSizesEnabled() {
    static base::OnceValue<bool> value;
    return value.get([] { return preferenceSwitch("KRUserFontSizesEnabled"); });
}

bool KRUIIsZoomPhotosEnabled() {
    static base::OnceValue<bool> value;
    return value.get([] { return preferenceSwitch("KRZoomPhotosEnabled"); });
}

base::Ref<base::Bundle> KRKinrollUIBundle() { return base::Bundle::frameworkBundle(); }

base::Ref<base::Bundle> KRKinrollBundle() { return base::Bundle::databaseBundle(); }

void KRKinrollSetAutorotationEnabled(bool enabled) { AutorotationSwitch::set(enabled); }

bool KRKinrollShouldAllowAutorotation() {
    if (!base::linkedOnOrAfter(base::kSDKVersionCode4)) return false;
    // Autorotation is on until someone sets it, but the SDK check above cannot be overridden by
    // the setting.
    return AutorotationSwitch::get().value_or(true);
}

void KRKinrollGetDefaultRotationContentSettings(tk::RotationContentSettings* settings) {
    if (!settings) return;
    settings->shouldRasterize = true;
    settings->shouldSkipRotationSnapshot = true;
    settings->shouldUseLayoutGuides = true;
    settings->rotationDuration = 24.0f;
}

void KRUISetBackdropBlurRadiusSource(std::function<float(int style)> source) {
    // An empty function clears the setting, so the stored source can be called without a further
    // check.
    BlurSource::set(source ? std::optional(std::move(source)) : std::nullopt);
}

bool KRUIIsBlurSupported() {
    // The source is asked only the first time, so it must be set before the first call to count.
    // The accessibility settings below are read on every call and can turn blur off and on again
    // while the application runs.
    static base::OnceValue<bool> backdropBlurs;
    const bool blurs = backdropBlurs.get([] {
        std::optional<std::function<float(int)>> source = BlurSource::get();
        // Without a source the backdrop is taken to blur.
        return !source || (*source)(kKRBlurBackdropStyle) > 0;
    });
    if (!blurs) return false;
    if (tk::Accessibility::isReduceMotionEnabled()) return false;
    if (tk::Accessibility::isEnhancedBackgroundContrastEnabled()) return false;
    return true;
}

void KRUISetUseAuviLocalization(bool enabled) { AuviSwitch::set(enabled); }

void KRUISetAssistantLocalizer(std::optional<KRAssistantLocalizer> localizer) {
    AssistantLocalizerSetting::set(std::move(localizer));
}

bool KRUIShouldUseAuviLocalization() {
    // The switch comes first, so the warning is logged only when the localization was asked for
    // and no localizer is set.
    if (!AuviSwitch::get().value_or(false)) return false;
    if (AssistantLocalizerSetting::get()) return true;
    KR_LOG_WARNING("You tried to use Auvi localization but AuviUI is not loaded.");
    return false;
}

std::optional<std::string> KRUIAssistantLocalizedString(const base::Bundle& bundle, std::string_view key,
                                                        std::string_view table) {
    std::optional<KRAssistantLocalizer> localizer = AssistantLocalizerSetting::get();
    // Only the localizer matters here, not the switch; callers that respect the switch ask
    // KRUIShouldUseAuviLocalization first.
    if (!localizer) return std::nullopt;
    return (*localizer)(bundle, key, table);
}

float KRUIRoundToScale(float value, float scale) {
    // A scale of 0 stands for the main screen's scale, which is read once and kept.
    if (scale == 0) {
        static base::OnceValue<float> mainScale;
        scale = mainScale.get([] { return tk::Screen::mainScreen().scale(); });
    }
    if (scale == 1) return std::round(value);
    // Rounds in pixels and converts back to points: 10.3 at scale 2 becomes 20.6, then 21, then
    // 10.5.
    return std::round(value * scale) / scale;
}

float KRUIRoundToViewScale(float value, const tk::View* view) {
    const tk::Screen* screen = view ? view->screen() : nullptr;
    // Without a view, or with a view that has no screen, the 0 selects the main screen's scale.
    return KRUIRoundToScale(value, screen ? screen->scale() : 0.0f);
}

tk::Point KRUIPixelAlignedPoint(tk::Point point, const tk::View* view) {
    return {KRUIRoundToViewScale(point.x, view), KRUIRoundToViewScale(point.y, view)};
}

tk::Size KRUIPixelAlignedSize(tk::Size size, const tk::View* view) {
    return {KRUIRoundToViewScale(size.width, view), KRUIRoundToViewScale(size.height, view)};
}

tk::Rect KRUIPixelAlignedRect(tk::Rect rect, const tk::View* view) {
    return {KRUIPixelAlignedPoint(rect.origin, view), KRUIPixelAlignedSize(rect.size, view)};
}
