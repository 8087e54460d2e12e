#pragma once
// Database handles (KRKinrollRef): open a database directory, look records up,
// keep every change pending until KRKinrollSave commits them all in one
// transaction, or KRKinrollRevert drops them, and deliver change callbacks.
//
// One object per identifier: a handle caches the records it hands out, so the
// same identifier gives the same object while anything holds it (removed
// records leave the cache when the removal is saved). The handle itself holds
// its sources, groups and accounts for its lifetime, a person while she has
// pending changes, and the last kKRRecentRecordCount people it handed out, so
// a person borrowed from a Get function stays valid at least until that many
// more have been handed out; a person nothing holds any more is let go, and
// read again when asked for. Several handles, in this
// process or others, share the committed state of one directory; a handle
// never sees another handle's pending changes.
//
// Several writers: a save applies a changed multi-value of a stored record as
// an edit of the stored list it was copied from, to the list stored when the
// save writes (kr_detail::mergeMultiValueEdit): entries others added since are
// kept, and an entry both changed takes this save's form. An entry this save
// adds under an identifier another writer took in the meantime is stored under
// a new one. Sort keys, sections and name words are made from the person as
// stored after the save's writes, whatever this handle read of her before.
//
// Change callbacks:
// - Local callbacks are raised by saves through this handle: exactly one per
//   successful KRKinrollSave (also when nothing was pending), with the
//   identifiers of the people it added or changed and those it deleted. A
//   failed save raises none.
// - External callbacks are raised by commits of any other handle, in this
//   process or another: another handle is always external. They are detected
//   by polling PRAGMA data_version on the main run loop every
//   kKRExternalChangePollInterval seconds while an external callback is
//   registered; the commits seen by one poll give one callback, with no
//   information dictionary (nullptr). Before the callback runs, the handle
//   forgets its stored snapshots, so records read the new committed state
//   (pending changes stay).
// - Both are delivered on the main run loop, never inline, in registration
//   order. Registrations are counted: the same (callback, context) registered
//   twice needs two unregisters; unregistering what is not registered does
//   nothing.
//
// Threads: a handle and its records belong to one thread at a time (the main
// thread, or the loader's own handle on its worker).

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRSortKey.h"

#include "Base/RunLoop.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

using KRKinrollChangeCallback = void (*)(KRKinrollRef kinroll, const base::Dictionary* info, void* context);
using KRKinrollAccessCompletion = std::function<void(bool granted, base::RefPtr<KRError> error)>;

inline constexpr double kKRExternalChangePollInterval = 0.5;
inline constexpr size_t kKRRecentRecordCount = 1024;

namespace kr_detail {
class Store;
// The handle's store, for the library's own files only.
Store& storeOf(KRKinroll& kinroll);
}  // namespace kr_detail

class KRKinroll final : public base::Object {
public:
    static base::RefPtr<KRKinroll> open(const std::string& directory, int policy, KRErrorOut error);
    ~KRKinroll() override;

    const std::string& directory() const;
    int openingPolicy() const { return m_policy; }

    // The cached record for `id`, loaded on first use; nullptr when there is
    // no stored record of that type.
    KRRecord* recordWithID(KRRecordID id, KRRecordType type);
    // The cached person of a list row read with its source, made without
    // another read when not cached.
    KRRecord* personForListRow(KRRecordID id, KRRecordID sourceID);
    // The cached record for `id`, without reading; nullptr when not cached.
    KRRecord* cachedRecord(KRRecordID id) const;
    // The collator of the locale the stored sort data was made for (the
    // current locale's while none is stored): new sort data is made with it
    // and the list's sections are read by it, so a list keeps the order it
    // has until the data is made again. A commit through another connection
    // (a rebuild on a worker) is followed at the next use.
    KRCollator& collator();
    // Whether the stored sort data and name tokens were made for a locale
    // other than the current one, or by an earlier version of the library.
    bool sortDataIsOutdated();
    // Recomputes every stored person's sort data and name tokens from its
    // stored values, for the current locale. The computing reads a snapshot
    // without holding the database's write lock; the write finds the same
    // generation or computes again under the lock.
    bool rebuildSortData(KRErrorOut error);
    std::vector<base::Ref<KRRecord>> records(KRRecordType type);
    std::vector<base::Ref<KRRecord>> recordsInSource(KRRecordType type, KRRecordID sourceID);

    bool addRecord(KRRecord* record, KRErrorOut error);
    bool removeRecord(KRRecord* record, KRErrorOut error);
    bool isPendingRemoval(const KRRecord* record) const;
    void noteChanged(KRRecord* record);
    bool addGroupMember(KRRecord* group, KRRecord* person, KRErrorOut error);
    std::vector<base::Ref<KRRecord>> pendingMembers(const KRRecord* group) const;
    bool deleteLabel(const std::string& label, KRErrorOut error);
    int64_t personCount();
    // The default source's identifier, remembered until the stored state is
    // invalidated.
    KRRecordID defaultSourceID();
    std::vector<std::string> allLabels();

