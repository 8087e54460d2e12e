#pragma once
// Keyboard settings: the small dictionary of strings that configures every
// text field and text view editing a contact value. Keys are exact; values
// are compared without regard to case.
//
//   "fmt"              "alpha", "num", "phone", "url", "email"   keyboard layout
//   "caps"             "none", "word", "sentence", "all"         capitalisation
//   "suggest"          "never", "context"                        correction
//   "sep"              " " or ""                                 carried along, read by nobody
//   "single"           "yes", "no"                               the field holds one value
//   "suggest-delegate" "yes", "no"                               the owner suggests text
//
// The contacts database library hands out the same form for the parts of a
// postal address, per country, so every reader takes either.

#include "Base/Value.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/TextField.h"

inline constexpr std::string_view kKRKeyboardSettingsFormatKey = "fmt";
inline constexpr std::string_view kKRKeyboardSettingsCapitalizationKey = "caps";
inline constexpr std::string_view kKRKeyboardSettingsSuggestKey = "suggest";
inline constexpr std::string_view kKRKeyboardSettingsSeparatorKey = "sep";
inline constexpr std::string_view kKRKeyboardSettingsSingleValueKey = "single";
inline constexpr std::string_view kKRKeyboardSettingsSuggestionDelegateKey = "suggest-delegate";

class KRKeyboardSettings {
public:
    KRKeyboardSettings() = delete;

    // All six keys for a database property: phone, note, URL, e-mail, instant
    // message and social profile have their own; every other property gets
    // the settings of a name (words capitalised, no correction).
    static base::Dictionary newKeyboardSettingsForProperty(KRPropertyID property);

    // Each reader takes an absent dictionary (nullptr) as one without the key.
    // "fmt": the toolkit's keyboard type; the default layout (0) when absent or unknown.
    static tk::KeyboardType keyboardTypeFromDictionary(const base::Dictionary* settings);
    // "caps": 0 none, 1 words, 2 sentences, 3 every character; words when absent or unknown.
    static int autocapitalizationTypeFromDictionary(const base::Dictionary* settings);
    // "suggest": 2 on for "context", else 1 off (never the toolkit's default, 0).
    static int autocorrectionTypeFromDictionary(const base::Dictionary* settings);
    // "single" is "yes".
    static bool contentsIsSingleValue(const base::Dictionary* settings);
    // "suggest-delegate" is "yes".
    static bool usesTextSuggestionDelegate(const base::Dictionary* settings);
};
