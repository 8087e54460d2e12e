#pragma once
// Internal: one SQLite connection on a database directory, the schema and its
// forward migrations, and the reads and writes the handle makes. Every SQL
// text here is a constant; every value is a bound parameter. Only the
// library's own files include this header (they reach a handle's store with
// kr_detail::storeOf); the public headers do not.
//
// The file is <directory>/Kinroll.sqlitedb, in WAL mode with
// synchronous=NORMAL, foreign keys on and a busy timeout, so several handles
// and processes share it. Schema (version 3):
//
//   records          every record: id (AUTOINCREMENT, never reused; the local
//                    source is 0), type, source_id
//   record_values    single values: (record_id, property) -> (value_type, value)
//   multi_value_lists / multi_values
//                    multi-values: the list (its type and next identifier) and
//                    its entries in order with identifier and label (NULL = none)
//   persons          per-person derived data: link set, sort keys, section
//                    indexes and sort-section keys for both orderings, and
//                    whether a list shows the person (indexed in list order)
//   links            link sets with their preferred persons for name and image
//   name_tokens      name-search tokens of each person
//   images           image data per person and format, with a crop rectangle
//   sounds           sound slots (ringtone, text tone, vibrations) per record
//   vcard_extras     vCard properties the library does not model, kept in order
//   group_members    group membership
//   sources, accounts, policy_rules, policy_labels
//                    sources with account, read-only/remote flags and policy
//   favorites        the favourites list: person, property, value identifier
//                    and call type, in list order
//   me, default_source, settings (the commit generation, the locale and the
//                    version of the stored sort data and name tokens)

#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRTypes.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kr_detail {

struct RecordHeader {
    KRRecordID id;
    KRRecordType type;
    KRRecordID sourceID;  // -1 when none
};

struct SourceAttributes {
    KRRecordID accountID = -1;
    bool readOnly = false;
    bool remote = false;
    bool hasPolicy = false;
};

struct StoredLink {
    KRRecordID linkID;
    KRRecordID preferredNamePerson;   // -1 when none
    KRRecordID preferredImagePerson;  // -1 when none
};

// A row's place in a list: section index, sort key, identifier.
struct ListKey {
    int section = 0;
    base::Data sortKey;
    KRRecordID id = 0;
};
struct ListRow {
    ListKey key;
    KRRecordID sourceID;     // -1 when none
    ValueMap derivedValues;  // the values the database derives for the person
};

struct SearchRow {
    ListKey key;  // of the person standing for the match in lists
    bool listed;
    KRRecordID sourceID;  // -1 when none
};

struct StoredImage {
    int format;
    base::Data data;
    std::optional<std::array<int, 4>> crop;  // x, y, width, height
};

struct StoredFavorite {
    KRRecordID personID;
    KRPropertyID property;
    KRMultiValueIdentifier identifier;
    int type;
};

// What the save hook computes for a person (see KRPersonDerivedData.h).
struct DerivedData;

class Store {
public:
    static constexpr const char* kFileName = "Kinroll.sqlitedb";
    static constexpr int kSchemaVersion = 3;

    // A handle's connection counts towards its directory's open handles; a
    // private one (a search's) does not.
    enum class Owner { Handle, Private };
    static std::unique_ptr<Store> open(const std::string& directory, KRErrorOut error, Owner owner = Owner::Handle);
    ~Store();
    // The handle connections open on `directory` (as spelt when opened).
    static int openHandleCount(const std::string& directory);
    // Called on the closing thread, with no lock held, when the last handle
    // connection on a directory has closed.
    static void setLastHandleClosedHandler(void (*handler)(const std::string& directory));
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& directory() const { return m_directory; }
    sqlite3* connection() const { return m_db; }

