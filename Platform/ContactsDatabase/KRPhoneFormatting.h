#pragma once
// Phone numbers and profile addresses as the contacts library hands them out.
//
// Display and normalised forms come from the base layer's phone numbers: the
// same number written differently normalises to the same string, and short
// codes ("112") keep their own digits. Stored values keep the text as typed;
// these forms are derived from it, never written in its place.

#include <optional>
#include <string>
#include <string_view>

class KRPhoneFormatting {
public:
    // The display form of the number in the text, for the home country; empty
    // for text with no digit at all (the callers' test of "is this a number").
    static std::string krCopyPhoneNumberFromString(std::string_view text);
    // The comparable form; nothing for nothing, empty for text with no digit.
    static std::optional<std::string> krNormalizedPhoneNumberFromString(std::optional<std::string_view> text);
    // The home country, lower-case ISO code.
    static std::string krDefaultCountryCode();
    // Tests: a country in any case; nothing goes back to the locale's country.
    static void setKrDefaultCountryCode(std::optional<std::string> countryCode);
};

// The dialable characters of a text: digits of any script as ASCII digits,
// "+", "*", "#", and the pause and wait characters "," and ";".
std::string KRCreateASCIINumericStringFromString(std::string_view text);

// The profile address of a user on a social service (compared ignoring case);
// an "x-orvane:" address for a service without public profile addresses, which
// callers do not open; nothing for an empty user name.
std::optional<std::string> socialProfileURLForServiceAndUsername(std::string_view service, std::string_view username);
