#pragma once
// Data the database derives from a person's values and stores beside them:
// sort keys and section indexes for both orderings, the sort-section keys read
// back through kKRPersonFirstSortSectionProperty /
// kKRPersonLastSortSectionProperty, and the tokens name search matches.
//
// KRComputePersonDerivedData is called during every save for each person the
// save adds or changes, inside the save's transaction, after the person's new
// values are visible through KRRecordCopyValueUnfiltered. What it fills is
// written in the same transaction. Sort data follows the collator of the
// person's handle (that of the locale the stored data was made for).
//
// Name tokens: every word of the name fields (first, middle, last, their
// phonetic forms, nickname, organisation), case, accents and the strokes of
// Latin letters folded ("Ø" as "o", "Ł" as "l"), each emoji sequence (a ZWJ
// family, a flag, a keycap) a word of its own, plus the Pinyin reading of Han
// names; search matches typed words, folded alike, as prefixes of them.

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRCollator;

namespace kr_detail {
// Stored with the data (setting "derived_version"; a file without it holds
// version 1). Raised whenever the same values give other derived data, so
// that stored data of an earlier version is made again: 2 made emoji words
// and folded the strokes of Latin letters.
inline constexpr int kDerivedDataVersion = 2;

struct DerivedData {
    std::optional<base::Data> firstSortKey;      // ordering 0 (first name)
    std::optional<base::Data> lastSortKey;       // ordering 1 (last name)
    std::optional<base::Data> firstSortSection;  // sort key of the section header, ordering 0
    std::optional<base::Data> lastSortSection;
    int firstSection = 0;  // index of the section header, ordering 0
    int lastSection = 0;
    bool inSearchableSource = false;  // people of a directory source are never listed
    std::vector<std::string> nameTokens;
};

// The folded words of a name or of typed search text.
std::vector<std::string> nameSearchTokens(std::string_view text);
}  // namespace kr_detail

void KRComputePersonDerivedData(KRRecordRef person, kr_detail::DerivedData& out);
// The same, with an explicit collator (for a person outside any handle).
void KRComputePersonDerivedDataWithCollator(KRRecordRef person, const KRCollator& collator, kr_detail::DerivedData& out);