    // Reads (outside or inside a transaction).
    std::optional<RecordHeader> recordHeader(KRRecordID id);
    std::vector<KRRecordID> recordIDs(KRRecordType type);
    std::vector<KRRecordID> recordIDsInSource(KRRecordType type, KRRecordID sourceID);
    int64_t recordCount(KRRecordType type);
    std::optional<ValueMap> loadValues(KRRecordID id);
    // The single (not multi-) values only, with the values derived for persons.
    std::optional<ValueMap> loadSingleValues(KRRecordID id);
    // The single values as stored, added to `values`; false when the read failed.
    bool loadRecordValues(KRRecordID id, ValueMap& values);
    // One multi-value as stored (nullptr when there is none); false (with
    // `error`) when the read failed.
    bool loadMultiValue(KRRecordID id, KRPropertyID property, base::RefPtr<KRMultiValue>& list, KRErrorOut error);
    std::map<int, std::string> loadSounds(KRRecordID id);
    std::optional<SourceAttributes> sourceAttributes(KRRecordID id);
    std::optional<std::string> accountIdentifier(KRRecordID id);
    std::optional<KRRecordID> accountWithIdentifier(const std::string& identifier);
    std::vector<PolicyRule> policyRules(KRRecordID sourceID);
    std::vector<KRRecordID> groupMembers(KRRecordID groupID);
    std::vector<std::string> allLabels();
    std::optional<KRRecordID> meID();
    std::optional<KRRecordID> defaultSourceID();
    // Commits by any connection, counted in the file.
    int64_t generation();
    // Changes when another connection commits (PRAGMA data_version).
    int64_t dataVersion();

    // Transactions. begin takes the write lock at once.
    bool begin(KRErrorOut error);
    bool commit(KRErrorOut error);
    void rollback();

    // Writes, inside a transaction; each answers false (with `error`) on failure.
    std::optional<KRRecordID> insertRecord(KRRecordType type, KRRecordID sourceID, KRErrorOut error);
    // A new person's records and persons rows, written once with its derived
    // data (not linked; listed unless in a searchable source), and its name tokens.
    std::optional<KRRecordID> insertPerson(KRRecordID sourceID, const DerivedData& data, KRErrorOut error);
    bool setSource(KRRecordID id, KRRecordID sourceID, KRErrorOut error);
    // `replacing`: the record may already hold a value of this property (false
    // only for records this transaction inserted).
    bool writeValue(KRRecordID id, KRPropertyID property, const base::Value& value, KRErrorOut error,
                    bool replacing = true);
    bool removeValue(KRRecordID id, KRPropertyID property, KRErrorOut error);
    bool writeSound(KRRecordID id, int slot, const std::optional<std::string>& tone, KRErrorOut error);
    bool addGroupMember(KRRecordID groupID, KRRecordID memberID, KRErrorOut error);
    // Gives every value labelled `label` the label `replacement`; adds the
    // records touched to `touched`.
    bool relabel(const std::string& label, const std::string& replacement, std::vector<KRRecordID>& touched,
                 KRErrorOut error);
    bool deleteRecord(KRRecordID id, KRErrorOut error);
    bool writeDerivedData(KRRecordID personID, const DerivedData& data, KRErrorOut error, bool replacing = true);
    bool writeNameTokens(KRRecordID personID, const std::vector<std::string>& tokens, KRErrorOut error);
    // Link sets.
    std::optional<StoredLink> linkOfPerson(KRRecordID personID);
    std::vector<KRRecordID> linkMembers(KRRecordID linkID);
    std::optional<KRRecordID> insertLink(KRRecordID preferredName, KRRecordID preferredImage, KRErrorOut error);
    bool updateLink(KRRecordID linkID, KRRecordID preferredName, KRRecordID preferredImage, KRErrorOut error);
    bool setPersonLink(KRRecordID personID, std::optional<KRRecordID> linkID, KRErrorOut error);
    bool deleteUnusedLinks(KRErrorOut error);
    // People whose name tokens include `token` (exactly).
    std::vector<KRRecordID> peopleWithNameToken(const std::string& token);
    // Name search: the people (each standing for its link set) with a name
    // token starting with `prefix` (folded); false when the read failed or
    // was interrupted.
    bool peopleMatchingNamePrefix(const std::string& prefix, int ordering, std::vector<SearchRow>& rows);
    // Called every few hundred SQLite steps; answering true interrupts the
    // running statement. An empty function removes the check.
    void setInterruptCheck(std::function<bool()> shouldInterrupt);
    // Recomputes whether the person is listed (after its link set changed).
    bool updateListed(KRRecordID personID, bool inSearchableSource, KRErrorOut error);
    bool bumpGeneration(KRErrorOut error);
    bool setSetting(const char* key, const std::string& value, KRErrorOut error);
    // Names the locale and the version (kDerivedDataVersion) of the stored
    // sort data and name tokens.
    bool setSortDataLocale(const std::string& localeIdentifier, KRErrorOut error);