    // Link sets: the stored state with this handle's pending links over it.
    struct LinkState {
        std::vector<base::Ref<KRRecord>> members;  // the person itself when unlinked
        base::RefPtr<KRRecord> preferredName;      // never empty
        base::RefPtr<KRRecord> preferredImage;     // never empty
        KRRecordID linkID = kKRRecordInvalidID;    // the stored set this continues
    };
    LinkState linkState(KRRecord* person);
    bool link(KRRecord* a, KRRecord* b, KRErrorOut error);
    bool unlink(KRRecord* person, KRErrorOut error);
    void setPreferred(KRRecord* person, bool forImage);
    // The link property of a person touched by a pending link: -1 unlinked, 0
    // linked in a set not saved yet, else the stored set's identifier.
    std::optional<int64_t> pendingLinkProperty(const KRRecord* person) const;

    bool save(KRErrorOut error);
    void revert();

    void registerCallback(KRKinrollChangeCallback callback, void* context, bool external);
    void unregisterCallback(KRKinrollChangeCallback callback, void* context, bool external);
    // Registrations held now, each counted (a callback registered twice is there twice).
    size_t registrationCount(bool external) const;
    void checkForExternalChanges();
    // Forgets every stored snapshot (after seeding or an external change).
    void invalidateStoredState();

private:
    friend kr_detail::Store& kr_detail::storeOf(KRKinroll& kinroll);
    KRKinroll() = default;
    struct Registration {
        uint64_t serial;
        KRKinrollChangeCallback callback;
        void* context;
        bool external;
    };
    void deliver(bool external, std::optional<base::Dictionary> info);
    // Empties the lists of pending changes (after a save or a revert).
    void forgetPendingChanges();
    void schedulePoll();
    std::shared_ptr<LinkState> pendingLinkSet(KRRecord* person);
    bool writeLinks(const std::function<KRRecordID(const KRRecord*)>& idOf, KRErrorOut error);
    bool writePending(std::unordered_map<const KRRecord*, KRRecordID>& newIDs, std::vector<KRRecordID>& updated,
                      std::vector<KRRecordID>& deleted, KRErrorOut error);
    bool writeStoredDerivedData(KRRecordID personID, KRErrorOut error);

    // The cache (see above). Its table is made large enough at the start for
    // the records a screen and the recent ones keep, and rid of entries of
    // records let go before it would grow, so it does not grow (and rehash) as
    // a long list is read.
    struct CachedRecord {
        base::WeakPtr<KRRecord> record;
        base::RefPtr<KRRecord> kept;  // every record but a person
        base::RefPtr<KRRecord> live() const;
    };
    static constexpr size_t kCacheTableSize = 4 * kKRRecentRecordCount;
    base::RefPtr<KRRecord> cached(KRRecordID id) const;
    KRRecord* remember(base::Ref<KRRecord> record);
    void keepRecent(KRRecord* record);
    void forgetRecordsLetGo();

    std::unique_ptr<kr_detail::Store> m_store;
    int m_policy = 0;
    std::unordered_map<KRRecordID, CachedRecord> m_cache;
    size_t m_cacheCleanupAt = kCacheTableSize;
    std::vector<base::RefPtr<KRRecord>> m_recent;  // a ring of the people handed out last
    size_t m_nextRecent = 0;
    std::vector<base::Ref<KRRecord>> m_added;
    std::vector<base::Ref<KRRecord>> m_removed;
    std::vector<base::Ref<KRRecord>> m_dirty;
    std::vector<std::pair<base::Ref<KRRecord>, base::Ref<KRRecord>>> m_pendingMembers;
    std::vector<std::string> m_deletedLabels;
    std::vector<Registration> m_registrations;
    uint64_t m_nextSerial = 1;
    int64_t m_dataVersion = 0;
    base::TimerID m_pollTimer = 0;
    std::optional<KRRecordID> m_defaultSourceID;
    base::RefPtr<KRCollator> m_collator;
    int64_t m_collatorDataVersion = 0;  // the data version the collator was checked at
    std::unordered_map<const KRRecord*, std::shared_ptr<LinkState>> m_pendingLinks;
};

// Opening. NULL when the database cannot be opened, when access is denied or
// restricted, or when an open failure is injected.
[[nodiscard]] base::RefPtr<KRKinroll> KRKinrollCreateWithOptions(const base::Dictionary* options,
                                                                 KRErrorOut error = nullptr);
// `policy` is stored with the handle (KRKinrollGetOpeningPolicy); callers pass 1.
[[nodiscard]] base::RefPtr<KRKinroll> KRKinrollCreateWithOptionsAndPolicy(const base::Dictionary* options, int policy,
                                                                          KRErrorOut error = nullptr);
