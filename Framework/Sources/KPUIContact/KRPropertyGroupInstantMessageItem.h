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

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
