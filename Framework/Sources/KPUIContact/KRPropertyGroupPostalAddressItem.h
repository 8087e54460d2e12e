#pragma once
// A postal-address row: shown in its country's format. A minimal address
// (a city, a postal code, ...) merges with a fuller one it agrees with. A tap
// opens the map at the address.

#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupPostalAddressItem final : public KRPropertyGroupItem {
public:
    base::RefPtr<KPPostalAddress> address() const { return valueAs<KPPostalAddress>(); }

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    base::Value normalizedValue() const override;
    // An address of nothing but its country (the editor fills in the
    // country's name and code itself) is saved as no address.
    bool hasValueToSave(const base::Value& value) const override;
    // Both modes: one address is minimal and the two agree where both have a
    // part. In editing, rows of one contact never merge: the row would stand
    // for two entries of that contact and an edit would rewrite both.
    bool isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool editing) const override;
    std::optional<base::URL> defaultActionURL() const override;
    // The map at an address written on one line: "MapURLFormat" of the
    // framework's "KRURLFormats" (read once) filled with the line as one URL
    // component, the record identifier and the entry identifier. Nothing
    // when the framework has no such format.
    static std::optional<base::URL> mapURLForAddress_recordID_identifier(std::string_view line, KRRecordID recordID,
                                                                         KRMultiValueIdentifier identifier);

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
