/*
 * Shows a postal address as text, decides whether it is worth saving and whether it can share a
 * row with another address, and builds the map URL for it. The text made for display is also the
 * basis of the comparison key, so a change to formatting changes the key too. Merging instead
 * looks at the separate parts of the address. The map URL has its own path, from the address on a
 * single line through a format read from the framework's bundle.
 */
#include "KPUIContact/KRPropertyGroupPostalAddressItem.h"

#include "Base/Format.h"
#include "Base/Once.h"
#include "Base/PropertyList.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "KRFrameworkBundles.h"

namespace {

// "MapURLFormat" of the framework's "KRURLFormats" (read once): the address,
// the record identifier and the entry identifier, in that order.
const std::string& mapURLFormat() {
    static base::OnceValue<std::string> format;
    // A missing file, an unreadable list and a missing key all end as an empty string, which the
    // URL builder turns into no URL.
    return format.get([] {
        std::optional<std::filesystem::path> path = KRKinrollUIBundle()->pathForResource_ofType("KRURLFormats", "plist");
        std::optional<base::Value> contents = path ? base::PropertyList::readFile(*path) : std::nullopt;
        const base::Dictionary* root = contents ? contents->asDictionary() : nullptr;
        return root ? root->get("MapURLFormat").stringOr() : std::string();
    });
}

bool isMinimal(const KPPostalAddress& address) {
    return !address.street() && !address.subLocality() && !address.subAdministrativeArea();
}

// A missing part agrees with anything, so agreement does not carry over: "Oslo" agrees with no
// city, and no city with "Bergen", but "Oslo" does not agree with "Bergen".
bool agree(const std::optional<std::string>& a, const std::optional<std::string>& b) { return !a || !b || a == b; }

}  // namespace

std::optional<std::string> KRPropertyGroupPostalAddressItem::displayStringForValue(const base::Value& value) const {
    base::RefPtr<KPPostalAddress> address = value.asObjectOf<KPPostalAddress>();
    if (!address) return KRPropertyGroupItem::displayStringForValue(value);
    std::string formatted = address->formattedAddress();
    if (!formatted.empty()) return formatted;
    // When the formatter gives no text, the string parts are joined in the dictionary's order; an
    // address without any gives an empty string, not nothing.
    std::vector<std::string> parts;
    for (const auto& [key, part] : address->addressDictionary())
        if (const std::string* text = part.asString()) parts.push_back(*text);
    return base::join(parts, " ");
}

base::Value KRPropertyGroupPostalAddressItem::normalizedValue() const {
    std::optional<std::string> shown = displayValue();
    if (!shown) return {};
    // The pair "\r\n" has to go first: replacing "\r" before it would turn one line break into
    // two.
    return base::Value(base::replacingOccurrences(base::replacingOccurrences(*shown, "\r\n", "\n"), "\r", "\n"));
}

bool KRPropertyGroupPostalAddressItem::hasValueToSave(const base::Value& value) const {
    if (!KRPropertyGroupItem::hasValueToSave(value)) return false;
    base::RefPtr<KPPostalAddress> address = value.asObjectOf<KPPostalAddress>();
    if (!address) return true;
    for (const auto& [key, part] : address->addressDictionary()) {
        // Skipped because a country alone does not make an address worth saving.
        if (key == kKRPersonAddressCountryKey || key == kKRPersonAddressCountryCodeKey) continue;
        if (const std::string* text = part.asString(); text && !base::trimmedWhitespaceAndNewlines(*text).empty())
            return true;
    }
    return false;
}

bool KRPropertyGroupPostalAddressItem::isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other,
                                                                      bool editing) const {
    // The cast also turns a null `other` into a null row.
    const auto* row = dynamic_cast<const KRPropertyGroupPostalAddressItem*>(other);
    if (!row) return false;
    if (editing && sharesContactWith(*row)) return false;
    base::RefPtr<KPPostalAddress> mine = address(), theirs = row->address();
    if (!mine || !theirs) return false;
    // Two addresses that both have a street or another fine part stop here, even when equal. A
    // lone city "Oslo" passes against a street in "Oslo" with a postal code, and then merges
    // because the missing code agrees.
    if (!isMinimal(*mine) && !isMinimal(*theirs)) return false;
    return agree(mine->city(), theirs->city()) && agree(mine->postalCode(), theirs->postalCode()) &&
           agree(mine->state(), theirs->state()) && agree(mine->country(), theirs->country()) &&
           agree(mine->ISOCountryCode(), theirs->ISOCountryCode());
}

std::optional<base::URL> KRPropertyGroupPostalAddressItem::defaultActionURL() const {
    base::RefPtr<KPPostalAddress> postal = address();
    if (!postal) return std::nullopt;
    return mapURLForAddress_recordID_identifier(postal->formattedAddressSinleLine(),
                                                contact() ? contact()->recordID() : -1,
                                                labeledValue()->multiValueIdentifier());
}

std::optional<base::URL> KRPropertyGroupPostalAddressItem::mapURLForAddress_recordID_identifier(
    std::string_view line, KRRecordID recordID, KRMultiValueIdentifier identifier) {
    const std::string& format = mapURLFormat();
    if (format.empty()) return std::nullopt;
    // One query value: nothing in the address can add parameters of its own.
    // The format is filled by substitution only; the escaped line is not read
    // as a format again.
    return base::URL::fromString(base::format(format, escapedURLComponent(line), recordID, identifier));
}
