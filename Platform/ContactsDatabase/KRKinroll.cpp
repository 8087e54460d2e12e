/*
 * Implements a handle on a contacts database and the C functions over it. Records come through a
 * cache with one live object per ID, while changes gather in memory: added, dirty and removed
 * records, group members, link sets and deleted labels. A save writes these lists in one
 * transaction, gives new records their IDs and clears the lists; a revert clears them without
 * writing. Commits by other connections are found by polling the store's data version, which makes
 * cached records drop stored state and be checked again at the next lookup. Change callbacks run
 * later, from the main run loop.
 */
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRStore.h"

#include "Base/Assert.h"
#include "Base/Locale.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonDerivedData.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRSeams.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

using base::Ref;
using base::RefPtr;
using base::Value;
using kr_detail::fail;

namespace {
// Compares objects, not IDs: a record added but not yet saved has no ID of its own to compare.
bool contains(const std::vector<Ref<KRRecord>>& list, const KRRecord* record) {
    return std::any_of(list.begin(), list.end(), [&](const Ref<KRRecord>& r) { return r.ptr() == record; });
}
// The list may hold the last reference to the record, so a caller that goes on using it must hold
// one of its own.
void eraseRecord(std::vector<Ref<KRRecord>>& list, const KRRecord* record) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<KRRecord>& r) { return r.ptr() == record; }),
               list.end());
}
base::Array idArray(const std::vector<KRRecordID>& ids) {
    base::Array out;
    for (KRRecordID id : ids) out.emplace_back(int64_t(id));
    return out;
}
}  // namespace

RefPtr<KRKinroll> KRKinroll::open(const std::string& directory, int policy, KRErrorOut error) {
    // The test seam comes first here and in the other operations that have one, so an injected
    // failure leaves the handle's state as it was.
    if (kr_detail::injectedFailure(KRTestOperation::Open, error)) return nullptr;
    auto store = kr_detail::Store::open(directory, error);
    if (!store) return nullptr;
    RefPtr<KRKinroll> kinroll = base::adoptRefPtr(new KRKinroll);
    kinroll->m_store = std::move(store);
    kinroll->m_policy = policy;
    // The starting point for change detection: commits by others before the handle was opened are
    // not reported as external changes.
    kinroll->m_dataVersion = kinroll->m_store->dataVersion();
    kinroll->m_cache.reserve(kCacheTableSize);
    // The ring gets its full size here because keepRecent takes indexes modulo that size, which
    // must not be zero.
    kinroll->m_recent.resize(kKRRecentRecordCount);
    return kinroll;
}

kr_detail::Store& kr_detail::storeOf(KRKinroll& kinroll) { return *kinroll.m_store; }

const std::string& KRKinroll::directory() const { return m_store->directory(); }

// Records can outlive the handle in a caller's hands, so each live one is detached before the
// store goes away. New records are not in the cache until they are saved, so the added list is
// walked as well.
KRKinroll::~KRKinroll() {
    if (m_pollTimer) base::RunLoop::main().cancel(m_pollTimer);
    for (auto& [id, entry] : m_cache)
        if (RefPtr<KRRecord> record = entry.live()) record->detach();
    for (auto& record : m_added) record->detach();
}

// Gives a strong reference for as long as the caller needs it, or null when the entry only watched
// the record and nobody holds it any more.
RefPtr<KRRecord> KRKinroll::CachedRecord::live() const { return kept ? kept : record.get(); }

RefPtr<KRRecord> KRKinroll::cached(KRRecordID id) const {
    auto it = m_cache.find(id);
    return it == m_cache.end() ? nullptr : it->second.live();
}

// Enters the record under its ID, replacing whatever the entry held, so the record must already
// have its stored ID. The result is a plain pointer: a caller that keeps a person for longer must
// take a reference.
KRRecord* KRKinroll::remember(Ref<KRRecord> record) {
    KRRecord* raw = record.ptr();
    // The clean-up runs before the new entry exists. Afterwards it could meet an entry whose weak
    // reference is not set yet and erase it as let go.
    if (m_cache.size() >= m_cacheCleanupAt) forgetRecordsLetGo();
    CachedRecord& entry = m_cache[raw->recordID()];
    entry.record = raw;
    // Groups, sources and accounts are held by the cache itself, so plain pointers to them stay
    // good while their entry exists. A person is only watched, so a long list of people can be
    // freed once the caller drops it.
    entry.kept = raw->recordType() == kKRPersonType ? nullptr : raw;
    keepRecent(raw);
    return raw;
}

// Puts persons into a ring in which the newest overwrites the oldest slot. Other types need no
// place here because their cache entry holds them.
void KRKinroll::keepRecent(KRRecord* record) {
    if (record->recordType() != kKRPersonType) return;
    // The slot written last, with the size added first so that the unsigned index cannot go below
    // zero: with 8 slots and the next slot 0, (0 + 8 - 1) % 8 gives 7. A person looked up several
    // times in a row then takes one slot instead of pushing the others out.
    size_t last = (m_nextRecent + m_recent.size() - 1) % m_recent.size();
    if (m_recent[last] == record) return;
    m_recent[m_nextRecent] = record;
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
}

// Erases entries whose person nobody holds, then sets the size at which this runs again. If 5000
// live entries remain and the table size is smaller than 10000, the next pass comes at 10000
// entries, so the cost of the walks stays in proportion to the insertions.
void KRKinroll::forgetRecordsLetGo() {
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (!it->second.kept && it->second.record.expired()) it = m_cache.erase(it);
        else ++it;
    }
    // Held records beyond the table's size make it grow, once per doubling.
    m_cacheCleanupAt = std::max(kCacheTableSize, 2 * m_cache.size());
}

