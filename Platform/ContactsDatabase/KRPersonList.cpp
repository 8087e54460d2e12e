/*
 * Answers the contact list's sections, pages and filters from the sort data in the store. Section
 * offsets and pages share a ListIndex, built by one scan per directory, ordering and generation
 * and kept in a process-wide map behind indexLock. Each read takes the generation, the index and
 * its rows between beginRead and endRead, so they agree with each other. Filters bypass the index:
 * they collect keys for the chosen members and sort them here. The last functions check and
 * rebuild outdated sort data.
 */
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRStore.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRKinroll.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

using base::Ref;
using base::RefPtr;

namespace {

// A page reads at most 63 rows ahead of the first one wanted. A smaller spacing lowers that but
// keeps more keys; at 64, a list of 1000 rows keeps 16.
constexpr int64_t kCheckpointSpacing = 64;

// Kept keys of one list of one directory at one generation.
struct ListIndex {
    int64_t generation = -1;
    std::vector<kr_detail::ListKey> checkpoints;    // row i * kCheckpointSpacing
    std::vector<std::pair<int, int64_t>> sections;  // (section, rows), non-empty ones in order
    int64_t rowCount = 0;
};

// Guards the map only. An index is const once it is in the map, so holders of its shared pointer
// read it without the lock, even after a newer one has replaced it.
std::mutex& indexLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::pair<std::string, int>, std::shared_ptr<const ListIndex>>& indexes() {
    static std::map<std::pair<std::string, int>, std::shared_ptr<const ListIndex>> all;
    return all;
}

KRKinroll* require(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "no database handle");
    return kinroll;
}

// Every ordering other than 0 counts as 1, which also limits the map to two entries for a
// directory.
int normalisedOrdering(int ordering) { return ordering == 0 ? 0 : 1; }

// The list index of the generation being read (inside a read of the store).
std::shared_ptr<const ListIndex> listIndex(KRKinroll* kinroll, int ordering, int64_t generation) {
    // Returns null when the scan fails, and then caches nothing. An entry of another generation
    // counts as a miss and is replaced. The lock is not held during the scan, so two threads may
    // both build the index; the last to finish is kept.
    std::pair<std::string, int> key(kinroll->directory(), ordering);
    {
        std::lock_guard lock(indexLock());
        auto it = indexes().find(key);
        if (it != indexes().end() && it->second->generation == generation) return it->second;
    }
    auto index = std::make_shared<ListIndex>();
    index->generation = generation;
    bool ok = kr_detail::storeOf(*kinroll).scanList(ordering, [&](const kr_detail::ListKey& row) {
        if (index->rowCount % kCheckpointSpacing == 0) index->checkpoints.push_back(row);
        // Relies on the scan giving rows in section order. Rows of sections 0, 0, 2 become (0, 2
        // rows) and (2, 1 row); sections without rows never appear.
        if (index->sections.empty() || index->sections.back().first != row.section)
            index->sections.emplace_back(row.section, 0);
        ++index->sections.back().second;
        ++index->rowCount;
    });
    if (!ok) return nullptr;
    std::lock_guard lock(indexLock());
    indexes()[key] = index;
    return index;
}

// The people of list rows (inside a read of the store): the handle's people,
// with the single values of those not loaded yet read in the same read; or,
// for `snapshots`, the people the handle has not loaded as snapshots of their
// single values.
std::vector<Ref<KRRecord>> peopleOfRows(KRKinroll* kinroll, std::vector<kr_detail::ListRow>& rows, size_t skip,
                                        bool snapshots) {
    std::vector<Ref<KRRecord>> people;
    people.reserve(rows.size() > skip ? rows.size() - skip : 0);
    for (size_t i = skip; i < rows.size(); ++i) {
        kr_detail::ListRow& row = rows[i];
        // A person the handle already has comes first, so that its pending changes show in the
        // list, also when snapshots are asked for.
        RefPtr<KRRecord> person = kinroll->cachedRecord(row.key.id);
        if (!person && snapshots) {
            // Its source answers the source policy of filtered reads.
            person = KRRecord::createStored(nullptr, {row.key.id, kKRPersonType, row.sourceID});
            // A negative source identifier means the row names no source.
            if (row.sourceID >= 0) person->setNewSource(kinroll->recordWithID(row.sourceID, kKRSourceType));
        }
        if (!person) person = kinroll->personForListRow(row.key.id, row.sourceID);
        // A row that yields no person is dropped, so the result can be shorter than the page asked
        // for.
        if (!person) continue;
        if (person->needsStoredValues()) {
            // The row's derived values seed the map before the stored values are loaded into it;
            // moving them is why `rows` is not const. If the load fails, the person is still
            // returned, only not primed.
            kr_detail::ValueMap values = std::move(row.derivedValues);
            if (kr_detail::storeOf(*kinroll).loadRecordValues(row.key.id, values))
                person->primeStoredSingleValues(std::move(values));
        }
        people.emplace_back(*person);
    }
    return people;
}

