#include "ContactsDatabase/KRSearchOperation.h"

#include "Base/Assert.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonDerivedData.h"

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
std::mutex gDirectoryLock;
std::map<KRRecordID, DirectoryBehaviour>& directories() {
    static std::map<KRRecordID, DirectoryBehaviour> all;
    return all;
}
void resetDirectories() {
    std::lock_guard lock(gDirectoryLock);
    directories().clear();
}

bool isSearchable(KRRecordRef source) {
    return source->value(kKRSourceTypeProperty).intOr(kKRSourceTypeLocal) & kKRSourceTypeSearchableMask;
}

}  // namespace

void KRTestSetDirectorySource(KRRecordID sourceID, double latencySeconds, int errorCode) {
    base::registerProcessResetHook(&resetDirectories);
    std::lock_guard lock(gDirectoryLock);
    directories()[sourceID] = DirectoryBehaviour{latencySeconds, errorCode};
}

Ref<KRSearchOperation> KRSearchOperation::init() { return base::adoptRef(new KRSearchOperation); }

Ref<KRSearchPredicate> KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(
    std::string_view text, const std::vector<KRRecordRef>& groups, const std::vector<KRRecordRef>& sources, KRKinrollRef) {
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

void KRSearchOperation::deliver(std::vector<KRRecordID> ids, bool moreComing) {
    base::MainQueue::async([self = Ref<KRSearchOperation>(*this), ids = std::move(ids), moreComing] {
        base::WeakDelegate<KRSearchOperationDelegate>::Locked delegate;
        {
            std::lock_guard lock(self->m_delegateLock);
            delegate = self->m_delegate.lock();
        }
        if (!delegate) return;
        // Records come from the handle on the main thread, its own thread.
        std::vector<Ref<KRRecord>> matches;
        if (KRKinroll* kinroll = self->m_kinroll.get())
            for (KRRecordID id : ids)
                if (KRRecord* person = kinroll->recordWithID(id, kKRPersonType))
                    if (!kinroll->isPendingRemoval(person)) matches.emplace_back(*person);
        delegate->searchOperation_didFindMatches_moreComing(self.ptr(), matches, moreComing);
    });
}

void KRSearchOperation::main() {
    std::vector<KRRecordID> found;
    auto finish = [&] {
        for (size_t i = 0; i < found.size(); i += kKRSearchBatchSize) {
            if (isCancelled()) break;
            size_t end = std::min(found.size(), i + kKRSearchBatchSize);
            if (end < found.size()) deliver(std::vector<KRRecordID>(found.begin() + long(i), found.begin() + long(end)), true);
            else {
                deliver(std::vector<KRRecordID>(found.begin() + long(i), found.end()), false);
                return;
            }
        }
        deliver({}, false);
    };
    if (!m_predicate || m_directory.empty() || isCancelled()) return finish();
    std::vector<std::string> words = kr_detail::nameSearchTokens(m_predicate->m_text);
    if (words.empty()) return finish();

    auto store = kr_detail::Store::open(m_directory, nullptr);
    if (!store) {
        m_predicate->setErrorCode(-1);
        return finish();
    }
    store->setInterruptCheck([this] { return isCancelled(); });
    // People matching every word, by the longest word first (the fewest rows).
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::map<KRRecordID, kr_detail::SearchRow> matches;
    for (size_t w = 0; w < words.size(); ++w) {
        std::vector<kr_detail::SearchRow> rows;
        if (!store->peopleMatchingNamePrefix(words[w], m_ordering == 0 ? 0 : 1, rows)) return finish();
        if (w == 0) {
            for (auto& row : rows) matches.emplace(row.key.id, std::move(row));
            continue;
        }
        std::set<KRRecordID> also;
        for (auto& row : rows) also.insert(row.key.id);
        std::erase_if(matches, [&](const auto& entry) { return !also.count(entry.first); });
    }

    std::set<KRRecordID> groupMembers, directoryIDs(m_predicate->m_directorySourceIDs.begin(),
                                                    m_predicate->m_directorySourceIDs.end());
    std::set<KRRecordID> sourceIDs(m_predicate->m_sourceIDs.begin(), m_predicate->m_sourceIDs.end());
    for (KRRecordID group : m_predicate->m_groupIDs)
        for (KRRecordID id : store->groupMembers(group)) groupMembers.insert(id);
    bool everyone = m_predicate->m_groupIDs.empty() && sourceIDs.empty();

    std::vector<const kr_detail::SearchRow*> local, directory;
    for (const auto& [id, row] : matches) {
        if (directoryIDs.count(row.sourceID)) directory.push_back(&row);
        else if (row.listed && (everyone || groupMembers.count(id) || sourceIDs.count(row.sourceID))) local.push_back(&row);
    }
    auto byListOrder = [](const kr_detail::SearchRow* a, const kr_detail::SearchRow* b) {
        return std::tie(a->key.section, a->key.sortKey, a->key.id) < std::tie(b->key.section, b->key.sortKey, b->key.id);
    };
    std::sort(local.begin(), local.end(), byListOrder);
    for (auto* row : local) found.push_back(row->key.id);

    // The directories answer last, after their latency.
    int errorCode = 0;
    for (KRRecordID source : m_predicate->m_directorySourceIDs) {
        DirectoryBehaviour behaviour;
        {
            std::lock_guard lock(gDirectoryLock);
            if (auto it = directories().find(source); it != directories().end()) behaviour = it->second;
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(behaviour.latency);
        while (!isCancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (isCancelled()) return finish();
        if (behaviour.errorCode != 0) errorCode = behaviour.errorCode;
    }
    m_predicate->setErrorCode(errorCode);
    if (errorCode == 0) {
        std::sort(directory.begin(), directory.end(), byListOrder);
        for (auto* row : directory) found.push_back(row->key.id);
    }
    finish();
}
