/*
 * Answers which interface the host application gets and which optional features are on. The
 * answers come from the main bundle's identifier and version, the SDK the host was linked against,
 * and boolean preferences.
 */
#include "KRHostSwitches.h"

#include "Base/Bundle.h"
#include "Base/Once.h"
#include "Base/Preferences.h"

#include <string_view>

namespace {

constexpr std::string_view kOldFriendLocatorIdentifier = "com.orvane.loqui1";
constexpr std::string_view kVideoCallIdentifier = "com.orvane.glimcall";

bool preferenceSwitch(std::string_view key) {
    const base::Value value = base::Preferences::anyApplication()->valueForKey(key);
    return value.isBoolean() && value.boolOr(false);
}

}  // namespace

// The old application gets the legacy interface even when the preference asks for the modern one,
// because the two tests are joined by "or".
bool KRUIShouldUseLegacyUI() { return !KRUIOldAppsUseModernUI() || KRUIAppIsOldLQZ(); }

bool KRUIOldAppsUseModernUI() {
    static base::OnceValue<bool> preference;
    // A preference of false does not force the legacy interface; it leaves the decision to the
    // linked SDK.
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
