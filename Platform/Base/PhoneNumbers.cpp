#include "Base/PhoneNumbers.h"

#include "Base/Locale.h"
#include "Base/LruCache.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"
#include "Base/StringUtilities.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>
#include <memory>

#if KR_HAVE_PHONENUMBER
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <phonenumbers/shortnumberinfo.h>
#endif

namespace base {

namespace {

struct HomeCountryTag;
using HomeCountry = ProcessSetting<std::string, HomeCountryTag>;

// Digits of any script become ASCII digits; "+", "*" and "#" (and their
// full-width forms) stay, and with `pauses` the pause and wait characters ","
// and ";" too.
std::string dialableCharacters(std::string_view text, bool pauses = false) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::string out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        int32_t digit = u_charDigitValue(c);
        if (digit >= 0 && u_isdigit(c)) {
            out += static_cast<char>('0' + digit);
            continue;
        }
        if (c == 0xFF0B || c == 0xFF0A || c == 0xFF03 || c == 0xFF0C || c == 0xFF1B)
            c -= 0xFEE0;  // full-width "+", "*", "#", ",", ";"
        if (c == '+' || c == '*' || c == '#' || (pauses && (c == ',' || c == ';'))) out += static_cast<char>(c);
    }
    return out;
}

bool hasDigit(std::string_view dialable) { return dialable.find_first_of("0123456789") != std::string_view::npos; }

#if KR_HAVE_PHONENUMBER
// The display and normalised forms of a text depend on the text and the region
// alone (the library's metadata never changes while the process runs), and a
// card asks for the same few numbers again each time it shows, measures or
// merges its rows: both forms are kept for the texts used last.
constexpr size_t kKeptForms = 2048;

struct FormKey {
    std::string region;
    std::string text;
    friend bool operator==(const FormKey&, const FormKey&) = default;
};

struct FormKeyHash {
    size_t operator()(const FormKey& key) const {
        const size_t region = std::hash<std::string>()(key.region);
        return std::hash<std::string>()(key.text) ^ (region + 0x9e3779b97f4a7c15ULL + (region << 6) + (region >> 2));
    }
};

struct KeptForms {
    LruCache<FormKey, std::string, FormKeyHash> display{kKeptForms};
    LruCache<FormKey, std::string, FormKeyHash> normalized{kKeptForms};
};

KeptForms& keptForms() {
    static OnceValue<std::unique_ptr<KeptForms>> forms;
    return *forms.get([] { return std::make_unique<KeptForms>(); });
}

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// "*" and "#" are dialled as they stand (star codes, service codes, a PIN
// keyed after the number): text holding one is never read as a full number.
bool isDialledAsWritten(std::string_view dialable) { return dialable.find_first_of("*#") != std::string_view::npos; }

const PhoneNumberUtil& phoneUtil() {
    static PhoneNumberUtil* util = [] {
        PhoneNumberUtil* u = PhoneNumberUtil::GetInstance();
        u->SetLogger(new i18n::phonenumbers::NullLogger());
        return u;
    }();
    return *util;
}

// What people write between the digits of a number to group them: blanks,
// dashes, parentheses, dots and slashes (full-width ones too).
bool isGroupingCharacter(UChar32 c) {
    if (u_isUWhiteSpace(c) || u_charType(c) == U_DASH_PUNCTUATION) return true;
    if (c >= 0xFF08 && c <= 0xFF0F) c -= 0xFEE0;  // full-width "(" to "/"
    return c == '(' || c == ')' || c == '.' || c == '/';
}

// Text shaped like a vanity number ("1-800-FLOWERS"): digits, then at least
// three letters that stand for the digits of their keys.
bool isVanityNumber(std::string_view text) { return phoneUtil().IsAlphaNumber(std::string(text)); }

// Whether the number read from `text` took digits from its letters, as the
// library reads letters beside digits: its own digits are not all written as
// digits in the text ("1-800-FLOWERS", "+49 800 FLOWERS1"), unlike a number
// followed by an extension ("ext. 12") or preceded by a word ("Tel.").
bool readsDigitsFromLetters(std::string_view text, const PhoneNumber& number) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
        return false;
    std::string nationalNumber;
    phoneUtil().GetNationalSignificantNumber(number, &nationalNumber);
    return dialableCharacters(text).find(nationalNumber) == std::string::npos;
}

std::string regionFor(const std::optional<std::string>& countryCode) {
    return uppercased(countryCode ? *countryCode : PhoneNumbers::defaultCountryCode());
}

