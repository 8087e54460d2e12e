#pragma once
// Telephone and video-call addresses, made by the platform's telephony
// utilities (loaded on first need). Nothing when the utilities cannot be
// loaded.

#include "Base/URL.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string_view>

class KRTelephonyUtilities {
public:
    KRTelephonyUtilities() = delete;

    // The telephone address of the number carrying the record identifier, or
    // without it for -1.
    static std::optional<base::URL> kr_URLWithTelephoneNumber_kinrollUID(std::string_view number, KRRecordID recordID);
    // A phone number: its video-call address with no record identifier and
    // assistance forced on; any other destination: its video-call address.
    static std::optional<base::URL> kr_glimcallURLWithDestinationID(std::string_view destination);
    // The video-call address, or audio-call address when audio only, of a
    // destination, carrying the record identifier (left out for -1).
    static std::optional<base::URL> kr_glimcallURLWithDestinationID_kinrollUID_audioOnly(std::string_view destination,
                                                                                         KRRecordID recordID,
                                                                                         bool audioOnly);
};
