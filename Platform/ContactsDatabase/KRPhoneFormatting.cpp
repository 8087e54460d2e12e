/*
 * Derives dialable, display and comparable forms from phone text, and builds profile addresses
 * from a service and user name. The dialable form is worked out here one code point at a time and
 * also tells whether a text holds a number before it is formatted. Normalising and the home
 * country are passed on to base::PhoneNumbers.
 */
#include "ContactsDatabase/KRPhoneFormatting.h"

#include "Base/PhoneNumbers.h"
#include "Base/StringUtilities.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>


std::string KRCreateASCIINumericStringFromString(std::string_view text) {
    std::string out;
    int32_t i = 0, length = int32_t(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        // Malformed UTF-8 gives a negative value and is skipped; U8_NEXT has already moved past
        // it.
        if (c < 0) continue;
        // Must come before the symbol test so that full-width signs match too: 0xFF0B minus 0xFEE0
        // is 0x2B, "+".
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width forms of ASCII
        if (c == '+' || c == '*' || c == '#' || c == ',' || c == ';') {
            out += char(c);
            continue;
        }
        // Digits are converted by value, so the Arabic-Indic three becomes "3". Letters, spaces
        // and dashes drop out: "1-800-CALL" gives "1800".
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            int32_t digit = u_charDigitValue(c);
            if (digit >= 0 && digit <= 9) out += char('0' + digit);
        }
    }
    return out;
}

std::string KRPhoneFormatting::krCopyPhoneNumberFromString(std::string_view text) {
    std::string dialable = KRCreateASCIINumericStringFromString(text);
    // Symbols alone, such as "+#", are not a number. The dialable string serves only this test;
    // the formatter receives the original text.
    if (std::none_of(dialable.begin(), dialable.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    return base::PhoneNumbers::formattedForDisplay(text);
}

std::optional<std::string> KRPhoneFormatting::krNormalizedPhoneNumberFromString(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return base::PhoneNumbers::normalized(*text);
}

std::string KRPhoneFormatting::krDefaultCountryCode() { return base::PhoneNumbers::defaultCountryCode(); }

void KRPhoneFormatting::setKrDefaultCountryCode(std::optional<std::string> countryCode) {
    if (countryCode) countryCode = base::lowercased(*countryCode);
    base::PhoneNumbers::setDefaultCountryCode(std::move(countryCode));
}

std::optional<std::string> socialProfileURLForServiceAndUsername(std::string_view service, std::string_view username) {
    if (username.empty()) return std::nullopt;
    static constexpr std::string_view kReserved = "!*'();:@&=+$,/?#[]";
    struct Entry {
        const char* service;
        const char* prefix;
    };
    static constexpr Entry kProfiles[] = {
        {"twitter", "https://twitter.com/"},          {"sinaweibo", "https://weibo.com/n/"},
        {"facebook", "https://www.facebook.com/"},    {"flickr", "https://www.flickr.com/photos/"},
        {"linkedin", "https://www.linkedin.com/in/"}, {"myspace", "https://myspace.com/"},
    };
    // The table keys are lower case, so "Twitter" matches "twitter". The fallback address below
    // uses the service name as the caller gave it.
    std::string key = base::lowercased(service);
    for (const Entry& e : kProfiles)
        if (key == e.service) return e.prefix + base::percentEscaped(username, kReserved);
    return "x-orvane:profile:" + base::percentEscaped(service, kReserved) + ":" +
           base::percentEscaped(username, kReserved);
}
