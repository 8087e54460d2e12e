#include "ContactsDatabase/KRSearchOperation.h"

#include "Base/Assert.h"
#include "Base/ProcessSetting.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonDerivedData.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

using base::Ref;
using base::RefPtr;

namespace {

struct DirectoryBehaviour {
    double latency = 0;
    int errorCode = 0;
};
// How each directory source a test set up answers; unset, none has latency or fails.
struct DirectoriesTag;
using DirectoryBehaviours = std::map<KRRecordID, DirectoryBehaviour>;
using Directories = base::ProcessSetting<DirectoryBehaviours, DirectoriesTag>;

// The people (each standing for its link set) with a name token starting
// with every word, read by the longest word first (the fewest rows). False
// when a read failed or was interrupted.
bool matchEveryWord(kr_detail::Store& store, std::vector<std::string> words, int ordering,
                    std::map<KRRecordID, kr_detail::SearchRow>& matches) {
    // A word that begins another word of the text asks nothing more of a
    // person: the longer one's token begins with it too. In sorted order such
    // a word comes just before a word it begins, so a long pasted text costs
    // one read per distinct word that is needed.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::vector<std::string> needed;
    for (size_t w = 0; w < words.size(); ++w)
        if (w + 1 == words.size() || !words[w + 1].starts_with(words[w])) needed.push_back(std::move(words[w]));
    words = std::move(needed);
    std::stable_sort(words.begin(), words.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0 && matches.empty()) break;
        std::vector<kr_detail::SearchRow> rows;
        if (!store.peopleMatchingNamePrefix(words[w], ordering == 0 ? 0 : 1, rows)) return false;
        if (w == 0) {
            for (auto& row : rows) matches.emplace(row.key.id, std::move(row));
            continue;
        }
        std::set<KRRecordID> also;
        for (auto& row : rows) also.insert(row.key.id);
        std::erase_if(matches, [&](const auto& entry) { return !also.count(entry.first); });
    }
    return true;
}

bool inListOrder(const kr_detail::SearchRow* a, const kr_detail::SearchRow* b) {
    return std::tie(a->key.section, a->key.sortKey, a->key.id) < std::tie(b->key.section, b->key.sortKey, b->key.id);
}

bool isSearchable(KRRecordRef source) {
    return source->value(kKRSourceTypeProperty).intOr(kKRSourceTypeLocal) & kKRSourceTypeSearchableMask;
}

// The searches' private connections, kept open between searches per database
// directory (as its handles spell it). An operation takes one on its worker
// and gives it back when it ends, so no two threads use one at once. At most
// kIdleConnections wait per directory; they close when the directory's last
// handle closes, and at process reset.
class SearchConnections {
public:
    using Store = kr_detail::Store;
    static constexpr size_t kIdleConnections = 2;

    static SearchConnections& shared() {
        // Never destroyed: handles may still close while the process exits.
        static SearchConnections* connections = new SearchConnections;
        return *connections;
    }

    std::unique_ptr<Store> take(const std::string& directory) {
        {
            std::lock_guard lock(m_lock);
            auto it = m_idle.find(directory);
            if (it != m_idle.end()) {
                std::unique_ptr<Store> store = std::move(it->second.back());
                it->second.pop_back();
                if (it->second.empty()) m_idle.erase(it);
                return store;
            }
        }
        return Store::open(directory, nullptr, Store::Owner::Private);
    }

    // Clears what the search left on the connection (its interrupt check, its
    // read) so that the next search starts afresh and sees the latest commit.
    void giveBack(std::unique_ptr<Store> store) {
        store->setInterruptCheck({});
        store->endRead();
        if (!sqlite3_get_autocommit(store->connection())) return;  // still inside a transaction: closed
        std::lock_guard lock(m_lock);
        // No handle left on the directory: closed (once the lock is let go).
        if (Store::openHandleCount(store->directory()) == 0) return;
        auto& idle = m_idle[store->directory()];
        if (idle.size() < kIdleConnections) idle.push_back(std::move(store));
    }

