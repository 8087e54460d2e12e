#pragma once
// A social-profile row: shown by display name, user name ("@name" on
// Twitter) or user identifier, labelled by service. A tap opens the service's
// application when one is installed, else the profile's web address.

#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupSocialProfileItem final : public KRPropertyGroupItem {
public:
    base::RefPtr<KPSocialProfile> profile() const { return valueAs<KPSocialProfile>(); }

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    std::optional<std::string> editingStringValue() const override;
    base::Value valueForDisplayString(const std::string& text) const override;
    std::optional<std::string> displayLabel() const override;
    bool isEquivalentToItem(const KRPropertyGroupItem* other) const override;
    // The user name and identifier go into the application addresses as one
    // URL component each; a stored profile address opens only with a web scheme.
    std::optional<base::URL> defaultActionURL() const override;

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