// The listed people at [offset, offset + count), read at one generation.
std::vector<Ref<KRRecord>> peopleAtOffset(KRKinrollRef kinroll, int64_t offset, int64_t count, int ordering,
                                          int64_t* generation, bool snapshots) {
    KRKinroll* k = require(kinroll);
    ordering = normalisedOrdering(ordering);
    kr_detail::Store& store = kr_detail::storeOf(*k);
    // The arguments are tested before beginRead, so a rejected call opens no read that would need
    // ending. `generation` is left untouched on this path.
    if (offset < 0 || count <= 0 || !store.beginRead(nullptr)) return {};
    int64_t current = store.generation();
    if (generation) *generation = current;
    std::shared_ptr<const ListIndex> index = listIndex(k, ordering, current);
    std::vector<kr_detail::ListRow> rows;
    size_t skip = 0;
    if (index && offset < index->rowCount) {
        // For offset 150 and count 20, the kept key is number 2 (row 128) and skip is 22, so 42
        // rows are read and the first 22 passed over. In a list of 160 rows the count is cut to
        // 10, and 32 rows are read.
        const kr_detail::ListKey& from = index->checkpoints[size_t(offset / kCheckpointSpacing)];
        skip = size_t(offset % kCheckpointSpacing);
        rows = store.listRowsFrom(ordering, from, int64_t(skip) + std::min(count, index->rowCount - offset));
    }
    // Must run before endRead, because it loads values that have to belong to the same generation
    // as the rows.
    std::vector<Ref<KRRecord>> people = peopleOfRows(k, rows, skip, snapshots);
    store.endRead();
    return people;
}

}  // namespace

KRCollator* KRKinrollGetCollator(KRKinrollRef kinroll) { return &require(kinroll)->collator(); }

