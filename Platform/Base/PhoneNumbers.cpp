#include "Base/PhoneNumbers.h"

#include "Base/Locale.h"
#include "Base/ProcessSetting.h"
#include "Base/StringUtilities.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>


#if KR_HAVE_PHONENUMBER
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <phonenumbers/shortnumberinfo.h>
#endif

namespace base {

namespace {

struct HomeCountryTag;
using HomeCountry = ProcessSetting<std::string, HomeCountryTag>;

// Digits of any script become ASCII digits; "+", "*" and "#" stay.
std::string dialableCharacters(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::string out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        int32_t digit = u_charDigitValue(c);
        if (digit >= 0 && u_isdigit(c))
            out += static_cast<char>('0' + digit);
        else if (c == '+' || c == '*' || c == '#' || c == 0xFF0B)
            out += c == 0xFF0B ? '+' : static_cast<char>(c);
    }
    return out;
}

bool hasDigit(std::string_view dialable) { return dialable.find_first_of("0123456789") != std::string_view::npos; }

#if KR_HAVE_PHONENUMBER
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& phoneUtil() {
    static PhoneNumberUtil* util = [] {
        PhoneNumberUtil* u = PhoneNumberUtil::GetInstance();
        u->SetLogger(new i18n::phonenumbers::NullLogger());
        return u;
    }();
    return *util;
}

std::string regionFor(const std::optional<std::string>& countryCode) {
    return uppercased(countryCode ? *countryCode : PhoneNumbers::defaultCountryCode());
}

// A full number the library can read for the region; nothing for short codes,
// service codes and text that is not a number.
std::optional<PhoneNumber> fullNumber(std::string_view text, const std::string& region) {
    PhoneNumber number;
    if (phoneUtil().Parse(std::string(text), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    if (!phoneUtil().IsPossibleNumber(number)) return std::nullopt;
    // Emergency and other short codes read as possible numbers in some
    // countries; dialled with a country code they would reach nobody.
    static const i18n::phonenumbers::ShortNumberInfo* shortNumbers = new i18n::phonenumbers::ShortNumberInfo;
    if (!phoneUtil().IsValidNumber(number) && (shortNumbers->IsValidShortNumberForRegion(number, region) ||
                                                shortNumbers->IsEmergencyNumber(std::string(text), region)))
        return std::nullopt;
    return number;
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
    std::string region = regionFor(countryCode);
    if (hasDigit(dialableCharacters(text))) {
        if (auto number = fullNumber(text, region)) {
            bool home = number->country_code() == phoneUtil().GetCountryCodeForRegion(region);
            std::string formatted;
            phoneUtil().Format(*number, home ? PhoneNumberUtil::NATIONAL : PhoneNumberUtil::INTERNATIONAL,
                               &formatted);
            if (!formatted.empty()) return formatted;
        }
    }
#else
    (void)countryCode;
#endif
    return std::string(text);
}

std::string PhoneNumbers::normalized(std::string_view text, std::optional<std::string> countryCode) {
    std::string dialable = dialableCharacters(text);
    if (!hasDigit(dialable)) return {};
#if KR_HAVE_PHONENUMBER
    if (dialable.find_first_of("*#") == std::string::npos) {
        if (auto number = fullNumber(text, regionFor(countryCode))) {
            std::string e164;
            phoneUtil().Format(*number, PhoneNumberUtil::E164, &e164);
            if (number->has_extension() && !number->extension().empty()) e164 += ";ext=" + number->extension();
            if (!e164.empty()) return e164;
        }
    }
#else
    (void)countryCode;
#endif
    return dialable;
}

}  // namespace base
