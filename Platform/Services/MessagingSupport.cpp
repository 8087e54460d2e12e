/*
 * Answers what the device can send and formats phone numbers, using switches set by script,
 * frameworks loaded on demand and the number library where it is built in. As-you-type formatting
 * reduces the typed text to its dialable characters, feeds them one by one to a fresh formatter
 * and maps the insertion point across by counting the dialable characters before it. An empty
 * country code falls back to the home country, which is the scripted one or else the base layer's
 * default.
 */
#include "Services/MessagingSupport.h"

#include "Base/PhoneNumbers.h"

#include <algorithm>
#include <memory>

#if KR_HAVE_PHONENUMBER
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>
#endif

namespace svc {

namespace {

// Whatever fails this test counts as formatting: it is dropped before the text is reformatted and
// never moves the insertion point.
bool isDialable(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#'; }

std::string dialable(std::string_view text) {
    std::string out;
    for (char c : text)
        if (isDialable(c)) out += c;
    return out;
}

#if KR_HAVE_PHONENUMBER
// The number library's region: the country code in capitals.
std::string regionCode(std::string_view countryCode) {
    std::string region(countryCode);
    for (char& c : region)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return region;
}
#endif

}  // namespace

bool LocalMessagingSupport::canSendPictureMessages() const {
    // The switch is tested first, so the framework is not loaded when picture messages are
    // configured off.
    return m_mms && base::DynamicLoader::shared().load(base::framework::kMessagesUI);
}

bool LocalMessagingSupport::canSendMail() const {
    return m_mail && base::DynamicLoader::shared().load(base::framework::kMailComposer);
}

std::string LocalMessagingSupport::homeCountryCode() const {
    return m_country ? *m_country : base::PhoneNumbers::defaultCountryCode();
}

std::string LocalMessagingSupport::formattedPhoneNumber(std::string_view number, std::string_view countryCode) const {
    return base::PhoneNumbers::formattedForDisplay(number,
                                                   countryCode.empty() ? homeCountryCode() : std::string(countryCode));
}

PhoneSuggestion LocalMessagingSupport::suggestionForTypedText(std::string_view typed, size_t inputIndex,
                                                              std::string_view previousSuggestion,
                                                              std::string_view countryCode) const {
    inputIndex = std::min(inputIndex, typed.size());
    // Dialable characters before the insertion point, and all of them.
    std::string digits = dialable(typed);
    // The insertion point is carried as a count of dialable characters, since the formatting
    // around them may change. For "(555) 1" with the insertion point at 6, the count is 3.
    size_t digitsBefore = dialable(typed.substr(0, inputIndex)).size();

    // Only a formatting character went: take the digit before it as well, or
    // the formatter would put the character straight back.
    if (typed.size() + 1 == previousSuggestion.size() && digits == dialable(previousSuggestion) && digitsBefore > 0) {
        // For example "555-1234" loses its dash: typed is "5551234" with the insertion point at 3,
        // so the third 5 goes too, leaving "551234" and a count of 2. The test for a count above
        // zero keeps the unsigned subtraction from wrapping.
        digits.erase(digitsBefore - 1, 1);
        --digitsBefore;
    }
    if (digits.empty()) return {std::string(), 0};

#if KR_HAVE_PHONENUMBER
    using i18n::phonenumbers::AsYouTypeFormatter;
    using i18n::phonenumbers::PhoneNumberUtil;
    std::string region = regionCode(countryCode.empty() ? homeCountryCode() : std::string(countryCode));
    std::unique_ptr<AsYouTypeFormatter> formatter(PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region));
    std::string result;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The position is remembered at the last digit before the insertion point, and the
        // formatter keeps it up to date as later digits regroup the text.
        if (i + 1 == digitsBefore)
            formatter->InputDigitAndRememberPosition(static_cast<unsigned char>(digits[i]), &result);
        else formatter->InputDigit(static_cast<unsigned char>(digits[i]), &result);
    }
    // With no digit before the insertion point nothing was remembered, so the index is 0.
    size_t index = digitsBefore == 0 ? 0 : static_cast<size_t>(std::max(0, formatter->GetRememberedPosition()));
    return {result, std::min(index, result.size())};
#else
    (void)countryCode;
    // Without the number library the bare digits are the suggestion, one byte each, so the count
    // serves as the index.
    return {digits, digitsBefore};
#endif
}

}  // namespace svc
