#pragma once
// The contact list's reads: sections, section offsets and pages of rows.
//
// Rows are the listed people of the database: one per link set (its preferred
// person for the name; an unlinked person stands for itself), none of a
// searchable directory source. They are ordered by section (the collator's
// sections, "#" last), then by sort key, then by identifier. Sort data is
// computed when a person is saved, with the collator of the saving handle.
// When the stored sort data was made for another locale than the handle's,
// reading the section offsets rebuilds it first (one commit).
//
// Generations: every commit to the file counts one generation
// (KRKinrollGetDataGeneration). Offsets and pages answer the generation they
// were read from, each inside one read of the file, so a reader on another
// connection sees whether the data moved between its offsets and its pages.
//
// Paging: a page costs O(count), whatever its offset. The first read of a
// generation in the process walks the list index once and keeps every 64th
// row's key (shared by every handle of the process on the same directory); a
// page then starts from the nearest kept key.

#include "ContactsDatabase/KRSortKey.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <vector>

// The handle's collator (the current locale's), borrowed from the handle.
KRCollator* KRKinrollGetCollator(KRKinrollRef kinroll);

// One dictionary per index jump, in index order; each has "Headers" (an array
// of one header string). "#" is last.
[[nodiscard]] base::Array KRKinrollCopySectionHeaderDictionaries(KRKinrollRef kinroll, const base::Dictionary* options);
// The index letters of the handle's collator, or of the current locale for
// nullptr, without the "#" that follows them (the list's index adds it).
[[nodiscard]] std::vector<std::string> KRKinrollCopySectionIndices(KRKinrollRef kinroll);

struct KRSectionListOffsets {
    std::vector<base::Data> sectionSortKeys;  // KRCreateSortKey of each non-empty section's header
    std::vector<int64_t> rowCounts;           // rows of each, in row order
    int64_t generation = 0;                   // the data generation they describe
};
// Nothing when the database cannot be read.
[[nodiscard]] std::optional<KRSectionListOffsets> KRCopyArrayOfSectionListOffsets(KRKinrollRef kinroll, int ordering);

// The listed people at global rows offset ..< offset + count (fewer at the
// end). `generation`, when given, receives the generation the rows come from.
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRCopyArrayOfPreferredNamePeopleAtOffset(KRKinrollRef kinroll,
                                                                                        int64_t offset, int64_t count,
                                                                                        int ordering,
                                                                                        int64_t* generation = nullptr);
// The same rows for making list rows of: a person the handle has loaded is the
// handle's object (with its pending changes); any other is a snapshot of the
// person's stored single values (names, kind, sort sections) that belongs to
// no handle, so reading a long stretch of the list leaves nothing behind in
// the handle. A snapshot answers no multi-value and keeps nothing written to it.
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(
    KRKinrollRef kinroll, int64_t offset, int64_t count, int ordering, int64_t* generation = nullptr);

// The rows of a filter: the listed people standing for the members of
// `groups` and the people of `sources`, in list order, each once. Nothing
// when both lists are empty.
[[nodiscard]] std::optional<std::vector<base::Ref<KRRecord>>>
KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(KRKinrollRef kinroll,
                                                                           const std::vector<KRRecordRef>& groups,
                                                                           const std::vector<KRRecordRef>& sources,
                                                                           int ordering);

// Recomputes every person's sort data and name tokens for the current locale
// in one commit. Change callbacks are not raised (other handles see the
// commit as an external change).
bool KRKinrollForceResetSortData(KRKinrollRef kinroll, KRErrorOut error = nullptr);

// Sort data depends on the collation locale and name tokens on this library's
// folding; the database names the locale and version its data was made for.
// Lists read data of another locale in its own order until it is made again.
//
// Whether the handle's database holds data made for a locale other than the
// current one, or by an earlier version (false while nothing is sorted yet).
bool KRKinrollSortDataIsOutdated(KRKinrollRef kinroll);
// KRKinrollForceResetSortData through a handle of its own on `directory`, so
// that it may run on a worker while other handles on the directory are in use
// (they see the commit as an external change, and their collator follows).
// Nothing is written when the data is not outdated (any more).
bool KRKinrollRebuildSortData(const std::string& directory, KRErrorOut error = nullptr);
