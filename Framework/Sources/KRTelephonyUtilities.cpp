/*
 * Turns a number or destination into a URL in three steps: fetch the telephony utilities, have
 * them build the address as a string, then parse that string. Nothing is cached here, so each call
 * asks for the utilities again.
 */
#include "KRTelephonyUtilities.h"

#include "Services/TelephonyUtilities.h"

std::optional<base::URL> KRTelephonyUtilities::kr_URLWithTelephoneNumber_kinrollUID(std::string_view number,
                                                                                    KRRecordID recordID) {
    svc::TelephonyUtilities* telephony = svc::TelephonyURLs::loaded();
    if (!telephony) return std::nullopt;
    // Only -1 stands for no record; 0 or 42, for instance, is passed on as an identifier.
    const int32_t identifier = recordID == -1 ? svc::kNoRecordIdentifier : int32_t(recordID);
    return base::URL::fromString(telephony->telephoneURL(number, identifier));
}

std::optional<base::URL> KRTelephonyUtilities::kr_glimcallURLWithDestinationID(std::string_view destination) {
    svc::TelephonyUtilities* telephony = svc::TelephonyURLs::loaded();
    if (!telephony) return std::nullopt;
    svc::VideoCallOptions options;
    // For a destination that is not a phone number the options keep their defaults, so the record
    // identifier and assistance settings are left untouched.
    if (telephony->isPhoneNumberDestination(destination)) {
        options.recordIdentifier = svc::kNoRecordIdentifier;
        options.forceAssist = true;
        options.suppressAssist = false;
    }
    return base::URL::fromString(telephony->videoCallURL(destination, options));
}

std::optional<base::URL> KRTelephonyUtilities::kr_glimcallURLWithDestinationID_kinrollUID_audioOnly(
    std::string_view destination, KRRecordID recordID, bool audioOnly) {
    svc::TelephonyUtilities* telephony = svc::TelephonyURLs::loaded();
    if (!telephony) return std::nullopt;
    svc::VideoCallOptions options;
    options.recordIdentifier = recordID == -1 ? svc::kNoRecordIdentifier : int32_t(recordID);
    options.audioOnly = audioOnly;
    return base::URL::fromString(telephony->videoCallURL(destination, options));
}