    // Lists (ordering 0 by first name, otherwise by last name). Run inside a
    // read (beginRead/endRead) so that several reads see one state.
    bool beginRead(KRErrorOut error);
    void endRead();
    std::optional<std::string> setting(const char* key);
    // Every listed person in list order; false when the read failed.
    bool scanList(int ordering, const std::function<void(const ListKey&)>& row);
    // Up to `limit` listed people from `from` (inclusive) on, in list order.
    std::vector<ListRow> listRowsFrom(int ordering, const ListKey& from, int64_t limit);
    // The list key of the person who stands for `personID` in lists (itself,
    // or the preferred person for the name of its link set); nothing when that
    // person is not listed.
    std::optional<ListKey> listKeyOfPreferredPerson(KRRecordID personID, int ordering);

    // Seeding (test interface); inside a transaction.
    bool writeSourceAttributes(KRRecordID id, const SourceAttributes& attributes, KRErrorOut error);
    bool writeAccount(KRRecordID id, const std::string& identifier, KRErrorOut error);
    bool writePolicyRule(KRRecordID sourceID, const PolicyRule& rule, KRErrorOut error);
    bool setMe(std::optional<KRRecordID> personID, KRErrorOut error);
    bool setDefaultSource(KRRecordID sourceID, KRErrorOut error);

    // A person's pictures; writing replaces all of them (inside a transaction).
    std::vector<StoredImage> loadImages(KRRecordID personID);
    bool writeImages(KRRecordID personID, const std::vector<StoredImage>& images, KRErrorOut error);

    // A record's kept vCard lines, in order; writing replaces them (inside a transaction).
    std::vector<std::string> loadVCardExtras(KRRecordID id);
    // `replacing`: the record may hold lines already (false only for records
    // this transaction inserted).
    bool writeVCardExtras(KRRecordID id, const std::vector<std::string>& lines, KRErrorOut error, bool replacing = true);

    // The favourites list, in order; writing replaces all of it (inside a transaction).
    std::vector<StoredFavorite> favorites();
    bool writeFavorites(const std::vector<StoredFavorite>& entries, KRErrorOut error);

    // Runs `body` in one transaction; rolls back when it answers false.
    bool transaction(KRErrorOut error, const std::function<bool()>& body);

    // The last read on this connection that SQLite could not finish (its
    // reason), kept until cleared; nothing when none failed. A read that fails
    // answers what it had read by then.
    std::optional<std::string> lastReadFailure() const { return m_readFailure; }
    void clearLastReadFailure() { m_readFailure.reset(); }
    // Read failures on this connection so far, cleared or not.
    uint64_t readFailureCount() const { return m_readFailures; }

private:
    Store() = default;
    class Statement;
    Statement statement(const char* sql);
    bool exec(const char* sql, KRErrorOut error);
    bool migrate(KRErrorOut error);
    bool storageError(KRErrorOut error, const char* what);
    void noteReadFailure(int rc, const char* message);

    sqlite3* m_db = nullptr;
    std::string m_directory;
    std::map<const char*, sqlite3_stmt*> m_statements;
    bool m_inTransaction = false;
    bool m_countsAsHandle = false;
    std::function<bool()> m_shouldInterrupt;
    std::optional<std::string> m_readFailure;
    std::string m_prepareFailure;
    uint64_t m_readFailures = 0;
};

// Called before every write statement and the commit of a save (and by the
// kill-point file layer before file writes and syncs); the crash test kills
// its child process at the n-th one.
void noteStorageStep();

}  // namespace kr_detail
