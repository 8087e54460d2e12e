#pragma once
// Name search as an operation for an operation queue.
//
// The operation is set up on the main thread (handle, sort ordering,
// delegate, context, predicate) and runs on a queue worker. It reads through a
// private connection on the handle's directory, never through the handle, and
// finds the people whose name words start with every typed word (case and
// accents ignored), each link set once by its preferred person for the name,
// in list order. Search text is bound as a value, never part of the SQL.
//
// Results are ready rows (KRSearchMatch): the identifier, name pieces and
// sort key a list row draws with, read on the worker in the same read as the
// matches, so the main thread looks nothing up. They arrive on the main
// thread in batches through the delegate, which is read at each delivery (a
// cleared delegate gets nothing): the first batch holds up to
// kKRSearchFirstBatchSize rows, each later one twice as many as the one
// before, up to kKRSearchLargestBatchSize. Each batch is a value of its own,
// made on the worker and handed over whole. A final batch with moreComing NO
// always comes, even when nothing matched, the search failed or the operation
// was cancelled. Cancelling interrupts the running SQL statement. A read the
// file cannot give fails the search rather than leave people out: the
// predicate's error code is -1 by the final batch.
//
// Directory sources (searchable source types) are searched too when the
// predicate names them: they answer after their latency with their error code
// (KRTestSetDirectorySource), which the predicate carries afterwards
// (0: no error; -1 and -2 are failures shown to the user).

#include "Base/OperationQueue.h"
#include "Base/Protocol.h"
#include "ContactsDatabase/KRTypes.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kKRSearchFirstBatchSize = 150;
inline constexpr size_t kKRSearchLargestBatchSize = 2400;

class KRSearchOperation;

class KRSearchPredicate final : public base::Object {
public:
    const std::string& nameLike() const { return m_text; }
    int errorCode() const { return m_errorCode.load(); }
    void setErrorCode(int code) { m_errorCode.store(code); }

private:
    friend class KRSearchOperation;
    KRSearchPredicate() = default;
    std::string m_text;
    std::vector<KRRecordID> m_groupIDs, m_sourceIDs;
    std::vector<KRRecordID> m_directorySourceIDs;
    std::atomic<int> m_errorCode{0};
};

// One person found, ready for a list row. The person is the one standing for
// the match in lists (the preferred person for the name of a link set).
struct KRSearchMatch {
    KRRecordID recordID = kKRRecordInvalidID;
    std::vector<std::string> namePieces;  // of the display name, in display order
    int sortPieceIndex = -1;              // the piece the list sorts by; -1 without pieces
    std::string delimiter;                // between the pieces
    std::optional<std::string> sortKey;   // sort-section key bytes in the search's sort ordering
    friend bool operator==(const KRSearchMatch&, const KRSearchMatch&) = default;
};
using KRSearchMatches = std::vector<KRSearchMatch>;

class KRSearchOperationDelegate : public base::Protocol {
public:
    // On the main thread; the batch is the receiver's to keep.
    virtual void searchOperation_didFindMatches_moreComing(KRSearchOperation* operation, KRSearchMatches matches,
                                                           bool moreComing) = 0;
};

class KRSearchOperation final : public base::Operation {
public:
    static base::Ref<KRSearchOperation> init();
    // The predicate of a search for `text` among the people of `groups` and
    // `sources` (both empty: every listed person), on `kinroll`.
    static base::Ref<KRSearchPredicate> personPredicateWithNameLike_inGroups_sources_kinroll(
        std::string_view text, const std::vector<KRRecordRef>& groups, const std::vector<KRRecordRef>& sources,
        KRKinrollRef kinroll);

    void setKinroll(KRKinrollRef kinroll);
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setSortOrdering(int ordering) { m_ordering = ordering; }
    int sortOrdering() const { return m_ordering; }
    void setDelegate(KRSearchOperationDelegate* delegate);
    KRSearchOperationDelegate* delegate() const;
    void setContext(base::Value context) { m_context = std::move(context); }
    const base::Value& context() const { return m_context; }
    void setPredicate(base::RefPtr<KRSearchPredicate> predicate) { m_predicate = std::move(predicate); }
    KRSearchPredicate* predicate() const { return m_predicate.get(); }

    void main() override;
    // Cancelled while queued: the final batch still comes.
    void cancelledBeforeStart() override;

private:
    KRSearchOperation() = default;
    void deliver(KRSearchMatches matches, bool moreComing);

    base::RefPtr<KRKinroll> m_kinroll;
    std::string m_directory;
    int m_ordering = 0;
    mutable std::mutex m_delegateLock;
    base::WeakDelegate<KRSearchOperationDelegate> m_delegate;
    base::Value m_context;
    base::RefPtr<KRSearchPredicate> m_predicate;
};

// Searches read through connections of their own, which stay open between
// searches (a few per directory) until the directory's last handle closes.
// How many wait on `directory` now (test interface).
size_t KRTestIdleSearchConnectionCount(const std::string& directory);

// The fake directory behind a searchable source: how long it takes to answer
// (real seconds on the worker, cut short by cancellation) and the error code
// it answers with. Process-wide; reset between tests.
void KRTestSetDirectorySource(KRRecordID sourceID, double latencySeconds, int errorCode);

// The stored people whose names match `name` the way a search does (each
// word starts a name word, case and accents ignored; each link set once, by
// its preferred person for the name), in list order of `ordering`, read on
// the handle itself. People of directory sources are left out. The text is a
// bound value, never part of the SQL or a pattern.
struct KRNameMatches {
    std::vector<base::Ref<KRRecord>> people;
    std::vector<KRRecordID> identifiers;  // of each person, in the same order
};
[[nodiscard]] KRNameMatches KRCCopyPeopleAndIdentifiersMatchingName(KRKinrollRef kinroll, std::string_view name,
                                                                    int ordering);
