/*
 * Decides whether translucent backgrounds should blur, from a backdrop radius that is read once
 * and two accessibility settings that are read afresh.
 */
#include "KRBlurSupport.h"

#include "Base/Once.h"
#include "Base/ProcessSetting.h"
#include "Toolkit/Accessibility.h"
#include "Toolkit/Application.h"

#include <optional>

namespace {

struct BlurSourceTag;
using BlurSource = base::ProcessSetting<std::function<float(int)>, BlurSourceTag>;

}  // namespace

void KRUISetBackdropBlurRadiusSource(std::function<float(int style)> source) {
    // An empty function is stored as unset, so passing one restores the default instead of leaving
    // something that cannot be called.
    BlurSource::set(source ? std::optional(std::move(source)) : std::nullopt);
}

bool KRUIIsBlurSupported() {
    // The first answer holds for the whole process, so a source must be set before the first call
    // to have any effect. A radius of 0 means no blur.
    static base::OnceValue<bool> backdropBlurs;
    const bool blurs = backdropBlurs.get([] {
        std::optional<std::function<float(int)>> source = BlurSource::get();
        return !source || (*source)(kKRBlurBackdropStyle) > 0;
    });
    if (!blurs) return false;
    if (tk::Accessibility::isReduceMotionEnabled()) return false;
    if (tk::Accessibility::isEnhancedBackgroundContrastEnabled()) return false;
    return true;
}