// Returns the cached object when there is one, else reads the header and creates it; values are
// not read here. Null means no such record, another type, or a failed read. A record waiting for
// removal is still returned, so callers that must leave it out ask isPendingRemoval.
KRRecord* KRKinroll::recordWithID(KRRecordID id, KRRecordType type) {
    if (RefPtr<KRRecord> cachedRecord = cached(id)) {
        if (cachedRecord->needsExistenceCheck()) {
            // The flag is cleared before the read and set again below if the read fails, so a
            // record that was found costs one header read per invalidation, not one per lookup.
            cachedRecord->setNeedsExistenceCheck(false);
            // An empty header can mean a missing row or a failed read. Comparing the failure count
            // before and after tells the two apart.
            const uint64_t failures = m_store->readFailureCount();
            const bool exists = m_store->recordHeader(id).has_value();
            // A read that failed says nothing about the record: it stays, to be checked again.
            if (!exists && m_store->readFailureCount() != failures) {
                cachedRecord->setNeedsExistenceCheck(true);
            } else if (!exists) {
                // Deleted through another connection: the object leaves this handle.
                cachedRecord->discardPending();
                // The local reference keeps the object alive while the lists and the cache let go
                // of it. Leaving it in the dirty or removed list would make the next save write or
                // delete a row that is gone.
                cachedRecord->detach();
                if (cachedRecord->isDirty()) {
                    cachedRecord->markDirty(false);
                    eraseRecord(m_dirty, cachedRecord.get());
                }
                eraseRecord(m_removed, cachedRecord.get());
                m_cache.erase(id);
                return nullptr;
            }
        }
        // The cache is keyed by ID alone, so a person's ID asked for as a group ends here with
        // null, as it does in the header check for records not cached.
        if (cachedRecord->recordType() != type) return nullptr;
        keepRecent(cachedRecord.get());
        return cachedRecord.get();
    }
    // Negative IDs mean "none", as in a source without an account, and are answered without a
    // read.
    if (id < 0) return nullptr;
    auto header = m_store->recordHeader(id);
    if (!header || header->type != type) return nullptr;
    return remember(KRRecord::createStored(this, *header));
}

// Makes a person from what a list query has already read, saving one header read per row. The ID
// and source must therefore come from the store; a person already cached takes the normal path,
// with its existence check.
KRRecord* KRKinroll::personForListRow(KRRecordID id, KRRecordID sourceID) {
    if (cached(id)) return recordWithID(id, kKRPersonType);
    return remember(KRRecord::createStored(this, kr_detail::RecordHeader{id, kKRPersonType, sourceID}));
}

KRRecord* KRKinroll::cachedRecord(KRRecordID id) const { return cached(id).get(); }

// Returns the collator for the locale the stored sort data was made with, so that comparisons in
// memory agree with the stored order. The reference can be replaced by a later call or by
// rebuildSortData.
KRCollator& KRKinroll::collator() {
    const int64_t version = m_store->dataVersion();
    if (!m_collator || version != m_collatorDataVersion) {
        std::string locale = m_store->setting("sort_locale").value_or("");
        // Until sort data is stored, the current locale is followed: looked
        // at again on every use (data versions are never negative).
        m_collatorDataVersion = locale.empty() ? -1 : version;
        if (locale.empty()) locale = base::Locale::currentIdentifier();
        // The collator is created again only when the locale differs; a new data version alone
        // keeps the present one.
        if (!m_collator || m_collator->localeIdentifier() != locale) m_collator = KRCollator::create(locale);
    }
    return *m_collator;
}

bool KRKinroll::sortDataIsOutdated() {
    const std::string locale = m_store->setting("sort_locale").value_or("");
    // Nothing is sorted yet: the first save names the locale.
    if (locale.empty()) return false;
    // Sort data is stale when the user's locale has changed or when it was computed by code with
    // another derived data version. A missing version setting also counts as stale.
    return locale != base::Locale::currentIdentifier() ||
           m_store->setting("derived_version") != std::to_string(kr_detail::kDerivedDataVersion);
}

// Computes sort data for every stored person in the current locale and writes it together with the
// locale's name. The slow computation runs in a read, and the write transaction normally only
// stores the results.
bool KRKinroll::rebuildSortData(KRErrorOut error) {
    kr_detail::Store& store = *m_store;
    Ref<KRCollator> current = KRCollator::create();
    std::vector<std::pair<KRRecordID, kr_detail::DerivedData>> computed;
    auto compute = [&] {
        // The function may run twice, so results of the first pass are dropped before the second.
        computed.clear();
        for (KRRecordID id : store.recordIDs(kKRPersonType)) {
            auto header = store.recordHeader(id);
            if (!header) continue;
            // A detached snapshot: pending edits of the cached record are not sort data yet.
            Ref<KRRecord> snapshot = KRRecord::createStored(this, *header);
            kr_detail::DerivedData derived;
            KRComputePersonDerivedDataWithCollator(snapshot.ptr(), *current, derived);
            computed.emplace_back(id, std::move(derived));
        }
    };
    if (!store.beginRead(error)) return false;
    // Taken inside the read, so it names the same state of the database that the computation sees.
    const int64_t generation = store.generation();
    compute();
    store.endRead();
    const bool written = store.transaction(error, [&] {
        // Another writer may have committed between the end of the read and the start of this
        // transaction. If the generation moved, say from 41 to 42, everything is computed again,
        // now with the transaction open.
        if (store.generation() != generation) compute();
        for (const auto& [id, derived] : computed)
            if (!store.writeDerivedData(id, derived, error, true)) return false;
        // The locale is stored in the same transaction as the rows, so the stored name and the
        // stored order cannot disagree after a failure.
        return store.setSortDataLocale(current->localeIdentifier(), error) && store.bumpGeneration(error);
    });
    if (written) {
        // The handle's collator changes only after the write succeeded; until then the old order
        // is still the stored one.
        m_collator = current;
        m_collatorDataVersion = store.dataVersion();
    }
    return written;
}

// Lists stored records in the store's order, without those waiting for removal, followed by the
// added ones not saved yet.
std::vector<Ref<KRRecord>> KRKinroll::records(KRRecordType type) {
    std::vector<Ref<KRRecord>> out;
    std::vector<KRRecordID> ids = m_store->recordIDs(type);
    // The caller holds every one of them: the table grows once, not step by step.
    m_cache.reserve(m_cache.size() + ids.size());
    // Raising the clean-up mark as well keeps remember from walking the table in the middle of the
    // loop below, when the entries just made are all in use.
    m_cacheCleanupAt = std::max(m_cacheCleanupAt, m_cache.size() + ids.size());
    for (KRRecordID id : ids)
        if (KRRecord* r = recordWithID(id, type))
            if (!isPendingRemoval(r)) out.emplace_back(*r);
    for (auto& r : m_added)
        if (r->recordType() == type) out.push_back(r);
    return out;
}

