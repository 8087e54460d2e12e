/*
 * Reads the row's text as a web address through one shared helper, so the address shown and the
 * address opened come from the same parse.
 */
#include "KPUIContact/KRPropertyGroupURLAddressItem.h"

std::optional<base::URL> KRPropertyGroupURLAddressItem::URLForTypedAddress(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return base::URL::webURLFromUserTypedString(text);
}

std::optional<std::string> KRPropertyGroupURLAddressItem::displayStringForValue(const base::Value& value) const {
    const std::string* text = value.asString();
    if (!text) return KRPropertyGroupItem::displayStringForValue(value);
    std::optional<base::URL> url = URLForTypedAddress(*text);
    // Text that cannot be read as a URL is shown exactly as typed, though a tap on it then opens
    // nothing.
    return url ? url->userVisibleString() : *text;
}

std::optional<base::URL> KRPropertyGroupURLAddressItem::defaultActionURL() const {
    const std::string* text = labeledValue()->value().asString();
    return text ? URLForTypedAddress(*text) : std::nullopt;
}
