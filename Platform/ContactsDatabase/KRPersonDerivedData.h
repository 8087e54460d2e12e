#pragma once
// Data the database derives from a person's values and stores beside them:
// sort keys for both orderings, the sort-section keys read back through
// kKRPersonFirstSortSectionProperty / kKRPersonLastSortSectionProperty, and
// the tokens name search matches.
//
// KRComputePersonDerivedData is called during every save for each person the
// save adds or changes, inside the save's transaction, after the person's new
// values are visible through KRRecordCopyValueUnfiltered. What it fills is
// written in the same transaction. A field left empty is stored as NULL.

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace kr_detail {
struct DerivedData {
    std::optional<base::Data> firstSortKey;      // ordering 0 (first name)
    std::optional<base::Data> lastSortKey;       // ordering 1 (last name)
    std::optional<base::Data> firstSortSection;  // sort key of the section header, ordering 0
    std::optional<base::Data> lastSortSection;
    std::vector<std::string> nameTokens;
};
}  // namespace kr_detail

void KRComputePersonDerivedData(KRRecordRef person, kr_detail::DerivedData& out);