std::vector<Ref<KRRecord>> KRKinroll::recordsInSource(KRRecordType type, KRRecordID sourceID) {
    std::vector<Ref<KRRecord>> out;
    for (KRRecordID id : m_store->recordIDsInSource(type, sourceID))
        if (KRRecord* r = recordWithID(id, type))
            if (!isPendingRemoval(r)) out.emplace_back(*r);
    // Added records have no row to query, so their source is asked directly. One whose source is
    // gone is left out.
    for (auto& r : m_added) {
        RefPtr<KRRecord> source = r->source();
        if (r->recordType() == type && source && source->recordID() == sourceID) out.push_back(r);
    }
    return out;
}

// Gives the link set as the caller should see it: a pending set first, else the stored one, else
// the person alone. The result is a copy, so changing it has no effect; changes go through
// pendingLinkSet.
KRKinroll::LinkState KRKinroll::linkState(KRRecord* person) {
    auto pending = m_pendingLinks.find(person);
    if (pending != m_pendingLinks.end()) return *pending->second;
    LinkState state;
    if (person->isStored()) {
        if (auto stored = m_store->linkOfPerson(person->recordID())) {
            state.linkID = stored->linkID;
            for (KRRecordID id : m_store->linkMembers(stored->linkID))
                if (KRRecord* member = recordWithID(id, kKRPersonType))
                    if (!isPendingRemoval(member)) state.members.emplace_back(*member);
            // A preferred person who is deleted or waiting for removal is not among the members;
            // the first member then takes the place.
            auto pick = [&](KRRecordID id) -> RefPtr<KRRecord> {
                for (auto& member : state.members)
                    if (member->recordID() == id) return member.ptr();
                return state.members.empty() ? RefPtr<KRRecord>() : RefPtr<KRRecord>(state.members.front().ptr());
            };
            state.preferredName = pick(stored->preferredNamePerson);
            state.preferredImage = pick(stored->preferredImagePerson);
        }
    }
    // Covers persons without a link, persons not saved yet, and a person missing from her own
    // stored set because she waits for removal. Each is treated as a set of one with no stored
    // link.
    if (!contains(state.members, person)) {
        state = LinkState();
        state.members.emplace_back(*person);
        state.preferredName = person;
        state.preferredImage = person;
    }
    return state;
}

// Gives the set that edits apply to, making it from the stored state on first use. All members
// share one object, so a change made through one of them is seen through the others.
std::shared_ptr<KRKinroll::LinkState> KRKinroll::pendingLinkSet(KRRecord* person) {
    auto pending = m_pendingLinks.find(person);
    if (pending != m_pendingLinks.end()) return pending->second;
    auto set = std::make_shared<LinkState>(linkState(person));
    for (auto& member : set->members) {
        m_pendingLinks[member.ptr()] = set;
        // Members are marked dirty although their values did not change, because the link decides
        // whether a person is listed and a save recomputes that for dirty persons.
        noteChanged(member.ptr());
    }
    return set;
}

// Joins the two whole sets, not just the two people: linking a from {a, c} with b from {b, d}
// gives one set {a, c, b, d}. Nothing reaches the store before the save.
bool KRKinroll::link(KRRecord* a, KRRecord* b, KRErrorOut error) {
    if (kr_detail::injectedFailure(KRTestOperation::Link, error)) return false;
    if (a->kinroll() != this || b->kinroll() != this)
        return fail(error, KRErrorCode::WrongDatabase, "people of different databases cannot be linked");
    if (a->recordType() != kKRPersonType || b->recordType() != kKRPersonType)
        return fail(error, KRErrorCode::InvalidArgument, "only persons can be linked");
    auto first = pendingLinkSet(a);
    auto second = pendingLinkSet(b);
    // The same object means the two are already linked, or are the same person. Going on would
    // append to the list being walked.
    if (first == second) return true;
    for (auto& member : second->members) {
        first->members.push_back(member);
        m_pendingLinks[member.ptr()] = first;
    }
    // The set keeps the first person's preferred people.
    if (first->linkID < 0) first->linkID = second->linkID;
    return true;
}

bool KRKinroll::unlink(KRRecord* person, KRErrorOut error) {
    if (kr_detail::injectedFailure(KRTestOperation::Link, error)) return false;
    if (person->kinroll() != this) return fail(error, KRErrorCode::WrongDatabase, "the person is not in this database");
    // The pending set is shared, so taking the person out here changes it for the remaining
    // members too. She then gets a set of her own, which makes the save clear her stored link.
    auto set = pendingLinkSet(person);
    if (set->members.size() <= 1) return true;
    eraseRecord(set->members, person);
    // The set had at least two members, so one is left to take over as the preferred person.
    if (set->preferredName == person) set->preferredName = set->members.front().ptr();
    if (set->preferredImage == person) set->preferredImage = set->members.front().ptr();
    auto alone = std::make_shared<LinkState>();
    alone->members.emplace_back(*person);
    alone->preferredName = person;
    alone->preferredImage = person;
    m_pendingLinks[person] = alone;
    return true;
}

// The choice belongs to the whole link set and replaces the earlier one. For a person who is
// linked to nobody it has no stored effect, since writeLinks stores preferences only for sets of
// two or more.
void KRKinroll::setPreferred(KRRecord* person, bool forImage) {
    auto set = pendingLinkSet(person);
    (forImage ? set->preferredImage : set->preferredName) = person;
}

// Nothing means there is no pending change and the stored link counts. Otherwise -1 stands for a
// person without a link, the stored ID for a known link, and 0 for a link whose ID comes only with
// the save.
std::optional<int64_t> KRKinroll::pendingLinkProperty(const KRRecord* person) const {
    auto pending = m_pendingLinks.find(person);
    if (pending == m_pendingLinks.end()) return std::nullopt;
    if (pending->second->members.size() <= 1) return -1;
    return std::max<int64_t>(pending->second->linkID, 0);
}

// Writes each pending set once and points its members at the link. It needs the IDs of new
// persons, so it runs after they have been inserted.
bool KRKinroll::writeLinks(const std::function<KRRecordID(const KRRecord*)>& idOf, KRErrorOut error) {
    if (m_pendingLinks.empty()) return true;
    std::set<LinkState*> done;
    for (auto& [record, set] : m_pendingLinks) {
        // The map has one entry per person but the set is shared: three linked people give three
        // entries and one write.
        if (!done.insert(set.get()).second) continue;
        std::vector<KRRecordID> ids;
        for (auto& member : set->members)
            if (member->kinroll() == this && !isPendingRemoval(member.ptr())) ids.push_back(idOf(member.ptr()));
        // Stays empty when fewer than two members are left; writing it to the remaining person
        // removes her link.
        std::optional<KRRecordID> linkID;
        if (ids.size() > 1) {
            KRRecordID name = idOf(set->preferredName.get()), image = idOf(set->preferredImage.get());
            if (set->linkID >= 0) {
                if (!m_store->updateLink(set->linkID, name, image, error)) return false;
                linkID = set->linkID;
            } else if (!(linkID = m_store->insertLink(name, image, error))) {
                return false;
            }
        }
        for (KRRecordID id : ids)
            if (!m_store->setPersonLink(id, linkID, error)) return false;
    }
    // Links can lose their last members through a merge or an unlink, so unused ones are removed
    // after all members have been pointed elsewhere.
    return m_store->deleteUnusedLinks(error);
}

