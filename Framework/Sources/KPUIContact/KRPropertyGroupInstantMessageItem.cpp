/*
 * Shows an instant-message address by its user name and service, and builds the chat URL opened by
 * a tap. The value is an address object holding both parts, so an edited name has to be put
 * together with the service again. Only addresses of the social network's services lead to a URL.
 */
#include "KPUIContact/KRPropertyGroupInstantMessageItem.h"

#include "Base/Format.h"
#include "Base/StringUtilities.h"


std::optional<std::string> KRPropertyGroupInstantMessageItem::displayStringForValue(const base::Value& value) const {
    base::RefPtr<KPInstantMessageAddress> address = value.asObjectOf<KPInstantMessageAddress>();
    // A value that is not an address object is shown by the base class's general rule.
    if (!address) return KRPropertyGroupItem::displayStringForValue(value);
    return address->username();
}

base::Value KRPropertyGroupInstantMessageItem::valueForDisplayString(const std::string& text) const {
    // The typed text replaces only the user name; the current service is carried over, or left
    // unset if there is no address yet.
    base::RefPtr<KPInstantMessageAddress> current = profile();
    return base::Value(base::RefPtr<base::Object>(KPInstantMessageAddress::instantMessageAddressWithUsername_service(
                                                      text, current ? current->service() : std::nullopt)
                                                      .ptr()));
}

std::optional<std::string> KRPropertyGroupInstantMessageItem::displayLabel() const {
    base::RefPtr<KPInstantMessageAddress> address = profile();
    // For a service "X" the key looked up is "X IM_SERVICE_NAME", with "X" itself as the default
    // text. Without a service the label is the property's name.
    return serviceLabel(address ? address->service() : std::nullopt, "%@ IM_SERVICE_NAME");
}

bool KRPropertyGroupInstantMessageItem::isEquivalentToItem(const KRPropertyGroupItem* other) const {
    return isEquivalentOrMatches<KPInstantMessageAddress>(
        other, [](const KPInstantMessageAddress& mine, const KPInstantMessageAddress& theirs) {
            // The service must be present, or two addresses lacking one would match on the user
            // name alone.
            return mine.service() && mine.service() == theirs.service() && mine.username() == theirs.username();
        });
}

std::optional<base::URL> KRPropertyGroupInstantMessageItem::defaultActionURL() const {
    base::RefPtr<KPInstantMessageAddress> address = profile();
    if (!address || !address->username()) return std::nullopt;
    return chatURLForService_username(address->service(), *address->username());
}

std::optional<base::URL> KRPropertyGroupInstantMessageItem::chatURLForService_username(
    const std::optional<std::string>& service, std::string_view name) {
    std::string userID;
    if (isService(service, KPInstantMessageServiceFacebook)) {
        userID = escapedURLComponent(name);
    } else if (isService(service, KPInstantMessageServiceJabber) && name.size() > KRInstantMessageChatHostSuffix.size() &&
               name.ends_with(KRInstantMessageChatHostSuffix)) {
        // The strict length test above means a name that is only the suffix gives no URL. For
        // "user1" followed by the suffix, the suffix is cut off and "user1" is escaped.
        userID = escapedURLComponent(name.substr(0, name.size() - KRInstantMessageChatHostSuffix.size()));
    } else {
        return std::nullopt;
    }
    return base::URL::fromString(base::format("https://%@/compose_message?uid=%@", KRInstantMessageComposeHost, userID));
}
