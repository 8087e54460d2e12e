// Text that becomes a URL: web addresses, e-mail addresses and message
// destinations stored with a contact (from a vCard, a sync or typing) and the
// URLs read back from a contact's profiles. Reading never crashes; an accepted
// URL reads again as itself and shows as UTF-8; a typed address that is not
// blank always makes a URL with a scheme; a destination always makes a message
// URL that gives the destination back whole.
//
// Input: one byte choosing what the rest is read as, then the text.

#include "FuzzSupport.h"

#include "Base/StringUtilities.h"
#include "Base/URL.h"
#include "KPUIContact/KRPropertyGroupURLAddressItem.h"
#include "KPUIContact/KRPropertySendMessageAction.h"

namespace {

void checkURL(const base::URL& url) {
    std::optional<base::URL> again = base::URL::fromString(url.string());
    fuzz::check(again && *again == url, "an accepted URL does not read as itself", url.string());
    const std::string scheme = url.scheme();
    fuzz::check(scheme == base::lowercased(scheme), "a scheme is not in lower case", url.string());
    fuzz::check(scheme.empty() || url.isScheme(scheme), "a URL is not of its own scheme", url.string());
    fuzz::check(base::isValidUTF8(url.userVisibleString()), "a URL shows as text that is not UTF-8", url.string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    const bool blank = base::trimmedWhitespaceAndNewlines(text).empty();
    switch (data[0] % 3) {
    case 0: {
        std::optional<base::URL> url = base::URL::fromString(text);
        if (!url) return 0;
        fuzz::check(url->string() == text, "a URL read from text holds other text", url->string());
        checkURL(*url);
        return 0;
    }
    case 1: {
        std::optional<base::URL> typed = base::URL::fromUserTypedString(text);
        fuzz::check(typed.has_value() != blank, "a typed text that is not blank makes no URL, or a blank one does");
        if (typed) checkURL(*typed);
        std::optional<base::URL> web = KRPropertyGroupURLAddressItem::URLForTypedAddress(text);
        fuzz::check(web.has_value() != blank, "a typed web address that is not blank makes no URL");
        if (web) {
            fuzz::check(web->hasScheme(), "a typed web address makes a URL without a scheme", web->string());
            checkURL(*web);
        }
        return 0;
    }
    default: {
        std::optional<base::URL> message = KRPropertySendMessageAction::messageURLForDestination(text);
        fuzz::check(message.has_value(), "a destination makes no message URL");
        checkURL(*message);
        fuzz::check(message->isScheme("sms"), "a message URL is not an sms URL", message->string());
        if (base::isValidUTF8(text)) {
            std::optional<std::string> back = base::percentUnescaped(std::string_view(message->string()).substr(4));
            fuzz::check(back && *back == text, "a message URL loses its destination", message->string());
        }
        return 0;
    }
    }
}