bool KRKinroll::isPendingRemoval(const KRRecord* record) const { return contains(m_removed, record); }

// New records are written in full from the added list, and a dirty one is already listed, so the
// dirty list holds each record once and shares none with the added list.
void KRKinroll::noteChanged(KRRecord* record) {
    if (!record->isStored() || record->isDirty()) return;
    record->markDirty(true);
    m_dirty.emplace_back(*record);
}

bool KRKinroll::addRecord(KRRecord* record, KRErrorOut error) {
    KR_ASSERT(record, "no record");
    if (kr_detail::injectedFailure(KRTestOperation::AddRecord, error)) return false;
    if (record->isUnified()) return fail(error, KRErrorCode::InvalidArgument, "a unified person cannot be added");
    // Adding a record that already belongs to this handle takes back its pending removal; for
    // other records of the handle it changes nothing.
    if (record->kinroll() == this) {
        eraseRecord(m_removed, record);
        return true;
    }
    if (record->kinroll() || record->isStored())
        return fail(error, KRErrorCode::WrongDatabase, "the record belongs to another database");
    if (record->recordType() != kKRPersonType && record->recordType() != kKRGroupType)
        return fail(error, KRErrorCode::InvalidArgument, "only persons and groups can be added");
    RefPtr<KRRecord> source = record->source();
    // A record without a source goes to the default source. The source is settled and checked
    // before the record is attached, so a refused record stays outside the handle.
    if (!source) source = KRKinrollCopyDefaultSource(this);
    if (!source || source->kinroll() != this)
        return fail(error, KRErrorCode::WrongDatabase, "the record's source belongs to another database");
    if (source->sourceAttributes().readOnly)
        return fail(error, KRErrorCode::ReadOnlySource, "the record's source does not accept changes");
    record->setNewSource(source.get());
    record->attach(this);
    m_added.emplace_back(*record);
    return true;
}

// A stored record is only put on the removal list and its row goes at the next save, so a revert
// can bring it back. A record not saved yet leaves the handle at once.
bool KRKinroll::removeRecord(KRRecord* record, KRErrorOut error) {
    KR_ASSERT(record, "no record");
    if (kr_detail::injectedFailure(KRTestOperation::RemoveRecord, error)) return false;
    if (record->isUnified()) return fail(error, KRErrorCode::InvalidArgument, "a unified person cannot be removed");
    if (record->kinroll() != this) return fail(error, KRErrorCode::WrongDatabase, "the record is not in this database");
    if (record->recordType() != kKRPersonType && record->recordType() != kKRGroupType)
        return fail(error, KRErrorCode::InvalidArgument, "only persons and groups can be removed");
    if (kr_detail::isInReadOnlySource(record))
        return fail(error, KRErrorCode::ReadOnlySource, "the record's source does not accept changes");
    // The rest of a link set stays linked without the removed person.
    if (record->recordType() == kKRPersonType && linkState(record).members.size() > 1 && !unlink(record, error))
        return false;
    if (!record->isStored()) {
        // The added list may hold the last reference, and the record is still used after it has
        // been erased from there.
        Ref<KRRecord> keep(*record);
        eraseRecord(m_added, record);
        record->detach();
        return true;
    }
    if (!isPendingRemoval(record)) m_removed.emplace_back(*record);
    return true;
}

// Queues the pair by reference rather than by ID, because either record may still be waiting for
// its first save.
bool KRKinroll::addGroupMember(KRRecord* group, KRRecord* person, KRErrorOut error) {
    if (person->recordType() != kKRPersonType)
        return fail(error, KRErrorCode::InvalidArgument, "only persons can be members");
    if (kr_detail::isInReadOnlySource(group))
        return fail(error, KRErrorCode::ReadOnlySource, "the group's source does not accept changes");
    m_pendingMembers.emplace_back(Ref<KRRecord>(*group), Ref<KRRecord>(*person));
    return true;
}

// Returns only the additions not saved yet; the stored members are not included.
std::vector<Ref<KRRecord>> KRKinroll::pendingMembers(const KRRecord* group) const {
    std::vector<Ref<KRRecord>> out;
    for (const auto& [g, p] : m_pendingMembers)
        if (g.ptr() == group && !isPendingRemoval(p.ptr())) out.push_back(p);
    return out;
}

// The label is only noted here. At the save, values that carry it get the "other" label instead of
// being deleted.
bool KRKinroll::deleteLabel(const std::string& label, KRErrorOut error) {
    if (kr_detail::injectedFailure(KRTestOperation::DeleteLabel, error)) return false;
    if (KRLabelIsBuiltIn(label)) return fail(error, KRErrorCode::InvalidArgument, "a built-in label cannot be deleted");
    m_deletedLabels.push_back(label);
    return true;
}

// Counts without loading anyone: with 10 stored persons, 2 added and 3 waiting for removal the
// answer is 9. The removed list holds stored records only, so an unsaved person who was removed is
// not subtracted.
int64_t KRKinroll::personCount() {
    int64_t count = m_store->recordCount(kKRPersonType);
    for (auto& r : m_added) count += r->recordType() == kKRPersonType;
    for (auto& r : m_removed) count -= r->recordType() == kKRPersonType;
    return count;
}

std::vector<std::string> KRKinroll::allLabels() { return m_store->allLabels(); }

