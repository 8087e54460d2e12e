#pragma once
// A locale's indexed collation for sectioned lists (ICU AlphabeticIndex and
// Collator): section titles, index titles, the section a string belongs to, and
// sorting by the locale's rules.
//
// Sections: one per letter of the locale's index (for a locale whose script is
// not Latin, the Latin letters as well), then "#" for everything else (digits,
// symbols, letters of other scripts). Index titles are the section titles.
//
// The index's own letters are those of the locale alone, without the Latin
// letters added beside them: they say which scripts the index is made of
// (Latin for English or for Chinese indexed by Pinyin initials, kana for
// Japanese, Han for Chinese indexed by stroke count).

#include "Base/Object.h"
#include "Base/Ref.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class IndexedCollation : public Object {
public:
    // A collation for the current locale; a new one on each call.
    static Ref<IndexedCollation> currentCollation();
    static Ref<IndexedCollation> collationForLocale(std::string_view localeIdentifier);
    ~IndexedCollation() override;

    const std::vector<std::string>& sectionTitles() const { return m_sectionTitles; }
    const std::vector<std::string>& sectionIndexTitles() const { return m_sectionTitles; }
    // The section an index title leads to (an unknown title leads to the last).
    size_t sectionForSectionIndexTitleAtIndex(size_t indexTitleIndex) const;
    size_t sectionForString(std::string_view text) const;

    // The ICU script codes of the letters of the index's own titles.
    const std::set<int>& ownLetterScripts() const { return m_ownLetterScripts; }
    // Whether the index's own letters are Latin ones.
    bool isLatin() const;

    // The locale's order (<0, 0, >0); strings the locale's rules rank equal are
    // ordered by their code points, so only identical strings compare 0.
    int compare(std::string_view a, std::string_view b) const;

    // Sorted by the key each element gives, in the locale's order; elements
    // with identical keys keep their order.
    template <typename T>
    std::vector<T> sortedArray(std::vector<T> items, const std::function<std::string(const T&)>& key) const {
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return compare(key(a), key(b)) < 0; });
        return items;
    }
    std::vector<std::string> sortedStrings(std::vector<std::string> items) const {
        return sortedArray<std::string>(std::move(items), [](const std::string& s) { return s; });
    }

protected:
    explicit IndexedCollation(std::string_view localeIdentifier);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<std::string> m_sectionTitles;
    std::set<int> m_ownLetterScripts;
};

}  // namespace base
