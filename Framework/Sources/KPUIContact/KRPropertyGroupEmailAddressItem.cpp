#include "KPUIContact/KRPropertyGroupEmailAddressItem.h"

#include "Base/StringUtilities.h"

std::optional<base::URL> KRPropertyGroupEmailAddressItem::defaultActionURL() const {
    const std::string* address = labeledValue()->value().asString();
    if (!address || address->empty()) return std::nullopt;
    // Every reserved character but the one that parts the name from the domain.
    return base::URL::fromString("mailto:" + base::percentEscaped(*address, "!*'();:&=+$,/?#[]"));
}
