#pragma once
// The telephony utilities: telephone and video-call addresses. The number or
// destination is percent-encoded as one URL component (a leading "+" is kept),
// so nothing it holds can change the address around it.
//
//   tel:<number>[;krid=<record>]
//   glimcall://<destination>[?krid=<record>][&forceassist=1][&suppressassist=1]
//   glimcall-audio://<destination>[...same parameters]
//
// A record identifier of -1 is left out.

#include "Services/ServiceRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// The number or destination as one URL component, as every address here writes it.
std::string encodedTelephoneNumber(std::string_view number);

inline constexpr int32_t kNoRecordIdentifier = -1;

struct VideoCallOptions {
    int32_t recordIdentifier = kNoRecordIdentifier;
    bool audioOnly = false;
    bool forceAssist = false;
    bool suppressAssist = false;
};

class TelephonyUtilities {
public:
    static constexpr std::string_view kFramework = base::framework::kTelephonyUtilities;
    virtual ~TelephonyUtilities() = default;
    virtual std::string telephoneURL(std::string_view number, int32_t recordIdentifier) = 0;
    virtual std::string videoCallURL(std::string_view destination, const VideoCallOptions& options) = 0;
    // Whether the destination is a phone number rather than an address.
    virtual bool isPhoneNumberDestination(std::string_view destination) const = 0;
};

class LocalTelephonyUtilities final : public TelephonyUtilities {
public:
    std::string telephoneURL(std::string_view number, int32_t recordIdentifier) override;
    std::string videoCallURL(std::string_view destination, const VideoCallOptions& options) override;
    bool isPhoneNumberDestination(std::string_view destination) const override;

    // Every address built, in order.
    const std::vector<std::string>& urlsBuilt() const { return m_built; }

private:
    std::vector<std::string> m_built;
};

using TelephonyURLs = ServiceSlot<TelephonyUtilities, LocalTelephonyUtilities>;

}  // namespace svc
