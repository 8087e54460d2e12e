// Phone numbers as typed or imported: any text under any country formats
// without crashing, formatting is stable (the display form formats to
// itself), and the display form is the same number as the text.
//
// Input: a country selector byte, then the text.

#include "FuzzSupport.h"

#include "Base/PhoneNumbers.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

namespace {

constexpr const char* kCountries[] = {"us", "de", "gb", "fr", "jp", "cn", "in", "br", "ru", "it", "zz", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    base::PhoneNumbers::setDefaultCountryCode("us");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string country = kCountries[data[0] % std::size(kCountries)];
    const std::string_view text = fuzz::text(data + 1, size - 1);

    const std::string display = base::PhoneNumbers::formattedForDisplay(text, country);
    fuzz::check(base::PhoneNumbers::formattedForDisplay(text, country) == display, "formatting is not deterministic");
    fuzz::check(base::PhoneNumbers::formattedForDisplay(display, country) == display,
                "the display form formats to another text", display);
    const std::string normalized = base::PhoneNumbers::normalized(text, country);
    fuzz::check(base::PhoneNumbers::normalized(display, country) == normalized,
                "the display form is another number than the text", normalized + " from [" + display + "]");
    // The normalised form is a full number ("+14155552671", maybe ";ext=12")
    // or dialable characters (pauses and waits included), nothing else.
    std::string_view rest = normalized;
    if (size_t ext = rest.find(";ext="); ext != std::string_view::npos && normalized.starts_with('+'))
        rest = rest.substr(0, ext);
    fuzz::check(rest.find_first_not_of("0123456789+*#,;") == std::string_view::npos,
                "the normalised form holds a character that is not dialable", normalized);
    if (base::isValidUTF8(text)) fuzz::check(base::isValidUTF8(display), "UTF-8 text formats as text that is not UTF-8");

    // The as-you-type form only regroups the digits: it drops and adds nothing
    // that is dialled, and offers nothing for text holding anything else.
    if (auto suggestion = base::PhoneNumbers::suggestionWhileTyping(text, text.size(), "", country)) {
        fuzz::check(KRCreateASCIINumericStringFromString(suggestion->text) == KRCreateASCIINumericStringFromString(text),
                    "the typing form dials otherwise than the text", suggestion->text);
    }
    // The contacts library's forms, for the home country.
    const std::string copied = KRPhoneFormatting::krCopyPhoneNumberFromString(text);
    fuzz::check(KRPhoneFormatting::krCopyPhoneNumberFromString(text) == copied,
                "the library's form is not deterministic");
    std::optional<std::string> comparable = KRPhoneFormatting::krNormalizedPhoneNumberFromString(text);
    fuzz::check(comparable.has_value(), "text has no comparable form");
    const std::string numeric = KRCreateASCIINumericStringFromString(text);
    fuzz::check(KRCreateASCIINumericStringFromString(numeric) == numeric, "the dialable characters are not stable",
                numeric);
    (void)socialProfileURLForServiceAndUsername(country, text);
    return 0;
}
