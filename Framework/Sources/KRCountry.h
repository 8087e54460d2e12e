#pragma once
// A country a postal address may be in, as the country pickers list it: its
// lower-case ISO code, its localised name and the name it sorts and sections
// by (the phonetic name, else the name itself).
//
// The lists are made from the platform's ISO codes, keeping only the
// countries the contacts database library has an address format for; the
// sections follow a localised indexed collation.

#include "Base/IndexedCollation.h"
#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRCountry : public base::Object {
public:
    static base::Ref<KRCountry> countryWithCode_name_phoneticName(std::string countryCode, std::string countryName,
                                                                  std::string phoneticCountryName) {
        return base::adoptRef(
            new KRCountry(std::move(countryCode), std::move(countryName), std::move(phoneticCountryName)));
    }

    const std::string& countryCode() const { return m_countryCode; }
    void setCountryCode(std::string code) { m_countryCode = std::move(code); }
    const std::string& countryName() const { return m_countryName; }
    void setCountryName(std::string name) { m_countryName = std::move(name); }
    const std::string& phoneticCountryName() const { return m_phoneticCountryName; }
    void setPhoneticCountryName(std::string name) { m_phoneticCountryName = std::move(name); }

    std::string description() const override;

    // How a picker turns a name key of a format dictionary into text: the
    // localised text, or nothing when there is no localisation for it.
    using NameLocalizer = std::function<std::optional<std::string>(const std::string& key)>;
    // How a picker finds a country's format dictionary (lower-case code).
    using FormatLookup = std::function<const base::Dictionary*(const std::string& countryCode)>;
    // Every country with a format, in the order of the platform's ISO codes.
    // A phonetic name without a localisation (or whose localisation is the key
    // itself) is the country's name.
    template <typename T = KRCountry>
    static std::vector<base::Ref<T>> countriesWithAddressFormats(const FormatLookup& formats,
                                                                 const NameLocalizer& localize);
    // One list per section title of the collation, each sorted by the
    // collation on the phonetic name.
    template <typename T = KRCountry>
    static std::vector<std::vector<base::Ref<T>>> sectionsForCountries(const std::vector<base::Ref<T>>& countries,
                                                                       const base::IndexedCollation& collation);

protected:
    KRCountry(std::string countryCode, std::string countryName, std::string phoneticCountryName)
        : m_countryCode(std::move(countryCode)), m_countryName(std::move(countryName)),
          m_phoneticCountryName(std::move(phoneticCountryName)) {}

private:
    // The three strings of each listed country, in ISO order.
    struct Entry {
        std::string code, name, phoneticName;
    };
    static std::vector<Entry> entriesWithAddressFormats(const FormatLookup& formats, const NameLocalizer& localize);
    // Section of each element (by phonetic name), then each section sorted.
    static std::vector<std::vector<size_t>> sectionIndexes(const std::vector<std::string>& phoneticNames,
                                                           const base::IndexedCollation& collation);

    std::string m_countryCode, m_countryName, m_phoneticCountryName;
};

template <typename T>
std::vector<base::Ref<T>> KRCountry::countriesWithAddressFormats(const FormatLookup& formats,
                                                                 const NameLocalizer& localize) {
    std::vector<base::Ref<T>> countries;
    for (Entry& entry : entriesWithAddressFormats(formats, localize))
        countries.push_back(T::countryWithCode_name_phoneticName(std::move(entry.code), std::move(entry.name),
                                                                 std::move(entry.phoneticName)));
    return countries;
}

template <typename T>
std::vector<std::vector<base::Ref<T>>> KRCountry::sectionsForCountries(const std::vector<base::Ref<T>>& countries,
                                                                       const base::IndexedCollation& collation) {
    std::vector<std::string> names;
    names.reserve(countries.size());
    for (const base::Ref<T>& country : countries) names.push_back(country->phoneticCountryName());
    std::vector<std::vector<base::Ref<T>>> sections;
    for (const std::vector<size_t>& indexes : sectionIndexes(names, collation)) {
        std::vector<base::Ref<T>>& section = sections.emplace_back();
        for (size_t index : indexes) section.push_back(countries[index]);
    }
    return sections;
}
