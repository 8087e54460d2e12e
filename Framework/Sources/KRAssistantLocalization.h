#pragma once
// The assistant's localisation of labels.

#include "Base/Bundle.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// A key of the database library's "Localized" table: the assistant's text when
// its localisation is on and has one, else the bundle's, else the default text.
std::string KRUILocalizedDatabaseString(std::string_view key, std::string_view defaultText);