namespace {
// One pending value of `record` (`id` in the store). A multi-value edit of a
// stored record applies to the list stored at the time of the write.
bool writePendingValue(kr_detail::Store& store, KRRecord* record, KRRecordID id, KRPropertyID property,
                       const Value& value, KRErrorOut error) {
    // A stored record may already have a row for the property, which must be replaced or removed.
    // For a new record an absent value needs no write at all.
    bool replacing = record->isStored();
    auto base = record->pendingListBases().find(property);
    if (!replacing || base == record->pendingListBases().end())
        return value.isAbsent() ? !replacing || store.removeValue(id, property, error)
                                : store.writeValue(id, property, value, error, replacing);
    RefPtr<KRMultiValue> current;
    if (!store.loadMultiValue(id, property, current, error)) return false;
    RefPtr<KRMultiValue> edited = value.asObjectOf<KRMultiValue>();
    // A three-way merge: the list the edit began from, the edited list and the list stored now.
    // Changes another connection made since the edit began are thus not simply overwritten.
    RefPtr<KRMultiValue> merged = kr_detail::mergeMultiValueEdit(base->second.get(), edited.get(), current.get());
    // No merged list means nothing is left to store; the row is removed only if there is one.
    if (!merged) return !current || store.removeValue(id, property, error);
    // When the merge gives the stored list again, the write is skipped. The next identifier is
    // compared too, since it can differ while the entries are equal.
    if (current && merged->entries() == current->entries() && merged->nextIdentifier() == current->nextIdentifier())
        return true;
    return store.writeValue(id, property, Value(RefPtr<base::Object>(merged.get())), error, true);
}
}  // namespace

// Writes the pending state inside the transaction that save has opened. New records are inserted
// first so that members and links can refer to their IDs, derived data follows the values and
// links it depends on, and deletions come last. It leaves the pending lists as they are, so a
// rollback loses no edits.
bool KRKinroll::writePending(std::unordered_map<const KRRecord*, KRRecordID>& newIDs, std::vector<KRRecordID>& updated,
                             std::vector<KRRecordID>& deleted, KRErrorOut error) {
    kr_detail::Store& store = *m_store;
    // A new person's values are all pending, so its derived data is known
    // before anything is written: its rows are written once, with it.
    std::unordered_map<const KRRecord*, bool> newInSearchableSource;
    for (auto& record : m_added) {
        RefPtr<KRRecord> source = record->source();
        KRRecordID sourceID = source ? source->recordID() : -1;
        std::optional<KRRecordID> id;
        if (record->recordType() == kKRPersonType) {
            kr_detail::DerivedData derived;
            KRComputePersonDerivedData(record.ptr(), derived);
            // Kept for the links further down: linking can change whether a new person is listed,
            // and this saves computing the derived data again.
            newInSearchableSource[record.ptr()] = derived.inSearchableSource;
            id = store.insertPerson(sourceID, derived, error);
        } else {
            id = store.insertRecord(record->recordType(), sourceID, error);
        }
        if (!id) return false;
        newIDs[record.ptr()] = *id;
    }
    // New records keep their unsaved state until the commit, so their IDs are looked up in the
    // map. A record that is neither stored nor inserted above would make at() throw, which is why
    // detached ones are filtered out before the call.
    std::function<KRRecordID(const KRRecord*)> idOf = [&](const KRRecord* r) {
        return r->isStored() ? r->recordID() : newIDs.at(r);
    };

    std::vector<KRRecord*> written;
    for (auto* list : {&m_added, &m_dirty})
        for (auto& record : *list)
            if (!isPendingRemoval(record.ptr())) written.push_back(record.ptr());
    for (KRRecord* record : written) {
        KRRecordID id = idOf(record);
        bool replacing = record->isStored();
        for (const auto& [property, value] : record->pendingValues())
            if (!writePendingValue(store, record, id, property, value, error)) return false;
        // An empty sound means "remove it", which needs a write only where a row may exist. The
        // same goes for empty vCard extras below.
        for (const auto& [slot, tone] : record->pendingSounds())
            if ((tone || replacing) && !store.writeSound(id, slot, tone, error)) return false;
        if (KRImageSet* images = record->pendingImages())
            if (!kr_detail::writeImageSet(store, id, *images, error)) return false;
        if (const auto& extras = record->pendingVCardExtras())
            if ((replacing || !extras->empty()) && !store.writeVCardExtras(id, *extras, error, replacing)) return false;
        if (record->recordType() == kKRPersonType) updated.push_back(id);
    }
    for (const auto& [group, person] : m_pendingMembers) {
        // An unsaved record that was removed has been detached and has no ID, so its pair is
        // skipped. Pairs with a record about to be deleted are skipped as well.
        if (isPendingRemoval(group.ptr()) || isPendingRemoval(person.ptr()) || group->kinroll() != this ||
            person->kinroll() != this)
            continue;
        if (!store.addGroupMember(idOf(group.ptr()), idOf(person.ptr()), error)) return false;
    }
    // Relabelling comes after the pending values, so that a value written by this very save with a
    // deleted label is changed too. It may add people to the updated list.
    for (const std::string& label : m_deletedLabels)
        if (!store.relabel(label, std::string(kKROtherLabel), updated, error)) return false;
    if (!writeLinks(idOf, error)) return false;
    for (KRRecord* record : written) {
        if (record->recordType() != kKRPersonType) continue;
        KRRecordID id = idOf(record);
        if (!record->isStored()) {
            // Only a link made by this save changes whether a new person is listed.
            if (m_pendingLinks.count(record) && !store.updateListed(id, newInSearchableSource.at(record), error))
                return false;
            continue;
        }
        // A stored person's derived data is computed from the store rather than from the object,
        // so it has to wait until values, labels and links are written.
        if (!writeStoredDerivedData(id, error)) return false;
    }
    for (auto& record : m_removed) {
        if (!store.deleteRecord(record->recordID(), error)) return false;
        if (record->recordType() == kKRPersonType) deleted.push_back(record->recordID());
    }
    // Relabelling can name a person already listed, or one being deleted. Updated IDs 7, 3, 7 with
    // 3 deleted become just 7, so callbacks get each person once and in one list.
    std::sort(updated.begin(), updated.end());
    updated.erase(std::unique(updated.begin(), updated.end()), updated.end());
    std::sort(deleted.begin(), deleted.end());
    updated.erase(std::remove_if(updated.begin(), updated.end(),
                                 [&](KRRecordID id) { return std::binary_search(deleted.begin(), deleted.end(), id); }),
                  updated.end());
    return true;
}

