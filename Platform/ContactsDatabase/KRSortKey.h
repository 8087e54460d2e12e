#pragma once
// Sort keys and sections of people in a list.
//
// A KRCollator holds one locale's ICU collator and alphabetic index. Rows of
// a list are ordered by section (the index's order, "#" last) and within a
// section by the sort key of the person's sort string. A person's sort-section
// value is byte for byte the sort key of its section's header, so the list can
// find its section by comparing keys.
//
// Sort strings are made when a person is written: each name part, trimmed of
// blanks, is replaced by its phonetic form when it has one, and Han characters
// of a Chinese locale indexed by Pinyin initials by their Pinyin reading (a
// Chinese index of stroke counts keeps the characters), so nothing is
// transliterated while a list is read.

#include "Base/IndexedCollation.h"
#include "Base/Object.h"
#include "Base/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KRCollator : public base::Object {
public:
    // The current locale's collator when no identifier is given.
    static base::Ref<KRCollator> create(std::string_view localeIdentifier = {});
    ~KRCollator() override;

    const std::string& localeIdentifier() const { return m_localeIdentifier; }
    // The section headers in index order; "#" is the last.
    const std::vector<std::string>& sectionHeaders() const { return m_collation->sectionTitles(); }
    // The sort key of each header, in the same order.
    const std::vector<std::string>& sectionHeaderSortKeys() const { return m_headerKeys; }
    size_t sectionIndexForString(std::string_view sortString) const { return m_collation->sectionForString(sortString); }
    const base::IndexedCollation& indexedCollation() const { return *m_collation; }

    // The collation key bytes (without ICU's closing zero byte), compared as
    // byte strings.
    std::string sortKey(std::string_view text) const;

protected:
    explicit KRCollator(std::string_view localeIdentifier);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_localeIdentifier;
    base::Ref<base::IndexedCollation> m_collation;
    std::vector<std::string> m_headerKeys;
};

// The bytes of the collation key of `string`.
std::string KRCreateSortKey(std::string_view string, const KRCollator& collator);

// The name fields a list sorts by.
struct KRSortNameFields {
    std::string firstName, middleName, lastName;
    std::string firstNamePhonetic, middleNamePhonetic, lastNamePhonetic;
    std::string organization, nickname;
    int kind = 0;  // 1: an organisation, listed by its organisation name
};

// What is stored with a person for one sort ordering (0 first name first,
// otherwise last name first).
struct KRPersonSortData {
    std::string sortString;   // the text the person is sorted by
    std::string sortKey;      // KRCreateSortKey of sortString
    size_t sectionIndex = 0;  // into the collator's section headers
    std::string sectionKey;   // KRCreateSortKey of that section's header
};

KRPersonSortData KRComputePersonSortData(const KRSortNameFields& name, int ordering, const KRCollator& collator);
