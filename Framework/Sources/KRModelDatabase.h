#pragma once
// What the contact list model asks of the contacts database, in one place:
// the collator and its section headers, the section offsets of the whole
// database, pages of people by global offset, the people of groups and
// sources, a person's sort-section key and the data generation.
//
// Every answer that describes rows carries the data generation it was read
// at, so a reader on another handle can tell that the rows moved under it.
//
// Loader calls pass the loader's own handle; each handle uses its own collator.

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRSortKey.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KRModelDatabase {

// The sort key bytes of a text by the handle's collator.
std::string createSortKey(KRKinrollRef kinroll, std::string_view text);
// The section header lists of the collator: each dictionary holds "Headers",
// an array of header strings.
std::vector<base::Dictionary> copySectionHeaderDictionaries(KRKinrollRef kinroll);

struct SectionOffsets {
    std::vector<std::optional<std::string>> sortKeys;  // sort-section key bytes of each section
    std::vector<uint32_t> counts;                      // rows of each section
    int64_t generation = 0;
};
// The sections of all people in `ordering` (0 first name, else last name).
std::optional<SectionOffsets> copyArrayOfSectionListOffsets(KRKinrollRef kinroll, int ordering);

struct Page {
    std::vector<base::Ref<KRRecord>> people;  // for making rows: `kinroll`'s people or snapshots
    int64_t generation = 0;
};
// The people at [offset, offset + count) of the name sort; fewer at the end.
Page copyArrayOfPreferredNamePeopleAtOffset(KRKinrollRef kinroll, uint32_t offset, uint32_t count, int ordering);
// Every person of the groups and sources, each once, in the name sort.
std::vector<base::Ref<KRRecord>> copyArrayOfPreferredNamePeopleForGroupsAndSources(
    KRKinrollRef kinroll, const std::vector<base::Ref<KRRecord>>& groups, const std::vector<base::Ref<KRRecord>>& sources,
    int ordering);

// The person's sort-section key bytes in `ordering`: the stored value, or, for
// a person the database has stored none for, the key of its section computed
// from its names.
std::optional<std::string> copySortSectionKey(KRRecordRef person, int ordering);

int64_t dataGeneration(KRKinrollRef kinroll);
// Recomputes the stored sort data of every person; whether it was written.
bool forceResetSortData(KRKinrollRef kinroll);
// Whether the stored sort data was made for another locale than the current
// one (or by an earlier version), and its rebuild through a handle of its own
// on the directory (for a worker).
bool sortDataIsOutdated(KRKinrollRef kinroll);
bool rebuildSortDataInDirectory(const std::string& directory);

}  // namespace KRModelDatabase
