#pragma once
// Postal-address conventions by country: the format dictionaries that the
// address formatter and editors read, and the keyboard settings of each part
// of an address.
//
// A format dictionary holds
//   "FORMAT", "LABEL_FORMAT", "EDIT_FORMAT"  templates: lines separated by a
//        line feed, each line address keys separated by blanks;
//   "URL_FORMAT"          address keys joined by ", " (one-line address);
//   "EDIT_WEIGHTS"        address key -> share of its editing row (real);
//   "STREET_NUMBER_BEFORE_NAME"  boolean;
//   "COUNTRY", "PHONETIC_COUNTRY"  localisation keys of the country's name and
//        of its reading for sorting ("<code> PHONETIC_COUNTRY": a table with no
//        reading leaves it untranslated, so callers fall back to the name);
//   one entry per address key of the templates: the part's label, a database
//        label string ("Street", "Postcode", "Prefecture", ...).
//
// The data is a resource of this library, read and checked on first use; a
// damaged resource is logged and yields no formats. Every result is borrowed
// from process-wide data that lives until the process ends.

#include "Base/Value.h"

#include <string>
#include <string_view>

// The format dictionary of an ISO country code, in any case; nullptr when the
// library has none for it.
const base::Dictionary* KRGetLocalizedAddressFormatDictionaryForCountryCode(std::string_view countryCode);

// A country code in lower case, as the formats are keyed (ASCII by itself,
// anything else by the Unicode rules).
std::string KRAddressFormatLowercasedCountryCode(std::string_view countryCode);

// All format dictionaries, keyed by lower-case ISO code, in code order.
const base::Dictionary& KRKinrollGetSharedAddressFormatsDictionary();

// Keyboard settings ("fmt", "caps", "suggest", "sep", "single",
// "suggest-delegate") for one address part ("Street", "Street1", "Street2",
// "City", "State", "ZIP", "Country") in a country (the code in any case);
// nullptr for an unknown country or part.
const base::Dictionary* KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(std::string_view countryCode,
                                                                                       std::string_view addressPartKey);

// Parses address-format data in the resource's text form into a dictionary
// keyed by lower-case code. Strict: any malformed line rejects the whole text,
// answering false and describing the first fault (with its line number).
// `keyboardSettings` receives, per code, a dictionary of address part ->
// keyboard settings.
bool KRAddressFormatsParse(std::string_view text, base::Dictionary& formats, base::Dictionary& keyboardSettings,
                           std::string& error);