    void close(const std::string& directory) {
        std::vector<std::unique_ptr<Store>> closing;
        std::lock_guard lock(m_lock);
        if (auto it = m_idle.find(directory); it != m_idle.end()) {
            closing = std::move(it->second);
            m_idle.erase(it);
        }
    }
    void closeAll() {
        std::map<std::string, std::vector<std::unique_ptr<Store>>> closing;
        std::lock_guard lock(m_lock);
        closing.swap(m_idle);
    }

    size_t idleCount(const std::string& directory) {
        std::lock_guard lock(m_lock);
        auto it = m_idle.find(directory);
        return it == m_idle.end() ? 0 : it->second.size();
    }

private:
    SearchConnections() {
        base::registerProcessResetHook([] { shared().closeAll(); });
        Store::setLastHandleClosedHandler([](const std::string& closed) { shared().close(closed); });
    }

    std::mutex m_lock;
    std::map<std::string, std::vector<std::unique_ptr<Store>>> m_idle;
};

// A search connection held for the length of one search.
class SearchConnection {
public:
    explicit SearchConnection(const std::string& directory) : m_store(SearchConnections::shared().take(directory)) {}
    ~SearchConnection() {
        if (m_store) SearchConnections::shared().giveBack(std::move(m_store));
    }
    SearchConnection(const SearchConnection&) = delete;
    SearchConnection& operator=(const SearchConnection&) = delete;
    kr_detail::Store* operator->() const { return m_store.get(); }
    explicit operator bool() const { return m_store != nullptr; }

private:
    std::unique_ptr<kr_detail::Store> m_store;
};

}  // namespace

size_t KRTestIdleSearchConnectionCount(const std::string& directory) {
    return SearchConnections::shared().idleCount(directory);
}

void KRTestSetDirectorySource(KRRecordID sourceID, double latencySeconds, int errorCode) {
    DirectoryBehaviours all = Directories::get().value_or(DirectoryBehaviours{});
    all[sourceID] = DirectoryBehaviour{latencySeconds, errorCode};
    Directories::set(std::move(all));
}

Ref<KRSearchOperation> KRSearchOperation::init() { return base::adoptRef(new KRSearchOperation); }

Ref<KRSearchPredicate> KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(
    std::string_view text, const std::vector<KRRecordRef>& groups, const std::vector<KRRecordRef>& sources,
    KRKinrollRef) {
    Ref<KRSearchPredicate> predicate = base::adoptRef(new KRSearchPredicate);
    predicate->m_text = std::string(text);
    for (KRRecordRef group : groups)
        if (group && group->isStored()) predicate->m_groupIDs.push_back(group->recordID());
    for (KRRecordRef source : sources) {
        if (!source || !source->isStored()) continue;
        (isSearchable(source) ? predicate->m_directorySourceIDs : predicate->m_sourceIDs).push_back(source->recordID());
    }
    return predicate;
}

void KRSearchOperation::setKinroll(KRKinrollRef kinroll) {
    m_kinroll = kinroll;
    m_directory = kinroll ? kinroll->directory() : std::string();
}

void KRSearchOperation::setDelegate(KRSearchOperationDelegate* delegate) {
    std::lock_guard lock(m_delegateLock);
    m_delegate = delegate;
}

KRSearchOperationDelegate* KRSearchOperation::delegate() const {
    std::lock_guard lock(m_delegateLock);
    return m_delegate.unsafeGet();
}

void KRSearchOperation::deliver(KRSearchMatches matches, bool moreComing) {
    // The batch moves into the task whole: nothing of it stays with the worker.
    base::MainQueue::async([self = Ref<KRSearchOperation>(*this), matches = std::move(matches), moreComing]() mutable {
        base::WeakDelegate<KRSearchOperationDelegate>::Locked delegate;
        {
            std::lock_guard lock(self->m_delegateLock);
            delegate = self->m_delegate.lock();
        }
        if (!delegate) return;
        delegate->searchOperation_didFindMatches_moreComing(self.ptr(), std::move(matches), moreComing);
    });
}

