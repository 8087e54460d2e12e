/*
 * Writes and reads the string dictionaries that configure text input.
 * newKeyboardSettingsForProperty picks one row of strings per property and stores it under the six
 * keys. The readers go the other way: valueIs compares one entry, chosen turns it into a toolkit
 * number through a small table, and the yes or no readers use valueIs directly. No state is kept
 * between calls.
 */
#include "KRKeyboardSettings.h"

#include "Base/StringUtilities.h"

namespace {

// The value under `key` when it is a string equal to `expected` in any case.
bool valueIs(const base::Dictionary* settings, std::string_view key, std::string_view expected) {
    // A null dictionary, a missing key and a value that is not a string all end as false, which is
    // how the readers come to their fallbacks.
    if (!settings) return false;
    const base::Value* value = settings->find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text && base::compareStrings(*text, expected, base::kCaseInsensitiveCompare) == 0;
}

struct Choice {
    std::string_view value;
    int setting;
};

// The setting of the first choice the value under `key` names, else `fallback`.
template <size_t N>
int chosen(const base::Dictionary* settings, std::string_view key, const Choice (&choices)[N], int fallback) {
    // Choices are tried in table order and the first match wins. A "fmt" of "Phone" fails on
    // "alpha" and "num", matches "phone" despite its capital, and gives 5; "fax" matches nothing
    // and gives the fallback.
    for (const Choice& choice : choices)
        if (valueIs(settings, key, choice.value)) return choice.setting;
    return fallback;
}

}  // namespace

base::Dictionary KRKeyboardSettings::newKeyboardSettingsForProperty(KRPropertyID property) {
    struct Row {
        const char *format, *capitalization, *suggest, *separator, *single, *suggestionDelegate;
    };
    // The starting row serves any property without a case below. Columns are positional, so a new
    // row must keep the order of Row's members.
    Row row = {"alpha", "word", "never", "", "no", "no"};
    switch (property) {
    case kKRPersonPhoneProperty: row = {"phone", "none", "never", "", "yes", "yes"}; break;
    case kKRPersonNoteProperty: row = {"alpha", "sentence", "context", " ", "no", "no"}; break;
    case kKRPersonURLProperty: row = {"url", "none", "never", "", "no", "no"}; break;
    case kKRPersonEmailProperty: row = {"email", "none", "never", "", "no", "no"}; break;
    // Instant message and social profile share one row, which differs from the default only in
    // turning capitalisation off.
    case kKRPersonInstantMessageProperty:
    case kKRPersonSocialProfileProperty: row = {"alpha", "none", "never", "", "no", "no"}; break;
    default: break;
    }
    base::Dictionary settings;
    settings.set(std::string(kKRKeyboardSettingsFormatKey), row.format);
    settings.set(std::string(kKRKeyboardSettingsCapitalizationKey), row.capitalization);
    settings.set(std::string(kKRKeyboardSettingsSuggestKey), row.suggest);
    settings.set(std::string(kKRKeyboardSettingsSeparatorKey), row.separator);
    settings.set(std::string(kKRKeyboardSettingsSingleValueKey), row.single);
    settings.set(std::string(kKRKeyboardSettingsSuggestionDelegateKey), row.suggestionDelegate);
    return settings;
}

tk::KeyboardType KRKeyboardSettings::keyboardTypeFromDictionary(const base::Dictionary* settings) {
    static constexpr Choice kFormats[] = {{"alpha", 0}, {"num", 2}, {"phone", 5}, {"url", 3}, {"email", 7}};
    return chosen(settings, kKRKeyboardSettingsFormatKey, kFormats, 0);
}

int KRKeyboardSettings::autocapitalizationTypeFromDictionary(const base::Dictionary* settings) {
    static constexpr Choice kCapitalizations[] = {{"all", 3}, {"word", 1}, {"none", 0}, {"sentence", 2}};
    return chosen(settings, kKRKeyboardSettingsCapitalizationKey, kCapitalizations, 1);
}

int KRKeyboardSettings::autocorrectionTypeFromDictionary(const base::Dictionary* settings) {
    // "never" needs no entry, because it ends at the fallback of 1 like any other unlisted value.
    static constexpr Choice kCorrections[] = {{"context", 2}};
    return chosen(settings, kKRKeyboardSettingsSuggestKey, kCorrections, 1);
}

bool KRKeyboardSettings::contentsIsSingleValue(const base::Dictionary* settings) {
    return valueIs(settings, kKRKeyboardSettingsSingleValueKey, "yes");
}

bool KRKeyboardSettings::usesTextSuggestionDelegate(const base::Dictionary* settings) {
    return valueIs(settings, kKRKeyboardSettingsSuggestionDelegateKey, "yes");
}
