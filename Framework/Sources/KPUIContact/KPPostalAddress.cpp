/*
 * Reads, writes, compares and formats a postal address held as a dictionary. The getters and
 * setters go through the shared string helpers with one key each, so the dictionary is the sole
 * state and nothing is cached: formatting, equality and hashing see its current contents. Layout,
 * default country and keyboard settings come from the database library, which is handed the
 * dictionary or a country code. The mutable subclass adds no state, just setters over the same
 * dictionary.
 */
#include "KPUIContact/KPPostalAddress.h"

#include "Base/Bundle.h"
#include "Base/Countries.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "KPUIContact/KPValueKeys.h"
#include "KRAddressFormatting.h"

#include <functional>

base::Ref<KPPostalAddress> KPPostalAddress::postalAddress() {
    return base::adoptRef(new KPPostalAddress(base::Dictionary()));
}

base::Ref<KPPostalAddress> KPPostalAddress::postalAddressWithDictionary(const base::Dictionary& dictionary) {
    return base::adoptRef(new KPPostalAddress(dictionary));
}

std::optional<std::string> KPPostalAddress::street() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressStreet);
}
std::optional<std::string> KPPostalAddress::city() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressCity);
}
std::optional<std::string> KPPostalAddress::state() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressState);
}
std::optional<std::string> KPPostalAddress::postalCode() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressZIP);
}
std::optional<std::string> KPPostalAddress::country() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressCountry);
}
std::optional<std::string> KPPostalAddress::ISOCountryCode() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kAddressCountryCode);
}

std::string KPPostalAddress::formattedAddress() const {
    return KRCreateStringWithAddressDictionary(&m_dictionary, false);
}

std::string KPPostalAddress::formattedAddressSinleLine() const { return KRCreateStringForAddress(&m_dictionary, false); }

// The country comes from the stored ISO code alone; the country name is not consulted. An address
// with a country name but no code therefore gets the default country's settings.
std::optional<base::Dictionary> KPPostalAddress::keyboardSettingsForAddressPart(std::string_view addressPartKey) const {
    const std::string code = ISOCountryCode().value_or(defaultCountryCode());
    const base::Dictionary* settings =
        KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(code, addressPartKey);
    // A null result becomes none, and found settings are returned by value, so the caller handles
    // no library pointer.
    return settings ? std::optional(*settings) : std::nullopt;
}

// Builds a new object, since setAddressDictionary can change even the base class. Called on a
// mutable address, it still gives a plain KPPostalAddress.
base::Ref<KPPostalAddress> KPPostalAddress::copy() const { return base::adoptRef(new KPPostalAddress(m_dictionary)); }

base::Ref<KPMutablePostalAddress> KPPostalAddress::mutableCopy() const {
    return KPMutablePostalAddress::postalAddressWithDictionary(m_dictionary);
}

// Compares what the getters return, not the dictionaries: a key no getter reads makes no
// difference, and a non-string value equals a missing one. A missing part and an empty string do
// differ. The cast also accepts the mutable subclass, so a mutable and a plain address with the
// same parts are equal.
bool KPPostalAddress::isEqual(const base::Object* other) const {
    const auto* address = dynamic_cast<const KPPostalAddress*>(other);
    if (!address) return false;
    return street() == address->street() && subLocality() == address->subLocality() && city() == address->city() &&
           subAdministrativeArea() == address->subAdministrativeArea() && state() == address->state() &&
           postalCode() == address->postalCode() && country() == address->country() &&
           ISOCountryCode() == address->ISOCountryCode();
}

// Must use no part that isEqual ignores. The two parts left out here read as none for each
// address, so they cannot tell two apart. Changing a part changes the hash, so an address must not
// be altered while it is a key in a hashed container.
size_t KPPostalAddress::hash() const {
    std::hash<std::string> h;
    size_t result = 0;
    // Multiplying by 31 makes the order of parts count, so the same text as city or as state
    // normally hashes differently. A missing part adds 7: with all six missing the result runs 7,
    // 224, 6951, 215488, 6680135, 207084192.
    for (const std::optional<std::string>& part : {street(), city(), state(), postalCode(), country(), ISOCountryCode()})
        result = result * 31 + (part ? h(*part) : 7);
    return result;
}

std::string KPPostalAddress::description() const {
    return base::format("<%@ %p> %@", className(), base::FormatArg::pointer(this), formattedAddressSinleLine());
}

std::string KPPostalAddress::defaultCountryCode() { return KRDefaultCountryCode(); }

const base::Dictionary& KPPostalAddress::addressFormatsDictionary() {
    return KRKinrollGetSharedAddressFormatsDictionary();
}

// A code without an address format gives an empty string at once; the platform's name is tried
// just for codes that have a format with a string under COUNTRY.
std::string KPPostalAddress::localizedCountryNameForCountryCode(std::string_view countryCode) {
    const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(base::lowercased(countryCode));
    if (!format) return std::string();
    const base::Value* name = format->find("COUNTRY");
    if (!name || !name->isString()) return std::string();
    std::string localized =
        base::Bundle::databaseBundle()->localizedStringForKey_value_table(*name->asString(), "", "Localized");
    // The database library names few countries in its own tables: the others
    // take the platform's name in the current locale.
    return localized.empty() ? base::Countries::displayName(countryCode) : localized;
}

// Passes the code on as given, without the lowercasing that localizedCountryNameForCountryCode
// does first.
const base::Dictionary* KPPostalAddress::localizedAddressFormatDictionaryForCountryCode(std::string_view countryCode) {
    return KRGetLocalizedAddressFormatDictionaryForCountryCode(countryCode);
}

base::Ref<KPMutablePostalAddress> KPMutablePostalAddress::postalAddress() {
    return base::adoptRef(new KPMutablePostalAddress(base::Dictionary()));
}

base::Ref<KPMutablePostalAddress> KPMutablePostalAddress::postalAddressWithDictionary(
    const base::Dictionary& dictionary) {
    return base::adoptRef(new KPMutablePostalAddress(dictionary));
}

void KPMutablePostalAddress::setStreet(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressStreet, std::move(v));
}
void KPMutablePostalAddress::setCity(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressCity, std::move(v));
}
void KPMutablePostalAddress::setState(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressState, std::move(v));
}
void KPMutablePostalAddress::setPostalCode(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressZIP, std::move(v));
}
// Leaves the ISO code alone. A caller that changes country must set both, or
// keyboardSettingsForAddressPart goes on using the old code.
void KPMutablePostalAddress::setCountry(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressCountry, std::move(v));
}
void KPMutablePostalAddress::setISOCountryCode(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kAddressCountryCode, std::move(v));
}