void KRSearchOperation::cancelledBeforeStart() { deliver({}, false); }

namespace {

// A found person by its place in the list.
struct Found {
    KRRecordID id;
    KRRecordID sourceID;
};

// The ready row of a person, from its stored single values (inside a read of
// `store`); nothing when the read failed or was interrupted, or, with
// `mustExist`, when the person is gone.
std::optional<KRSearchMatch> readyRow(kr_detail::Store& store, const Found& found, int ordering, bool mustExist) {
    const uint64_t failures = store.readFailureCount();
    if (mustExist && !store.recordHeader(found.id))
        return store.readFailureCount() == failures ? std::optional<KRSearchMatch>(KRSearchMatch{}) : std::nullopt;
    std::optional<kr_detail::ValueMap> values = store.loadSingleValues(found.id);
    if (!values || store.readFailureCount() != failures) return std::nullopt;
    // A detached snapshot of the stored values: it belongs to no handle and
    // stays on this thread.
    Ref<KRRecord> person = KRRecord::createStored(nullptr, {found.id, kKRPersonType, found.sourceID});
    person->primeStoredSingleValues(std::move(*values));
    KRSearchMatch row;
    row.recordID = found.id;
    row.namePieces = KRCPersonCopyNamePieces(person.ptr(), ordering, &row.sortPieceIndex);
    KRPersonGetCompositeNameFormatAndDelimiterForRecord(person.ptr(), &row.delimiter);
    const base::Value key = KRRecordCopyValue(person.ptr(), ordering == 0 ? kKRPersonFirstSortSectionProperty
                                                                          : kKRPersonLastSortSectionProperty);
    if (const base::Data* bytes = key.asData()) row.sortKey = std::string(bytes->begin(), bytes->end());
    return row;
}

}  // namespace

