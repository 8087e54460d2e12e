#pragma once
// A web-address row: shown and opened as the typed address read as a URL
// (with "http://" put in front when it has no scheme).

#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupURLAddressItem final : public KRPropertyGroupItem {
public:
    // Nothing for an empty text.
    static std::optional<base::URL> URLForTypedAddress(std::string_view text);

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    std::optional<base::URL> defaultActionURL() const override;

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