// A full number the library can read for the region; nothing for short codes,
// service codes, text with "*" or "#" and text that is not a number.
std::optional<PhoneNumber> fullNumber(std::string_view text, const std::string& region) {
    std::string dialable = dialableCharacters(text);
    if (!hasDigit(dialable) || isDialledAsWritten(dialable)) return std::nullopt;
    PhoneNumber number;
    if (phoneUtil().Parse(std::string(text), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
    if (!phoneUtil().IsPossibleNumber(number)) return std::nullopt;
    // Emergency and other short codes read as possible numbers in some
    // countries; dialled with a country code they would reach nobody.
    static const i18n::phonenumbers::ShortNumberInfo* shortNumbers = new i18n::phonenumbers::ShortNumberInfo;
    if (!phoneUtil().IsValidNumber(number) && (shortNumbers->IsValidShortNumberForRegion(number, region) ||
                                               shortNumbers->IsEmergencyNumber(std::string(text), region)))
        return std::nullopt;
    return number;
}

// The national or international form of a number, only where it names the
// same number: the library must hold the number valid (a number that is merely
// possible can gain a trunk prefix and read as another one), and the form must
// read back as the number itself, so that it is its own display form.
std::optional<std::string> displayForm(const PhoneNumber& number, const std::string& region) {
    if (!phoneUtil().IsValidNumber(number)) return std::nullopt;
    bool home = number.country_code() == phoneUtil().GetCountryCodeForRegion(region);
    std::string formatted;
    phoneUtil().Format(number, home ? PhoneNumberUtil::NATIONAL : PhoneNumberUtil::INTERNATIONAL, &formatted);
    if (formatted.empty()) return std::nullopt;
    auto readBack = fullNumber(formatted, region);
    if (!readBack || phoneUtil().IsNumberMatch(*readBack, number) != PhoneNumberUtil::EXACT_MATCH) return std::nullopt;
    return formatted;
}
#endif

}  // namespace

std::string PhoneNumbers::defaultCountryCode() {
    if (auto country = HomeCountry::get()) return *country;
    std::string country = lowercased(Locale::countryCode(Locale::currentIdentifier()));
    return country.empty() ? "us" : country;
}

void PhoneNumbers::setDefaultCountryCode(std::optional<std::string> countryCode) {
    if (countryCode) countryCode = lowercased(*countryCode);
    HomeCountry::set(std::move(countryCode));
}

std::string PhoneNumbers::formattedForDisplay(std::string_view text, std::optional<std::string> countryCode) {
#if KR_HAVE_PHONENUMBER
    FormKey key{regionFor(countryCode), std::string(text)};
    return keptForms().display.valueForKey(key, [&] {
        if (auto number = fullNumber(text, key.region)) {
            // The letters of a vanity number are what its owner wants to be seen.
            if (readsDigitsFromLetters(text, *number)) return key.text;
            if (auto formatted = displayForm(*number, key.region)) return *formatted;
        }
        return key.text;
    });
#else
    (void)countryCode;
#endif
    return std::string(text);
}

std::string PhoneNumbers::normalized(std::string_view text, std::optional<std::string> countryCode) {
    if (!hasDigit(dialableCharacters(text))) return {};
#if KR_HAVE_PHONENUMBER
    FormKey key{regionFor(countryCode), std::string(text)};
    return keptForms().normalized.valueForKey(key, [&] {
        if (auto number = fullNumber(text, key.region)) {
            std::string e164;
            phoneUtil().Format(*number, PhoneNumberUtil::E164, &e164);
            if (number->has_extension() && !number->extension().empty()) e164 += ";ext=" + number->extension();
            if (!e164.empty()) return e164;
        }
        // The letters of a vanity number dial the digits of their keys.
        if (isVanityNumber(text)) {
            std::string keyed(text);
            phoneUtil().ConvertAlphaCharactersInNumber(&keyed);
            return dialableCharacters(keyed, true);
        }
        return dialableCharacters(text, true);
    });
#else
    (void)countryCode;
    return dialableCharacters(text, true);
#endif
}

std::optional<PhoneNumbers::TypingSuggestion> PhoneNumbers::suggestionWhileTyping(
    std::string_view text, size_t inputIndex, std::string_view previousSuggestion,
    std::optional<std::string> countryCode) {
#if KR_HAVE_PHONENUMBER
    icu::UnicodeString typed = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const int32_t input = int32_t(std::min<size_t>(inputIndex, size_t(typed.length())));
    // The digits in order (after a leading "+"), and how many stand before the
    // insertion point. Only grouping characters may stand between them: the
    // form is made from the digits alone, so anything else typed (the letters
    // of a vanity number or of an extension, a pause or wait, "*" or "#")
    // would be lost in it, and the text stays as typed.
    std::string dialable;
    size_t dialableBeforeInput = 0;
    for (int32_t i = 0; i < typed.length(); i = typed.moveIndex32(i, 1)) {
        const UChar32 c = typed.char32At(i);
        if (isGroupingCharacter(c)) continue;
        icu::UnicodeString one(c);
        std::string utf8;
        one.toUTF8String(utf8);
        std::string characters = dialableCharacters(utf8);
        const bool digit = hasDigit(characters);
        const bool leadingPlus = characters == "+" && dialable.empty();
        if (!digit && !leadingPlus) return std::nullopt;
        dialable += characters;
        if (i < input) dialableBeforeInput += characters.size();
    }
    if (!hasDigit(dialable)) return std::nullopt;
    // A separator just typed is the user's: the form would drop it.
    if (isGroupingCharacter(typed.char32At(typed.moveIndex32(typed.length(), -1)))) return std::nullopt;
    // Only a whole number the library holds valid is given its form: the form
    // of a number still being typed (or of one that is not a number at all)
    // groups digits that are not yet where they will end up.
    const std::string region = regionFor(countryCode);
    std::optional<PhoneNumber> number = fullNumber(text, region);
    if (!number || !phoneUtil().IsValidNumber(*number)) return std::nullopt;

    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> formatter(phoneUtil().GetAsYouTypeFormatter(region));
    std::string formatted;
    for (size_t i = 0; i < dialable.size(); ++i) {
        if (i + 1 == dialableBeforeInput) formatter->InputDigitAndRememberPosition(dialable[i], &formatted);
        else formatter->InputDigit(dialable[i], &formatted);
    }
    if (formatted.empty() || formatted == text || formatted == previousSuggestion) return std::nullopt;
    // The form must read back as the number typed.
    std::optional<PhoneNumber> readBack = fullNumber(formatted, region);
    if (!readBack || phoneUtil().IsNumberMatch(*readBack, *number) != PhoneNumberUtil::EXACT_MATCH) return std::nullopt;
    size_t insertionPoint = 0;
    if (dialableBeforeInput > 0) insertionPoint = size_t(formatter->GetRememberedPosition());
    return TypingSuggestion{formatted, insertionPoint};
#else
    (void)text, (void)inputIndex, (void)previousSuggestion, (void)countryCode;
    return std::nullopt;
#endif
}

}  // namespace base
