#pragma once
// A postal address over the database's address dictionary. A copy is a new
// address over a copy of the dictionary; the mutable subclass adds setters.
// Equal addresses hash alike. Values of the dictionary that are not strings
// read as absent.

#include "Base/Ref.h"
#include "Base/Value.h"

#include <optional>
#include <string>
#include <string_view>

class KPMutablePostalAddress;

class KPPostalAddress : public base::Object {
public:
    static base::Ref<KPPostalAddress> postalAddress();
    static base::Ref<KPPostalAddress> init() { return postalAddress(); }
    static base::Ref<KPPostalAddress> postalAddressWithDictionary(const base::Dictionary& dictionary);
    static base::Ref<KPPostalAddress> initWithDictionary(const base::Dictionary& dictionary) {
        return postalAddressWithDictionary(dictionary);
    }

    const base::Dictionary& addressDictionary() const { return m_dictionary; }
    void setAddressDictionary(base::Dictionary dictionary) { m_dictionary = std::move(dictionary); }

    std::optional<std::string> street() const;
    std::optional<std::string> city() const;
    std::optional<std::string> state() const;
    std::optional<std::string> postalCode() const;
    std::optional<std::string> country() const;
    std::optional<std::string> ISOCountryCode() const;
    std::optional<std::string> subLocality() const { return std::nullopt; }
    std::optional<std::string> subAdministrativeArea() const { return std::nullopt; }

    // The lines its country writes, without the country's name filled in.
    std::string formattedAddress() const;
    // On one line, without the country's name filled in.
    std::string formattedAddressSinleLine() const;
    // Keyboard settings of an address part in the address's country (else the
    // default country); nothing for an unknown part.
    std::optional<base::Dictionary> keyboardSettingsForAddressPart(std::string_view addressPartKey) const;

    base::Ref<KPPostalAddress> copy() const;
    base::Ref<KPMutablePostalAddress> mutableCopy() const;

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

    static std::string defaultCountryCode();
    static const base::Dictionary& addressFormatsDictionary();
    // The country's name from its format, localised in the database's bundle;
    // the code in any case; empty when unknown.
    static std::string localizedCountryNameForCountryCode(std::string_view countryCode);
    static const base::Dictionary* localizedAddressFormatDictionaryForCountryCode(std::string_view countryCode);

protected:
    explicit KPPostalAddress(base::Dictionary dictionary) : m_dictionary(std::move(dictionary)) {}
    base::Dictionary& dictionaryRef() { return m_dictionary; }
    const base::Dictionary& dictionaryRef() const { return m_dictionary; }

private:
    base::Dictionary m_dictionary;
};

class KPMutablePostalAddress final : public KPPostalAddress {
public:
    static base::Ref<KPMutablePostalAddress> postalAddress();
    static base::Ref<KPMutablePostalAddress> postalAddressWithDictionary(const base::Dictionary& dictionary);

    // None removes the key.
    void setStreet(std::optional<std::string> value);
    void setCity(std::optional<std::string> value);
    void setState(std::optional<std::string> value);
    void setPostalCode(std::optional<std::string> value);
    void setCountry(std::optional<std::string> value);
    void setISOCountryCode(std::optional<std::string> value);
    void setSubLocality(std::optional<std::string>) {}
    void setSubAdministrativeArea(std::optional<std::string>) {}

private:
    using KPPostalAddress::KPPostalAddress;
};