bool KRKinroll::writeStoredDerivedData(KRRecordID personID, KRErrorOut error) {
    // From the person as stored once this transaction's writes are in: this
    // handle's pending values over what any writer committed, whatever this
    // handle read of her before.
    kr_detail::Store& store = *m_store;
    auto header = store.recordHeader(personID);
    // The row may have been deleted by another connection since this handle read it; there is then
    // nothing to derive, and the save goes on.
    if (!header) return true;
    std::optional<kr_detail::ValueMap> values = store.loadSingleValues(personID);
    if (!values) return fail(error, KRErrorCode::StorageFailure, "reading a person's values failed");
    Ref<KRRecord> snapshot = KRRecord::createStored(this, *header);
    // The values are loaded together and handed to the snapshot, so a failed read is noticed here
    // instead of passing for missing values in the derived data.
    snapshot->primeStoredSingleValues(std::move(*values));
    kr_detail::DerivedData derived;
    KRComputePersonDerivedData(snapshot.ptr(), derived);
    return store.writeDerivedData(personID, derived, error, true);
}

// Writes everything pending, or nothing. The objects in memory change only after the commit, so a
// failed save can be tried again with the same state.
bool KRKinroll::save(KRErrorOut error) {
    if (kr_detail::injectedFailure(KRTestOperation::Save, error)) {
        kr_detail::countSave(false);
        return false;
    }
    std::unordered_map<const KRRecord*, KRRecordID> newIDs;
    std::vector<KRRecordID> updated, deleted;
    bool ok = m_store->begin(error);
    // The generation is raised in the same transaction as the data, so readers that compare it see
    // both change together.
    ok = ok && writePending(newIDs, updated, deleted, error) && m_store->bumpGeneration(error);
    // The first sort data written names its locale.
    if (ok && m_store->setting("sort_locale").value_or("").empty())
        ok = m_store->setSortDataLocale(collator().localeIdentifier(), error);
    if (!ok) m_store->rollback();
    ok = ok && m_store->commit(error);
    if (!ok) {
        // Nothing was written; the pending state stays for another try or a revert.
        kr_detail::countSave(false);
        return false;
    }
    // The order matters: assignStored gives the record its ID, commitPending turns its pending
    // values into stored ones, and remember files it under that ID.
    for (auto& record : m_added) {
        RefPtr<KRRecord> source = record->source();
        KRRecordID id = newIDs.at(record.ptr());
        record->assignStored(id, source ? source->recordID() : -1);
        record->commitPending();
        remember(record);
    }
    for (auto& record : m_dirty) {
        record->commitPending();
        record->markDirty(false);
    }
    for (auto& record : m_removed) {
        record->discardPending();
        record->markDirty(false);
        // Callers may still hold a removed record. It is detached so that it no longer reaches
        // into this handle, and its cache entry goes so that a lookup asks the store.
        record->detach();
        m_cache.erase(record->recordID());
    }
    // Relabelling changed rows directly in the store, perhaps for records that are cached but were
    // not dirty, so what they have read must be dropped.
    if (!m_deletedLabels.empty()) invalidateStoredState();
    forgetPendingChanges();
    kr_detail::countSave(true);
    base::Dictionary info;
    // These are the lists writePending left sorted and free of duplicates.
    info.set(std::string(kKRChangeCallbackInfoUpdatedPeopleKey), Value(idArray(updated)));
    info.set(std::string(kKRChangeCallbackInfoDeletedPeopleKey), Value(idArray(deleted)));
    deliver(false, std::move(info));
    return true;
}

void KRKinroll::forgetPendingChanges() {
    m_added.clear();
    m_dirty.clear();
    m_removed.clear();
    m_pendingMembers.clear();
    m_deletedLabels.clear();
    m_pendingLinks.clear();
}

// Unsaved records leave the handle, edited ones lose their edits, and removals are undone by
// clearing the list, since nothing had been deleted yet. Stored state is dropped too, so later
// reads also see what others have committed.
void KRKinroll::revert() {
    for (auto& record : m_added) record->detach();
    for (auto& record : m_dirty) {
        record->discardPending();
        record->markDirty(false);
    }
    forgetPendingChanges();
    invalidateStoredState();
}

KRRecordID KRKinroll::defaultSourceID() {
    // Looked up once and kept until the stored state is invalidated. Without a stored default the
    // answer is 0, the local source.
    if (!m_defaultSourceID) m_defaultSourceID = m_store->defaultSourceID().value_or(0);
    return *m_defaultSourceID;
}

// Drops what live records have read, without reading anything now. Whether each record still
// exists is checked when it is next looked up, so the cost falls only on records still in use.
void KRKinroll::invalidateStoredState() {
    m_defaultSourceID.reset();
    for (auto& [id, entry] : m_cache) {
        if (RefPtr<KRRecord> record = entry.live()) {
            record->invalidateStored();
            record->setNeedsExistenceCheck(true);
        }
    }
}

// The same callback and context may be registered several times. Each registration is kept and
// needs its own unregistering, though deliver makes one call for all of them.
void KRKinroll::registerCallback(KRKinrollChangeCallback callback, void* context, bool external) {
    KR_ASSERT(callback, "no callback");
    bool hadExternal =
        std::any_of(m_registrations.begin(), m_registrations.end(), [](const Registration& r) { return r.external; });
    m_registrations.push_back(Registration{m_nextSerial++, callback, context, external});
    // Polling starts with the first external registration. The version is read anew so that
    // changes from before it are not reported.
    if (external && !hadExternal) {
        m_dataVersion = m_store->dataVersion();
        schedulePoll();
    }
}

void KRKinroll::unregisterCallback(KRKinrollChangeCallback callback, void* context, bool external) {
    // Searches from the newest registration back and removes one match, which leaves an earlier
    // equal one in its place in the calling order.
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
        if (it->callback == callback && it->context == context && it->external == external) {
            // A reverse iterator's base() is one past its element, so the iterator is advanced
            // once before converting. The erase invalidates the loop's iterators, hence the break.
            m_registrations.erase(std::next(it).base());
            break;
        }
    }
    bool hasExternal =
        std::any_of(m_registrations.begin(), m_registrations.end(), [](const Registration& r) { return r.external; });
    if (!hasExternal && m_pollTimer) {
        base::RunLoop::main().cancel(m_pollTimer);
        m_pollTimer = 0;
    }
}

size_t KRKinroll::registrationCount(bool external) const {
    return size_t(std::count_if(m_registrations.begin(), m_registrations.end(),
                                [external](const Registration& r) { return r.external == external; }));
}

