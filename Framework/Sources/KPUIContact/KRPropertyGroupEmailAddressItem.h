#pragma once
// An e-mail row: a tap writes a message to the address.

#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupEmailAddressItem final : public KRPropertyGroupItem {
public:
    // "mailto:" and the address as one URL component: nothing in the address
    // (a "?", a "," or a "#") can add headers or recipients.
    std::optional<base::URL> defaultActionURL() const override;
    // The same address for any e-mail address; nothing for an empty one.
    static std::optional<base::URL> mailURLForAddress(std::string_view address);

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
