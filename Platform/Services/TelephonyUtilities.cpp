/*
 * Builds telephone and video-call addresses and tells phone numbers from other destinations. Both
 * builders encode the number through the same function and append each finished address to a list
 * that can be read back.
 */
#include "Services/TelephonyUtilities.h"

#include "Base/StringUtilities.h"
#include "Services/Handles.h"

namespace svc {

// Every reserved character is escaped too; a leading "+" (international
// prefix) stays readable.
std::string encodedTelephoneNumber(std::string_view number) {
    constexpr std::string_view kReserved = "!*'();:@&=+$,/?#[]";
    // Only a plus in first place is kept, so "+44#1" becomes "+44%231"; a later plus is escaped.
    if (!number.empty() && number.front() == '+') return "+" + base::percentEscaped(number.substr(1), kReserved);
    return base::percentEscaped(number, kReserved);
}

std::string LocalTelephonyUtilities::telephoneURL(std::string_view number, int32_t recordIdentifier) {
    std::string url = "tel:" + encodedTelephoneNumber(number);
    // A telephone address takes the record after a semicolon, while a video-call address uses a
    // query.
    if (recordIdentifier != kNoRecordIdentifier) url += ";krid=" + std::to_string(recordIdentifier);
    m_built.push_back(url);
    return url;
}

std::string LocalTelephonyUtilities::videoCallURL(std::string_view destination, const VideoCallOptions& options) {
    std::string url = options.audioOnly ? "glimcall-audio://" : "glimcall://";
    url += encodedTelephoneNumber(destination);
    std::vector<std::string> parameters;
    if (options.recordIdentifier != kNoRecordIdentifier)
        parameters.push_back("krid=" + std::to_string(options.recordIdentifier));
    if (options.forceAssist) parameters.emplace_back("forceassist=1");
    if (options.suppressAssist) parameters.emplace_back("suppressassist=1");
    // Collecting the parameters first lets whichever comes first take the question mark: record 7
    // with forceAssist gives "?krid=7&forceassist=1".
    for (size_t i = 0; i < parameters.size(); ++i) url += (i == 0 ? "?" : "&") + parameters[i];
    m_built.push_back(url);
    return url;
}

bool LocalTelephonyUtilities::isPhoneNumberDestination(std::string_view destination) const {
    // The scheme is matched in lower case only and removed before the digits are looked for.
    if (destination.starts_with("tel:")) destination.remove_prefix(4);
    return phoneNumberDigits(destination).has_value();
}

}  // namespace svc
