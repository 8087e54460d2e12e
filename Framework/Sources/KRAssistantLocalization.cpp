/*
 * Chooses between the assistant's text and the bundle's own text for a label. Two process-wide
 * settings drive it: a switch, and a look-up function that is set separately. The assistant is
 * asked when both are present, and the bundle answers whenever the assistant does not.
 */
#include "KRAssistantLocalization.h"

#include "KRFrameworkBundles.h"

#include "Base/Log.h"
#include "Base/ProcessSetting.h"

namespace {

struct AuviTag;
using AuviSwitch = base::ProcessSetting<bool, AuviTag>;
struct AssistantLocalizerTag;
using AssistantLocalizerSetting = base::ProcessSetting<KRAssistantLocalizer, AssistantLocalizerTag>;

}  // namespace

void KRUISetUseAuviLocalization(bool enabled) { AuviSwitch::set(enabled); }

// Pass nullopt to withdraw the look-up, not an empty function: later code tests the optional alone
// before it calls the function.
void KRUISetAssistantLocalizer(std::optional<KRAssistantLocalizer> localizer) {
    AssistantLocalizerSetting::set(std::move(localizer));
}

bool KRUIShouldUseAuviLocalization() {
    // An unset switch counts as off, and the test comes first so that the warning below is logged
    // just for hosts that turned the switch on.
    if (!AuviSwitch::get().value_or(false)) return false;
    if (AssistantLocalizerSetting::get()) return true;
    KR_LOG_WARNING("You tried to use Auvi localization but AuviUI is not loaded.");
    return false;
}

std::optional<std::string> KRUIAssistantLocalizedString(const base::Bundle& bundle, std::string_view key,
                                                        std::string_view table) {
    // A local copy, so the function stays alive during the call even if the setting is replaced
    // meanwhile.
    std::optional<KRAssistantLocalizer> localizer = AssistantLocalizerSetting::get();
    if (!localizer) return std::nullopt;
    return (*localizer)(bundle, key, table);
}

std::string KRUILocalizedDatabaseString(std::string_view key, std::string_view defaultText) {
    base::Ref<base::Bundle> bundle = KRKinrollBundle();
    // Having a look-up is not enough: a key it has no text for falls through to the bundle, with
    // defaultText as the last resort.
    if (KRUIShouldUseAuviLocalization())
        if (std::optional<std::string> text = KRUIAssistantLocalizedString(*bundle, key, "Localized")) return *text;
    return bundle->localizedStringForKey_value_table(key, defaultText, "Localized");
}