[[nodiscard]] base::RefPtr<KRKinroll> KRKinrollCreateWithDatabaseDirectory(const std::string& directory,
                                                                           KRErrorOut error = nullptr);
int KRKinrollGetOpeningPolicy(KRKinrollRef kinroll);
// The directory the handle was opened on.
[[nodiscard]] std::string KRCKinrollCopyKinrollDBDirectory(KRKinrollRef kinroll);
// Home of databases ($XDG_DATA_HOME/kinroll, else ~/.local/share/kinroll); the
// default database lives directly in it.
[[nodiscard]] std::string KRCKinrollCopyDBDirectory();
int KRKinrollIsAvailable(KRKinrollRef kinroll);

// Access.
KRAuthorizationStatus KRKinrollGetAuthorizationStatus();
// The completion runs on a worker thread: hop to the main queue before
// touching anything.
void KRKinrollRequestAccessWithCompletion(const base::Dictionary* options, KRKinrollAccessCompletion completion);

// Records.
KRRecordRef KRKinrollGetPersonWithRecordID(KRKinrollRef kinroll, KRRecordID id);
KRRecordRef KRKinrollGetGroupWithRecordID(KRKinrollRef kinroll, KRRecordID id);
KRRecordRef KRKinrollGetSourceWithRecordID(KRKinrollRef kinroll, KRRecordID id);
// Stored and pending people, in identifier order (pending ones last).
int64_t KRKinrollGetPersonCount(KRKinrollRef kinroll);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllPeople(KRKinrollRef kinroll);
[[nodiscard]] base::RefPtr<KRRecord> KRKinrollCopyMe(KRKinrollRef kinroll);
// Fails for a record of a read-only source and for one in another database.
bool KRKinrollAddRecord(KRKinrollRef kinroll, KRRecordRef record, KRErrorOut error = nullptr);
bool KRKinrollRemoveRecord(KRKinrollRef kinroll, KRRecordRef record, KRErrorOut error = nullptr);

// Save and revert of everything pending on the handle.
bool KRKinrollSave(KRKinrollRef kinroll, KRErrorOut error = nullptr);
bool KRCSave(KRKinrollRef kinroll);
void KRKinrollRevert(KRKinrollRef kinroll);
// Counts every commit to the file (any handle or process); pages and offsets
// read with the same generation describe one state.
int64_t KRKinrollGetDataGeneration(KRKinrollRef kinroll);

// Read failures. A read the file cannot give (a damaged page, an I/O error)
// answers what it had read by then and is recorded on the handle, with
// SQLite's reason; the record stays until cleared. A caller that must not
// show a short answer clears it, reads, and asks again. Failed saves report
// through their own error.
[[nodiscard]] base::RefPtr<KRError> KRKinrollCopyLastReadError(KRKinrollRef kinroll);
void KRKinrollClearLastReadError(KRKinrollRef kinroll);

// Labels.
// Every label carried by a stored value, sorted.
[[nodiscard]] std::vector<std::string> KRKinrollCopyAllLabels(KRKinrollRef kinroll);
// Pending until save: every stored value labelled `label` gets the label
// kKROtherLabel (the values stay). Built-in labels cannot be deleted.
bool KRCDeleteLabel(KRKinrollRef kinroll, std::string_view label, KRErrorOut error = nullptr);

// Sources, groups and accounts.
[[nodiscard]] base::RefPtr<KRRecord> KRKinrollCopyDefaultSource(KRKinrollRef kinroll);
[[nodiscard]] base::RefPtr<KRRecord> KRKinrollCopyLocalSource(KRKinrollRef kinroll);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllSources(KRKinrollRef kinroll);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllGroups(KRKinrollRef kinroll);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllGroupsInSource(KRKinrollRef kinroll,
                                                                                     KRRecordRef source);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllAccounts(KRKinrollRef kinroll);
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllSourcesInAccount(KRKinrollRef kinroll,
                                                                                       KRRecordRef account);
// Nothing as the identifier: the sources of no account (the local source).
[[nodiscard]] std::vector<base::Ref<KRRecord>> KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(
    KRKinrollRef kinroll, std::optional<std::string_view> identifier);
// The account's first source in identifier order; nullptr when it has none.
KRRecordRef KRKinrollGetDefaultSourceForAccount(KRKinrollRef kinroll, KRRecordRef account);
KRRecordRef KRKinrollGetAccountForSource(KRKinrollRef kinroll, KRRecordRef source);
// Nothing for the local source and every source outside an account.
[[nodiscard]] std::optional<std::string> KRKinrollCopyAccountIdentifierForSource(KRKinrollRef kinroll,
                                                                                 KRRecordRef source);

// Change callbacks (see above).
void KRKinrollRegisterChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context);
void KRKinrollUnregisterChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context);
void KRKinrollRegisterExternalChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context);
void KRKinrollUnregisterExternalChangeCallback(KRKinrollRef kinroll, KRKinrollChangeCallback callback, void* context);
