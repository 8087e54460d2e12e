/*
 * Builds the plain data behind the country lists: string entries for the countries that have an
 * address format, and index lists that group and sort names by a collation. The templates in the
 * header turn both into objects of the caller's country type, so nothing here depends on that
 * type.
 */
#include "KRCountry.h"

#include "Base/Countries.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"

std::string KRCountry::description() const { return base::format("<%@ %@>", className(), m_countryCode); }

std::vector<KRCountry::Entry> KRCountry::entriesWithAddressFormats(const FormatLookup& formats,
                                                                   const NameLocalizer& localize) {
    std::vector<Entry> entries;
    for (const std::string& isoCode : base::Countries::isoCountryCodes()) {
        std::string code = base::lowercased(isoCode);
        const base::Dictionary* format = formats(code);
        if (!format) continue;
        const std::string nameKey = format->get("COUNTRY").stringOr();
        std::string name = localize(nameKey).value_or(std::string());
        // Without a localisation of its own the country takes the platform's
        // name for it in the current locale.
        if (name.empty()) name = base::Countries::displayName(code);
        if (name.empty()) name = nameKey;
        const std::string phoneticKey = format->get("PHONETIC_COUNTRY").stringOr();
        std::optional<std::string> phonetic = phoneticKey.empty() ? std::nullopt : localize(phoneticKey);
        // The name is final by now, so a missing, empty or unlocalised phonetic name can take it
        // and the country still sorts under its displayed name.
        if (!phonetic || phonetic->empty() || *phonetic == phoneticKey) phonetic = name;
        entries.push_back(Entry{std::move(code), std::move(name), std::move(*phonetic)});
    }
    return entries;
}

std::vector<std::vector<size_t>> KRCountry::sectionIndexes(const std::vector<std::string>& phoneticNames,
                                                           const base::IndexedCollation& collation) {
    std::vector<std::vector<size_t>> sections(collation.sectionTitles().size());
    // Leaves before the clamp below, where size() - 1 would wrap around for an empty list.
    if (sections.empty()) return sections;
    // Indexes are grouped rather than names, so the caller can map them back: with sections A and
    // C, the names Chad, Austria, Canada give A {1} and C {0, 2}, which sorting turns into {2, 0}.
    for (size_t i = 0; i < phoneticNames.size(); ++i)
        sections[std::min(collation.sectionForString(phoneticNames[i]), sections.size() - 1)].push_back(i);
    for (std::vector<size_t>& section : sections)
        section =
            collation.sortedArray<size_t>(std::move(section), [&](const size_t& index) { return phoneticNames[index]; });
    return sections;
}