base::Array KRKinrollCopySectionHeaderDictionaries(KRKinrollRef kinroll, const base::Dictionary*) {
    base::Array out;
    for (const std::string& header : require(kinroll)->collator().sectionHeaders()) {
        base::Dictionary entry;
        entry.set("Headers", base::Value(base::Array{base::Value(header)}));
        out.emplace_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> KRKinrollCopySectionIndices(KRKinrollRef kinroll) {
    std::vector<std::string> titles = kinroll ? kinroll->collator().indexedCollation().sectionIndexTitles()
                                              : KRCollator::create()->indexedCollation().sectionIndexTitles();
    // The collation's last title is "#", which the list's index adds itself.
    if (!titles.empty()) titles.pop_back();
    return titles;
}

std::optional<KRSectionListOffsets> KRCopyArrayOfSectionListOffsets(KRKinrollRef kinroll, int ordering) {
    KRKinroll* k = require(kinroll);
    ordering = normalisedOrdering(ordering);
    kr_detail::Store& store = kr_detail::storeOf(*k);
    // Sort data of another locale is read as it stands, by its own
    // collator's headers, until it is made again (KRKinrollRebuildSortData).
    if (!store.beginRead(nullptr)) return std::nullopt;
    int64_t generation = store.generation();
    std::shared_ptr<const ListIndex> index = listIndex(k, ordering, generation);
    const std::vector<std::string> headerKeys = k->collator().sectionHeaderSortKeys();
    // The read is ended before the index is tested, so a failed scan does not leave it open.
    store.endRead();
    if (!index) return std::nullopt;
    KRSectionListOffsets offsets;
    offsets.generation = generation;
    // Sections and counts stay parallel and in row order, so a section starts at the sum of the
    // counts before it: with counts 3, 5 and 2, the third starts at row 8. The fallback to the
    // last header key needs a collator with at least one header.
    for (const auto& [section, rows] : index->sections) {
        // A section beyond this collator's headers (another locale's data) is "#".
        const std::string& bytes = size_t(section) < headerKeys.size() ? headerKeys[size_t(section)] : headerKeys.back();
        offsets.sectionSortKeys.emplace_back(bytes.begin(), bytes.end());
        offsets.rowCounts.push_back(rows);
    }
    return offsets;
}

std::vector<Ref<KRRecord>> KRCopyArrayOfPreferredNamePeopleAtOffset(KRKinrollRef kinroll, int64_t offset, int64_t count,
                                                                    int ordering, int64_t* generation) {
    return peopleAtOffset(kinroll, offset, count, ordering, generation, false);
}

std::vector<Ref<KRRecord>> KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(KRKinrollRef kinroll, int64_t offset,
                                                                            int64_t count, int ordering,
                                                                            int64_t* generation) {
    return peopleAtOffset(kinroll, offset, count, ordering, generation, true);
}

std::optional<std::vector<Ref<KRRecord>>> KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(
    KRKinrollRef kinroll, const std::vector<KRRecordRef>& groups, const std::vector<KRRecordRef>& sources, int ordering) {
    KRKinroll* k = require(kinroll);
    // No filter at all gives nothing, whereas a filter that matches nobody, or a database that
    // cannot be read, gives an empty list.
    if (groups.empty() && sources.empty()) return std::nullopt;
    ordering = normalisedOrdering(ordering);
    kr_detail::Store& store = kr_detail::storeOf(*k);
    std::vector<KRRecordID> members;
    if (!store.beginRead(nullptr)) return std::vector<Ref<KRRecord>>();
    // Null entries and groups not yet stored are skipped; membership comes from the store, so
    // unsaved changes to it do not count.
    for (KRRecordRef group : groups)
        if (group && group->isStored())
            for (KRRecordID id : store.groupMembers(group->recordID())) members.push_back(id);
    for (KRRecordRef source : sources)
        if (source && source->isStored())
            for (KRRecordID id : store.recordIDsInSource(kKRPersonType, source->recordID())) members.push_back(id);
    std::vector<kr_detail::ListKey> keys;
    std::set<KRRecordID> seen;
    // Each member is replaced by the listed person standing for it, and duplicates are removed by
    // that person's identifier. If 7 and 9 are linked and 7 is preferred, both give the key of 7
    // and the second is dropped. A member without a key is left out.
    for (KRRecordID id : members)
        if (auto key = store.listKeyOfPreferredPerson(id, ordering))
            if (seen.insert(key->id).second) keys.push_back(std::move(*key));
    store.endRead();
    // The same order as the list's rows: section, sort key, then identifier to settle ties.
    std::sort(keys.begin(), keys.end(), [](const kr_detail::ListKey& a, const kr_detail::ListKey& b) {
        return std::tie(a.section, a.sortKey, a.id) < std::tie(b.section, b.sortKey, b.id);
    });
    std::vector<Ref<KRRecord>> people;
    // Runs after the read has ended, so a person may no longer be found and is then skipped, as
    // are those whose removal is pending in this handle.
    for (const auto& key : keys)
        if (KRRecord* person = k->recordWithID(key.id, kKRPersonType))
            if (!k->isPendingRemoval(person)) people.emplace_back(*person);
    return people;
}

bool KRKinrollForceResetSortData(KRKinrollRef kinroll, KRErrorOut error) {
    return require(kinroll)->rebuildSortData(error);
}

bool KRKinrollSortDataIsOutdated(KRKinrollRef kinroll) { return require(kinroll)->sortDataIsOutdated(); }

// Succeeds without writing when the data is already up to date; fails when the directory cannot be
// opened or the rebuild fails.
bool KRKinrollRebuildSortData(const std::string& directory, KRErrorOut error) {
    RefPtr<KRKinroll> kinroll = KRKinroll::open(directory, 0, error);
    if (!kinroll) return false;
    // Another rebuild may have made it meanwhile.
    return !kinroll->sortDataIsOutdated() || kinroll->rebuildSortData(error);
}
