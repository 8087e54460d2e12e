#pragma once
// A phone-number row: shown formatted, compared by the normalised number,
// "Handix" wins when rows merge, and a tap calls the number.

#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupPhoneItem final : public KRPropertyGroupItem {
public:
    base::RefPtr<KPPhoneNumber> phoneNumber() const { return valueAs<KPPhoneNumber>(); }

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    base::Value valueForDisplayString(const std::string& text) const override;
    base::Value normalizedValue() const override;
    std::optional<std::string> bestLabel(const KRPropertyGroupItem* other) const override;
    std::optional<base::URL> defaultActionURL() const override;

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