// Arms a timer for a single check, which arms the next one while external callbacks remain. The
// weak pointer keeps a waiting timer from holding the handle open.
void KRKinroll::schedulePoll() {
    m_pollTimer = base::RunLoop::main().schedule(
        kKRExternalChangePollInterval,
        [weak = base::WeakPtr<KRKinroll>(this)] {
            RefPtr<KRKinroll> self = weak.get();
            if (!self) return;
            // This timer has fired, so its ID is cleared before anything could try to cancel it.
            self->m_pollTimer = 0;
            self->checkForExternalChanges();
            if (std::any_of(self->m_registrations.begin(), self->m_registrations.end(),
                            [](const Registration& r) { return r.external; }))
                self->schedulePoll();
        },
        this, "external-change-poll");
}

void KRKinroll::checkForExternalChanges() {
    int64_t version = m_store->dataVersion();
    if (version == m_dataVersion) return;
    m_dataVersion = version;
    // The cached state is dropped before the callbacks are queued, so a callback that reads
    // records gets the new data.
    invalidateStoredState();
    deliver(true, std::nullopt);
}

// Posts the calls to the main run loop, so callbacks do not run inside save or the poll. A handle
// that is gone by then makes no calls.
void KRKinroll::deliver(bool external, std::optional<base::Dictionary> info) {
    base::RunLoop::main().post([weak = base::WeakPtr<KRKinroll>(this), external, info = std::move(info)] {
        RefPtr<KRKinroll> self = weak.get();
        if (!self) return;
        // One call per distinct (callback, context), at its first registration,
        // as long as it is still registered when its turn comes.
        std::vector<Registration> snapshot;
        // The calls run from a copy, because a callback may register or unregister and so change
        // the list being walked.
        for (const Registration& r : self->m_registrations) {
            if (r.external != external) continue;
            bool seen = std::any_of(snapshot.begin(), snapshot.end(), [&](const Registration& s) {
                return s.callback == r.callback && s.context == r.context;
            });
            if (!seen) snapshot.push_back(r);
        }
        for (const Registration& r : snapshot) {
            // Checked again right before each call: a callback may have unregistered one that
            // comes later, whose context may no longer exist.
            bool registered =
                std::any_of(self->m_registrations.begin(), self->m_registrations.end(), [&](const Registration& c) {
                    return c.external == external && c.callback == r.callback && c.context == r.context;
                });
            if (!registered) continue;
            kr_detail::countCallback(!external);
            // The dictionary belongs to this task, so the pointer is good only during the call.
            // External changes pass null, as it is not known which people changed.
            r.callback(self.get(), info ? &*info : nullptr, r.context);
        }
    });
}

// ---- C interface ---------------------------------------------------------

namespace {
KRKinroll* require(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "no database handle");
    return kinroll;
}

// A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks. With HOME set
// to /srv/u the result is /srv/u/.local/share; with HOME unset or empty it is /tmp/.local/share.
std::string xdgDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return xdg;
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share").string();
}

base::RefPtr<KRKinroll> openDefault(int policy, KRErrorOut error) {
    KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    // Only a refusal that has been decided stops the opening; a status not determined yet lets it
    // go on.
    if (status == kKRAuthorizationStatusDenied || status == kKRAuthorizationStatusRestricted) {
        fail(error, KRErrorCode::NotAuthorized, "access to contacts is not granted");
        return nullptr;
    }
    return KRKinroll::open(KRCKinrollCopyDBDirectory(), policy, error);
}
}  // namespace

base::RefPtr<KRKinroll> KRKinrollCreateWithOptions(const base::Dictionary*, KRErrorOut error) {
    return openDefault(0, error);
}

base::RefPtr<KRKinroll> KRKinrollCreateWithOptionsAndPolicy(const base::Dictionary*, int policy, KRErrorOut error) {
    return openDefault(policy, error);
}

base::RefPtr<KRKinroll> KRKinrollCreateWithDatabaseDirectory(const std::string& directory, KRErrorOut error) {
    return KRKinroll::open(directory, 0, error);
}

int KRKinrollGetOpeningPolicy(KRKinrollRef kinroll) { return require(kinroll)->openingPolicy(); }

std::string KRCKinrollCopyKinrollDBDirectory(KRKinrollRef kinroll) { return require(kinroll)->directory(); }

// An override set through the seams is used as it stands; otherwise the database lives in
// "kinroll" below the user's data directory.
std::string KRCKinrollCopyDBDirectory() {
    if (auto overridden = kr_detail::databaseHomeOverride()) return *overridden;
    return (std::filesystem::path(xdgDataHome()) / "kinroll").string();
}

int KRKinrollIsAvailable(KRKinrollRef) { return kr_detail::isAvailable() ? 1 : 0; }

KRAuthorizationStatus KRKinrollGetAuthorizationStatus() { return kr_detail::authorizationStatus(); }

// The decision is made and stored before this returns, so the status is already settled when the
// completion runs. The completion is called on a separate thread and must not assume the caller's
// or the main one.
void KRKinrollRequestAccessWithCompletion(const base::Dictionary*, KRKinrollAccessCompletion completion) {
    KR_ASSERT(completion, "no completion");
    KRAuthorizationStatus status = kr_detail::authorizationStatus();
    bool granted = status == kKRAuthorizationStatusAuthorized ||
                   (status == kKRAuthorizationStatusNotDetermined && kr_detail::accessRequestGrants());
    if (status == kKRAuthorizationStatusNotDetermined)
        kr_detail::setAuthorizationStatus(granted ? kKRAuthorizationStatusAuthorized : kKRAuthorizationStatusDenied);
    // The answer arrives on a worker, as it would from the system's access service.
    // The error is handed over, not shared: once the completion has returned,
    // the worker holds nothing the caller could still count as alive.
    std::thread([completion = std::move(completion), granted] {
        RefPtr<KRError> error;
        if (!granted) error = KRError::create(KRErrorCode::NotAuthorized, "access to contacts is not granted");
        completion(granted, std::move(error));
    }).detach();
}

KRRecordRef KRKinrollGetPersonWithRecordID(KRKinrollRef kinroll, KRRecordID id) {
    return require(kinroll)->recordWithID(id, kKRPersonType);
}

KRRecordRef KRKinrollGetGroupWithRecordID(KRKinrollRef kinroll, KRRecordID id) {
    return require(kinroll)->recordWithID(id, kKRGroupType);
}

KRRecordRef KRKinrollGetSourceWithRecordID(KRKinrollRef kinroll, KRRecordID id) {
    return require(kinroll)->recordWithID(id, kKRSourceType);
}

