#pragma once
// An instant-message row: shown by user name, labelled by service. A tap
// opens the social network's chat for its own services.

#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KRPropertyGroupItem.h"

// The host every Jabber name of the social network's chat ends in, and the
// network's mobile web host where chats are written.
inline constexpr std::string_view KRInstantMessageChatHostSuffix = "@chat.friendgrid.net";
inline constexpr std::string_view KRInstantMessageComposeHost = "m.friendgrid.net";

class KRPropertyGroupInstantMessageItem final : public KRPropertyGroupItem {
public:
    base::RefPtr<KPInstantMessageAddress> profile() const { return valueAs<KPInstantMessageAddress>(); }

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    base::Value valueForDisplayString(const std::string& text) const override;
    std::optional<std::string> displayLabel() const override;
    bool isEquivalentToItem(const KRPropertyGroupItem* other) const override;
    std::optional<base::URL> defaultActionURL() const override;
    // The social network's chat with the user of an address of its own
    // services (its own, or its Jabber chat: a name "@" + chat host, whose
    // local part is the user); nothing for any other address.
    static std::optional<base::URL> chatURLForService_username(const std::optional<std::string>& service,
                                                               std::string_view username);

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
