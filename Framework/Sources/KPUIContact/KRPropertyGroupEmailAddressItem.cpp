#include "KPUIContact/KRPropertyGroupEmailAddressItem.h"

#include "Base/StringUtilities.h"

std::optional<base::URL> KRPropertyGroupEmailAddressItem::defaultActionURL() const {
    const std::string* address = labeledValue()->value().asString();
    return address ? mailURLForAddress(*address) : std::nullopt;
}

std::optional<base::URL> KRPropertyGroupEmailAddressItem::mailURLForAddress(std::string_view address) {
    if (address.empty()) return std::nullopt;
    // Every reserved character but the one that parts the name from the domain.
    return base::URL::fromString("mailto:" + base::percentEscaped(address, "!*'();:&=+$,/?#[]"));
}