int64_t KRKinrollGetPersonCount(KRKinrollRef kinroll) { return require(kinroll)->personCount(); }

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllPeople(KRKinrollRef kinroll) {
    return require(kinroll)->records(kKRPersonType);
}

// Null when no person is marked as "me", when that record cannot be found, or when it waits for
// removal.
base::RefPtr<KRRecord> KRKinrollCopyMe(KRKinrollRef kinroll) {
    auto id = kr_detail::storeOf(*require(kinroll)).meID();
    if (!id) return nullptr;
    KRRecord* me = kinroll->recordWithID(*id, kKRPersonType);
    if (!me || kinroll->isPendingRemoval(me)) return nullptr;
    return me;
}

bool KRKinrollAddRecord(KRKinrollRef kinroll, KRRecordRef record, KRErrorOut error) {
    return require(kinroll)->addRecord(record, error);
}

bool KRKinrollRemoveRecord(KRKinrollRef kinroll, KRRecordRef record, KRErrorOut error) {
    return require(kinroll)->removeRecord(record, error);
}

bool KRKinrollSave(KRKinrollRef kinroll, KRErrorOut error) { return require(kinroll)->save(error); }

bool KRCSave(KRKinrollRef kinroll) { return KRKinrollSave(kinroll, nullptr); }

void KRKinrollRevert(KRKinrollRef kinroll) { require(kinroll)->revert(); }

int64_t KRKinrollGetDataGeneration(KRKinrollRef kinroll) { return kr_detail::storeOf(*require(kinroll)).generation(); }

// Lookups give null or empty results when a read fails. This tells such a failure from missing
// data, and the failure stays until it is cleared.
base::RefPtr<KRError> KRKinrollCopyLastReadError(KRKinrollRef kinroll) {
    std::optional<std::string> failure = kr_detail::storeOf(*require(kinroll)).lastReadFailure();
    if (!failure) return nullptr;
    return KRError::create(KRErrorCode::StorageFailure, std::move(*failure));
}

void KRKinrollClearLastReadError(KRKinrollRef kinroll) { kr_detail::storeOf(*require(kinroll)).clearLastReadFailure(); }

std::vector<std::string> KRKinrollCopyAllLabels(KRKinrollRef kinroll) { return require(kinroll)->allLabels(); }

bool KRCDeleteLabel(KRKinrollRef kinroll, std::string_view label, KRErrorOut error) {
    return require(kinroll)->deleteLabel(std::string(label), error);
}

base::RefPtr<KRRecord> KRKinrollCopyDefaultSource(KRKinrollRef kinroll) {
    KRRecordID id = require(kinroll)->defaultSourceID();
    KRRecord* source = kinroll->recordWithID(id, kKRSourceType);
    // The stored default may name a source that no longer exists; the local source, with ID 0,
    // then takes its place.
    if (!source) source = kinroll->recordWithID(0, kKRSourceType);
    return source;
}

base::RefPtr<KRRecord> KRKinrollCopyLocalSource(KRKinrollRef kinroll) {
    return require(kinroll)->recordWithID(0, kKRSourceType);
}

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllSources(KRKinrollRef kinroll) {
    return require(kinroll)->records(kKRSourceType);
}

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllGroups(KRKinrollRef kinroll) {
    return require(kinroll)->records(kKRGroupType);
}

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllGroupsInSource(KRKinrollRef kinroll, KRRecordRef source) {
    KR_ASSERT(source && source->recordType() == kKRSourceType, "not a source");
    return require(kinroll)->recordsInSource(kKRGroupType, source->recordID());
}

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllAccounts(KRKinrollRef kinroll) {
    return require(kinroll)->records(kKRAccountType);
}

namespace {
// Goes through all sources and keeps the store's order. An accountID of -1 selects the sources
// that belong to no account.
std::vector<Ref<KRRecord>> sourcesOfAccount(KRKinrollRef kinroll, KRRecordID accountID) {
    std::vector<Ref<KRRecord>> out;
    for (auto& source : require(kinroll)->records(kKRSourceType))
        if (source->sourceAttributes().accountID == accountID) out.push_back(source);
    return out;
}
}  // namespace

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllSourcesInAccount(KRKinrollRef kinroll, KRRecordRef account) {
    KR_ASSERT(account && account->recordType() == kKRAccountType, "not an account");
    return sourcesOfAccount(kinroll, account->recordID());
}

std::vector<Ref<KRRecord>> KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(
    KRKinrollRef kinroll, std::optional<std::string_view> identifier) {
    // No identifier asks for the sources without an account, while an identifier that is not known
    // gives an empty list.
    if (!identifier) return sourcesOfAccount(kinroll, -1);
    auto account = kr_detail::storeOf(*require(kinroll)).accountWithIdentifier(std::string(*identifier));
    if (!account) return {};
    return sourcesOfAccount(kinroll, *account);
}

KRRecordRef KRKinrollGetDefaultSourceForAccount(KRKinrollRef kinroll, KRRecordRef account) {
    KR_ASSERT(account && account->recordType() == kKRAccountType, "not an account");
    auto sources = sourcesOfAccount(kinroll, account->recordID());
    // The local list's references end here. The pointer stays good because the cache itself holds
    // source records.
    return sources.empty() ? nullptr : sources.front().ptr();
}

KRRecordRef KRKinrollGetAccountForSource(KRKinrollRef kinroll, KRRecordRef source) {
    KR_ASSERT(source && source->recordType() == kKRSourceType, "not a source");
    KRRecordID accountID = source->sourceAttributes().accountID;
    return accountID < 0 ? nullptr : require(kinroll)->recordWithID(accountID, kKRAccountType);
}

// Empty both for a source without an account and for an account that cannot be found.
std::optional<std::string> KRKinrollCopyAccountIdentifierForSource(KRKinrollRef kinroll, KRRecordRef source) {
    KRRecordRef account = KRKinrollGetAccountForSource(kinroll, source);
    return account ? KRAccountCopyIdentifier(account) : std::nullopt;
}

void KRKinrollRegisterChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context) {
    require(kinroll)->registerCallback(callback, context, false);
}

void KRKinrollUnregisterChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context) {
    require(kinroll)->unregisterCallback(callback, context, false);
}

void KRKinrollRegisterExternalChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context) {
    require(kinroll)->registerCallback(callback, context, true);
}

void KRKinrollUnregisterExternalChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context) {
    require(kinroll)->unregisterCallback(callback, context, true);
}
