#pragma once
// What the appearance code asks about the host application and the device.

namespace KRAppearanceHost {

// The host is the video-call application (bundle identifier "com.orvane.glimcall").
bool isGlimcall();
// The translucent backdrop blurs, and neither reduce motion nor enhanced
// background contrast is on.
bool isBlurSupported();
// The any-application preference "KRUserFontSizesEnabled" is on.
bool isUserFontSizesEnabled();
// Whether the platform's backdrop can blur at all (the device's capability).
void setBackdropBlursForTesting(bool blurs);

}  // namespace KRAppearanceHost