void KRSearchOperation::main() {
    std::vector<Found> found;
    // Ready rows of `found` from `next` on, read through `store` and sent in
    // growing batches; false when the search stopped on the way.
    size_t next = 0;
    size_t batchSize = kKRSearchFirstBatchSize;
    // A read that stopped other than by cancelling failed: the search says so
    // (error -1) rather than answer fewer people.
    auto readFailed = [&] {
        if (!isCancelled() && m_predicate) m_predicate->setErrorCode(-1);
        return false;
    };
    auto sendReadyRows = [&](kr_detail::Store& store, bool mustExist) {
        while (next < found.size()) {
            if (isCancelled()) return false;
            const size_t end = std::min(found.size(), next + batchSize);
            KRSearchMatches batch;
            batch.reserve(end - next);
            for (; next < end; ++next) {
                std::optional<KRSearchMatch> row = readyRow(store, found[next], m_ordering, mustExist);
                if (!row) return readFailed();
                if (row->recordID != kKRRecordInvalidID) batch.push_back(std::move(*row));
            }
            if (end == found.size()) {
                deliver(std::move(batch), false);
                return true;
            }
            deliver(std::move(batch), true);
            batchSize = std::min(batchSize * 2, kKRSearchLargestBatchSize);
        }
        deliver({}, false);
        return true;
    };
    auto finishEarly = [&] { deliver({}, false); };
    if (!m_predicate || m_directory.empty() || isCancelled()) return finishEarly();
    std::vector<std::string> words = kr_detail::nameSearchTokens(m_predicate->m_text);
    if (words.empty()) return finishEarly();

    std::set<KRRecordID> directoryIDs(m_predicate->m_directorySourceIDs.begin(), m_predicate->m_directorySourceIDs.end());
    std::set<KRRecordID> sourceIDs(m_predicate->m_sourceIDs.begin(), m_predicate->m_sourceIDs.end());
    const bool everyone = m_predicate->m_groupIDs.empty() && sourceIDs.empty();
    const bool directories = !m_predicate->m_directorySourceIDs.empty();

    // People matching every word, read in one snapshot with their ready rows
    // when no directory is searched; otherwise the connection goes back before
    // the directories' wait and the rows are read afterwards.
    std::map<KRRecordID, kr_detail::SearchRow> matches;
    std::vector<const kr_detail::SearchRow*> directory;
    {
        SearchConnection store(m_directory);
        if (!store || !store->beginRead(nullptr)) {
            m_predicate->setErrorCode(-1);
            return finishEarly();
        }
        store->setInterruptCheck([this] { return isCancelled(); });
        const uint64_t failures = store->readFailureCount();
        if (!matchEveryWord(*store.operator->(), words, m_ordering, matches)) {
            readFailed();
            return finishEarly();
        }
        std::set<KRRecordID> groupMembers;
        for (KRRecordID group : m_predicate->m_groupIDs)
            for (KRRecordID id : store->groupMembers(group)) groupMembers.insert(id);
        if (store->readFailureCount() != failures) {
            readFailed();
            return finishEarly();
        }

        std::vector<const kr_detail::SearchRow*> local;
        for (const auto& [id, row] : matches) {
            if (directoryIDs.count(row.sourceID)) directory.push_back(&row);
            else if (row.listed && (everyone || groupMembers.count(id) || sourceIDs.count(row.sourceID)))
                local.push_back(&row);
        }
        std::sort(local.begin(), local.end(), inListOrder);
        for (auto* row : local) found.push_back({row->key.id, row->sourceID});
        if (!directories) {
            if (!sendReadyRows(*store.operator->(), false)) finishEarly();
            return;
        }
    }

    // The directories answer last, after their latency.
    int errorCode = 0;
    for (KRRecordID source : m_predicate->m_directorySourceIDs) {
        DirectoryBehaviour behaviour;
        if (auto all = Directories::get())
            if (auto it = all->find(source); it != all->end()) behaviour = it->second;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(behaviour.latency);
        while (!isCancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (isCancelled()) return finishEarly();
        if (behaviour.errorCode != 0) errorCode = behaviour.errorCode;
    }
    m_predicate->setErrorCode(errorCode);
    if (errorCode == 0) {
        std::sort(directory.begin(), directory.end(), inListOrder);
        for (auto* row : directory) found.push_back({row->key.id, row->sourceID});
    }
    // Read again after the wait: a person deleted meanwhile is left out.
    SearchConnection store(m_directory);
    if (!store || !store->beginRead(nullptr)) {
        readFailed();
        return finishEarly();
    }
    store->setInterruptCheck([this] { return isCancelled(); });
    if (!sendReadyRows(*store.operator->(), true)) finishEarly();
}

KRNameMatches KRCCopyPeopleAndIdentifiersMatchingName(KRKinrollRef kinroll, std::string_view name, int ordering) {
    KR_ASSERT(kinroll, "no database handle");
    KRNameMatches out;
    std::vector<std::string> words = kr_detail::nameSearchTokens(name);
    if (words.empty()) return out;
    kr_detail::Store& store = kr_detail::storeOf(*kinroll);
    std::map<KRRecordID, kr_detail::SearchRow> matches;
    if (!store.beginRead(nullptr)) return out;
    bool read = matchEveryWord(store, std::move(words), ordering, matches);
    store.endRead();
    if (!read) return out;
    std::vector<const kr_detail::SearchRow*> listed;
    for (const auto& [id, row] : matches)
        if (row.listed) listed.push_back(&row);
    std::sort(listed.begin(), listed.end(), inListOrder);
    for (const kr_detail::SearchRow* row : listed) {
        KRRecord* person = kinroll->recordWithID(row->key.id, kKRPersonType);
        if (!person || kinroll->isPendingRemoval(person)) continue;
        out.people.emplace_back(*person);
        out.identifiers.push_back(row->key.id);
    }
    return out;
}
