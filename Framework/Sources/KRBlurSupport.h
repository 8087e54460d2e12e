#pragma once
// The blur test of translucent backgrounds.

#include <functional>

// Whether translucent backgrounds blur: the backdrop style 2030 blurs (asked
// once), and neither reduce motion nor enhanced background contrast is on
// (asked each call).
bool KRUIIsBlurSupported();
inline constexpr int kKRBlurBackdropStyle = 2030;
// The blur radius of a backdrop style. The headless toolkit draws no backdrop,
// so by default every style counts as blurring; hosts and tests may say otherwise.
void KRUISetBackdropBlurRadiusSource(std::function<float(int style)> source);
