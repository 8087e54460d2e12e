#include "ContactsDatabase/KRStore.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonDerivedData.h"
#include "ContactsDatabase/KRSeams.h"
#include "ContactsDatabase/KRValueCodec.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace kr_detail {

namespace {

// Most tables refer to records with ON DELETE CASCADE, so deleting one row there removes what
// hangs on it; this works because open turns foreign keys on. AUTOINCREMENT keeps SQLite from
// giving a deleted record's identifier to a new one. The script also inserts record 0 with a row
// in sources, so a new file starts with one source. The version is set in the same transaction as
// the tables, so a file cannot claim a version whose tables it lacks.
const char* const kSchemaVersion1 = R"sql(
CREATE TABLE records (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type INTEGER NOT NULL,
    source_id INTEGER REFERENCES records(id) ON DELETE SET NULL
);
CREATE INDEX records_by_type ON records(type, source_id);
CREATE TABLE record_values (
    record_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    property INTEGER NOT NULL,
    value_type INTEGER NOT NULL,
    value,
    PRIMARY KEY (record_id, property)
) WITHOUT ROWID;
CREATE TABLE multi_value_lists (
    record_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    property INTEGER NOT NULL,
    property_type INTEGER NOT NULL,
    next_identifier INTEGER NOT NULL,
    PRIMARY KEY (record_id, property)
) WITHOUT ROWID;
CREATE TABLE multi_values (
    record_id INTEGER NOT NULL,
    property INTEGER NOT NULL,
    position INTEGER NOT NULL,
    identifier INTEGER NOT NULL CHECK (identifier >= 0),
    label TEXT,
    value_type INTEGER NOT NULL,
    value,
    PRIMARY KEY (record_id, property, position),
    UNIQUE (record_id, property, identifier),
    FOREIGN KEY (record_id, property) REFERENCES multi_value_lists(record_id, property) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE INDEX multi_values_by_label ON multi_values(label) WHERE label IS NOT NULL;
CREATE TABLE links (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    preferred_name_person INTEGER REFERENCES records(id) ON DELETE SET NULL,
    preferred_image_person INTEGER REFERENCES records(id) ON DELETE SET NULL
);
CREATE TABLE persons (
    id INTEGER PRIMARY KEY REFERENCES records(id) ON DELETE CASCADE,
    link_id INTEGER REFERENCES links(id) ON DELETE SET NULL,
    first_sort_key BLOB,
    last_sort_key BLOB,
    first_sort_section BLOB,
    last_sort_section BLOB
);
CREATE INDEX persons_by_link ON persons(link_id) WHERE link_id IS NOT NULL;
CREATE INDEX persons_in_first_order ON persons(first_sort_key, id);
CREATE INDEX persons_in_last_order ON persons(last_sort_key, id);
CREATE TABLE name_tokens (
    person_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    token TEXT NOT NULL,
    PRIMARY KEY (token, person_id)
) WITHOUT ROWID;
CREATE INDEX name_tokens_by_person ON name_tokens(person_id);
CREATE TABLE images (
    person_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    format INTEGER NOT NULL,
    data BLOB NOT NULL,
    crop_x INTEGER, crop_y INTEGER, crop_width INTEGER, crop_height INTEGER,
    PRIMARY KEY (person_id, format)
) WITHOUT ROWID;
CREATE TABLE sounds (
    record_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    slot INTEGER NOT NULL,
    tone TEXT NOT NULL,
    PRIMARY KEY (record_id, slot)
) WITHOUT ROWID;
CREATE TABLE vcard_extras (
    record_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    line TEXT NOT NULL,
    PRIMARY KEY (record_id, position)
) WITHOUT ROWID;
CREATE TABLE group_members (
    group_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    member_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    PRIMARY KEY (group_id, member_id)
) WITHOUT ROWID;
CREATE INDEX group_members_by_member ON group_members(member_id);
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY REFERENCES records(id) ON DELETE CASCADE,
    identifier TEXT NOT NULL UNIQUE
);
CREATE TABLE sources (
    id INTEGER PRIMARY KEY REFERENCES records(id) ON DELETE CASCADE,
    account_id INTEGER REFERENCES records(id) ON DELETE SET NULL,
    read_only INTEGER NOT NULL DEFAULT 0,
    remote INTEGER NOT NULL DEFAULT 0,
    has_policy INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE policy_rules (
    source_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    record_type INTEGER NOT NULL,
    property INTEGER NOT NULL,
    maximum_count INTEGER,
    labels_restricted INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (source_id, record_type, property)
) WITHOUT ROWID;
CREATE TABLE policy_labels (
    source_id INTEGER NOT NULL,
    record_type INTEGER NOT NULL,
    property INTEGER NOT NULL,
    position INTEGER NOT NULL,
    label TEXT NOT NULL,
    maximum_count INTEGER NOT NULL,
    PRIMARY KEY (source_id, record_type, property, position),
    FOREIGN KEY (source_id, record_type, property)
        REFERENCES policy_rules(source_id, record_type, property) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE TABLE me (
    slot INTEGER PRIMARY KEY CHECK (slot = 0),
    person_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE
);
CREATE TABLE default_source (
    slot INTEGER PRIMARY KEY CHECK (slot = 0),
    source_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE
);
CREATE TABLE settings (key TEXT PRIMARY KEY, value) WITHOUT ROWID;
INSERT INTO settings (key, value) VALUES ('generation', 0);
INSERT INTO records (id, type, source_id) VALUES (0, 2, NULL);
INSERT INTO sources (id) VALUES (0);
INSERT INTO record_values (record_id, property, value_type, value) VALUES (0, 201, 2, 0);
INSERT INTO record_values (record_id, property, value_type, value) VALUES (0, 202, 6, 1);
PRAGMA user_version = 1;
)sql";

// Version 2: the list order. Rows are ordered by section index, then sort key,
// then identifier; `listed` marks the people a list shows (one per link set,
// none of a searchable directory source).
const char* const kSchemaVersion2 = R"sql(
ALTER TABLE persons ADD COLUMN first_section INTEGER NOT NULL DEFAULT 0;
ALTER TABLE persons ADD COLUMN last_section INTEGER NOT NULL DEFAULT 0;
ALTER TABLE persons ADD COLUMN listed INTEGER NOT NULL DEFAULT 1;
DROP INDEX persons_in_first_order;
DROP INDEX persons_in_last_order;
CREATE INDEX persons_first_rows ON persons(first_section, first_sort_key, id) WHERE listed = 1;
CREATE INDEX persons_last_rows ON persons(last_section, last_sort_key, id) WHERE listed = 1;
INSERT INTO settings (key, value) VALUES ('sort_locale', '');
PRAGMA user_version = 2;
)sql";

// Version 3: the favourites list, in order.
const char* const kSchemaVersion3 = R"sql(
CREATE TABLE favorites (
    position INTEGER PRIMARY KEY,
    person_id INTEGER NOT NULL,
    property INTEGER NOT NULL,
    identifier INTEGER NOT NULL,
    type INTEGER NOT NULL
);
PRAGMA user_version = 3;
)sql";

// Forward migrations, oldest first: entry i brings the file from version i to i + 1.
const char* const kMigrations[] = {kSchemaVersion1, kSchemaVersion2, kSchemaVersion3};
// migrate uses the file's version as an index into this array, so the version constant and the
// number of scripts have to grow together. A mismatch stops the build here instead of reading past
// the end or leaving a script out.
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == Store::kSchemaVersion);

}  // namespace

// A borrowed prepared statement. The store owns and finalizes the sqlite3_stmt; this wrapper
// resets it when it goes out of scope, ready for the next user of the same SQL. Two live wrappers
// of one SQL text would share a single cursor and single set of parameters, so let the first end
// before asking for the same text again. A statement that could not be prepared is held as null:
// the bind methods skip it, and step and run report failure.
class Store::Statement {
public:
    Statement(sqlite3_stmt* s, Store* store) : m_s(s), m_store(store) {}
    // The source gives up its pointer, otherwise its destructor would reset the statement under
    // the new owner.
    Statement(Statement&& other) noexcept : m_s(other.m_s), m_store(other.m_store) { other.m_s = nullptr; }
    Statement(const Statement&) = delete;
    ~Statement() {
        if (m_s) {
            // Many readers stop at the first row, as recordHeader does. Without the reset such a
            // query would stay active and keep its read transaction open.
            sqlite3_reset(m_s);
            // A reset keeps the old parameters. Clearing them makes an unbound parameter NULL,
            // which insertRecord, setPersonLink and others count on when they skip a bind to store
            // no value.
            sqlite3_clear_bindings(m_s);
        }
    }
    sqlite3_stmt* get() const { return m_s; }
    // Also takes identifiers, enum values and booleans, which widen to 64 bits; true is stored as
    // 1 and false as 0.
    Statement& bind(int i, int64_t v) {
        if (m_s) sqlite3_bind_int64(m_s, i, v);
        return *this;
    }
    Statement& bindText(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the argument may be a temporary,
        // such as the upper bound built in peopleMatchingNamePrefix. The length is passed, so a
        // zero byte inside the text does not end it.
        if (m_s) sqlite3_bind_text64(m_s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    Statement& bindOptionalText(int i, const std::optional<std::string>& v) {
        if (!m_s) return *this;
        // An empty string is bound as text and stays distinct from an absent one, which becomes
        // NULL.
        if (v) return bindText(i, *v);
        sqlite3_bind_null(m_s, i);
        return *this;
    }
    Statement& bindOptionalData(int i, const std::optional<base::Data>& v) {
        if (!m_s) return *this;
        if (v) sqlite3_bind_blob64(m_s, i, v->data(), v->size(), SQLITE_TRANSIENT);
        else sqlite3_bind_null(m_s, i);
        return *this;
    }
    Statement& bindBlob(int i, const base::Data& v) {
        if (m_s) sqlite3_bind_blob64(m_s, i, v.data(), v.size(), SQLITE_TRANSIENT);
        return *this;
    }
    // A read step: a row, the end of the rows, or a failure the connection
    // records (a damaged page, an I/O error), never taken for the end.
    int step() {
        // A statement that was not prepared answers SQLITE_ERROR, so a loop over its rows ends at
        // once and the failure is still counted.
        int rc = m_s ? sqlite3_step(m_s) : SQLITE_ERROR;
        // The second argument tells noteReadFailure where the reason lies: null for the
        // connection's current message, non-null for the one kept when preparing failed. A
        // statement stopped by the interrupt check lands here too, since its code is neither a row
        // nor the end.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_store->noteReadFailure(rc, m_s ? nullptr : "the statement");
        return rc;
    }
    // A write step: counted for the crash test, done when it finished. Its
    // failure is the caller's error.
    bool run() {
        noteStorageStep();
        // A write here returns no rows, so anything but SQLITE_DONE is a failure, including a
        // constraint that refused the row.
        return m_s && sqlite3_step(m_s) == SQLITE_DONE;
    }
    // The column readers need a current row, so call them after step gave SQLITE_ROW. A NULL
    // column reads as 0 here, which is also a valid identifier, so columns that may be NULL are
    // tested with isNull first.
    int64_t int64(int column) const { return sqlite3_column_int64(m_s, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_s, column) == SQLITE_NULL; }
    base::Data blob(int column) const {
        // SQLite's pointer lasts until the next step or reset, hence the copy. It is null for NULL
        // and for a blob of length zero; both come back as empty data.
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(m_s, column));
        return b ? base::Data(b, b + sqlite3_column_bytes(m_s, column)) : base::Data();
    }
    std::string text(int column) const {
        // The text is asked for before its byte count because reading it may convert the value,
        // and the count has to be that of the converted text.
        const unsigned char* t = sqlite3_column_text(m_s, column);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(m_s, column)))
                 : std::string();
    }

private:
    // Null when preparing failed or after a move.
    sqlite3_stmt* m_s;
    Store* m_store;
};

namespace {
// Never destroyed: handles may still close while the process exits.
struct OpenHandles {
    // Guards counts, as handles may open and close on different threads.
    std::mutex lock;
    // Open handles by directory, keyed by the string given to open, so two spellings of one
    // directory count apart. An entry exists while its count is above zero.
    std::map<std::string, int> counts;
};
OpenHandles& openHandles() {
    static OpenHandles* handles = new OpenHandles;
    return *handles;
}
// One handler for the whole process, atomic because a store may close on one thread while another
// sets it.
std::atomic<void (*)(const std::string&)> gLastHandleClosed{nullptr};
}  // namespace

// Counts stores opened with Owner::Handle; private connections are left out. The answer may be
// outdated as soon as the lock is released.
int Store::openHandleCount(const std::string& directory) {
    OpenHandles& handles = openHandles();
    std::lock_guard lock(handles.lock);
    auto it = handles.counts.find(directory);
    return it == handles.counts.end() ? 0 : it->second;
}

// A later call replaces the earlier handler. It runs on the thread that closes the last handle,
// from the store's destructor.
void Store::setLastHandleClosedHandler(void (*handler)(const std::string& directory)) { gLastHandleClosed = handler; }

// Returns null when any step fails, with the reason in error. The half-opened store is held by a
// unique_ptr, so each early return also closes whatever was opened.
std::unique_ptr<Store> Store::open(const std::string& directory, KRErrorOut error, Owner owner) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // create_directories returns false for a directory that already exists, so its result says
    // little; the error code and the second test decide. The second test also catches a path that
    // names something other than a directory.
    if (ec || !std::filesystem::is_directory(directory, ec)) {
        kr_detail::fail(error, KRErrorCode::CannotOpen, "the database directory cannot be created");
        return nullptr;
    }
    std::unique_ptr<Store> store(new Store);
    store->m_directory = directory;
    std::string path = (std::filesystem::path(directory) / kFileName).string();
    // A connection is used by one thread at a time (see KRKinroll.h), so
    // SQLite need not lock it on every call.
    int rc = sqlite3_open_v2(path.c_str(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             storageVFS());
    // SQLite usually hands out a connection even when opening fails; it is in m_db by now, so the
    // destructor closes it.
    if (rc != SQLITE_OK) {
        kr_detail::fail(error, KRErrorCode::CannotOpen,
                        base::format("the database file cannot be opened (%@)", sqlite3_errstr(rc)));
        return nullptr;
    }
    // Result codes now carry the detailed reason, such as which kind of I/O error. Compare them
    // with SQLITE_ROW, SQLITE_DONE and SQLITE_OK, which stay the same, and not with a bare primary
    // error code.
    sqlite3_extended_result_codes(store->m_db, 1);
    sqlite3_busy_timeout(store->m_db, 5000);
    // Reads map the file rather than copy pages through the page cache.
    if (!store->exec("PRAGMA journal_mode = WAL", error) || !store->exec("PRAGMA synchronous = NORMAL", error) ||
        !store->exec("PRAGMA foreign_keys = ON", error) || !store->exec("PRAGMA mmap_size = 268435456", error) ||
        !store->migrate(error)) {
        if (error && *error) *error = KRError::create(KRErrorCode::CannotOpen, (*error)->errorDescription());
        return nullptr;
    }
    // Counted last, so a store that failed to open has not raised the count.
    if (owner == Owner::Handle) {
        OpenHandles& handles = openHandles();
        std::lock_guard lock(handles.lock);
        ++handles.counts[directory];
        // Tells the destructor to lower the count again; without it the directory would seem to
        // have an open handle for good.
        store->m_countsAsHandle = true;
    }
    return store;
}

Store::~Store() {
    // Statements go before their connection: sqlite3_close_v2 would otherwise keep the connection
    // alive until the last of them was finalized.
    for (auto& [sql, s] : m_statements) sqlite3_finalize(s);
    if (m_db) sqlite3_close_v2(m_db);
    if (!m_countsAsHandle) return;
    bool last = false;
    {
        OpenHandles& handles = openHandles();
        std::lock_guard lock(handles.lock);
        auto it = handles.counts.find(m_directory);
        // Two handles on a directory go from 2 to 1 and the entry stays; the next close reaches 0,
        // removes the entry and makes this the last one.
        if (it != handles.counts.end() && --it->second == 0) {
            handles.counts.erase(it);
            last = true;
        }
    }
    // Called after the count's lock is released and the entry removed. The search connections'
    // handler takes a lock of its own, and giveBack holds that lock while it calls
    // openHandleCount, so calling the handler under the count's lock could deadlock. Since the
    // count is already 0, a connection given back from now on is closed and not kept.
    if (auto handler = gLastHandleClosed.load(); last && handler) handler(m_directory);
}

// Prepares each SQL text once per connection and reuses it afterwards. The text is the cache key,
// so put changing values in parameters and not in the SQL; otherwise the cache grows with every
// value.
Store::Statement Store::statement(const char* sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) return Statement(it->second, this);
    sqlite3_stmt* s = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long and used many
    // times.
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        // A schema that cannot be read fails here, before any step.
        m_prepareFailure = sqlite3_errmsg(m_db);
        // A failed statement is not cached, so the next call tries to prepare it again. The caller
        // gets an empty wrapper and learns of the failure from step or run.
        return Statement(nullptr, this);
    }
    m_statements.emplace(sql, s);
    return Statement(s, this);
}

// Keeps the latest reason as text and raises the failure count. The text of `what` is not used:
// being non-null selects the message saved by statement(), since later calls may have replaced the
// connection's own.
void Store::noteReadFailure(int rc, const char* what) {
    std::string reason = what ? m_prepareFailure : std::string(sqlite3_errmsg(m_db));
    // The connection says "not an error" when its last call succeeded; the name of the result code
    // then tells more.
    if (reason.empty() || reason == "not an error") reason = sqlite3_errstr(rc);
    m_readFailure = base::format("reading the database failed (%@)", reason);
    // Methods that return a plain list cannot say that it was cut short. Callers compare
    // readFailureCount before and after a group of reads instead, as the search does around its
    // group members.
    ++m_readFailures;
}

// Its result is the caller's failure result, which is why writes can end in `s.run() ||
// storageError(...)`. Call it right after the failing step: sqlite3_errmsg describes the
// connection's most recent call, and another call in between would change the message.
bool Store::storageError(KRErrorOut error, const char* what) {
    return fail(error, KRErrorCode::StorageFailure, base::format("%@ failed (%@)", what, sqlite3_errmsg(m_db)));
}

bool Store::exec(const char* sql, KRErrorOut error) {
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    // Copied before the message is freed. SQLite may leave the message null, and the text of the
    // result code then takes its place.
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    if (rc == SQLITE_OK) return true;
    return fail(error, KRErrorCode::StorageFailure, base::format("database statement failed (%@)", text));
}

// Brings the file up to kSchemaVersion in one transaction. A new file has version 0 and runs all
// three scripts; a file at version 1 runs entries 1 and 2 and ends at 3.
bool Store::migrate(KRErrorOut error) {
    auto version = [&]() -> int64_t {
        Statement s = statement("PRAGMA user_version");
        return s.step() == SQLITE_ROW ? s.int64(0) : -1;
    };
    int64_t current = version();
    // Refused rather than opened, since the tables of a later schema are unknown to this code.
    if (current > kSchemaVersion)
        return fail(error, KRErrorCode::CannotOpen, "the database was written by a newer version of the library");
    // The usual case: a current file is opened without taking the write lock.
    if (current == kSchemaVersion) return true;
    // IMMEDIATE takes the write lock before the version is read again, so two processes opening an
    // old file go one after the other, and the second finds nothing left to run.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    // Another process may have migrated while this one waited for the lock.
    current = version();
    for (int64_t v = current; v >= 0 && v < kSchemaVersion; ++v) {
        if (!exec(kMigrations[v], error)) {
            // Undoes the scripts already run by this call as well, their version numbers included,
            // so the file returns to the version it had.
            exec("ROLLBACK", nullptr);
            return false;
        }
    }
    // Cached statements may predate the schema.
    for (auto& [sql, s] : m_statements) sqlite3_finalize(s);
    // The finalized pointers must leave the cache too, or the next lookup would hand one out. No
    // Statement may be alive at this point; the one in `version` has ended with its call.
    m_statements.clear();
    if (!exec("COMMIT", error)) {
        // A COMMIT that fails may leave the transaction open, for example when the file is busy.
        exec("ROLLBACK", nullptr);
        return false;
    }
    return true;
}

// Nothing comes back both for an unknown record and for a failed read; readFailureCount tells them
// apart. A record without a source has -1 as its source.
std::optional<RecordHeader> Store::recordHeader(KRRecordID id) {
    Statement s = statement("SELECT type, source_id FROM records WHERE id = ?1");
    s.bind(1, id);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return RecordHeader{id, KRRecordType(s.int64(0)), s.isNull(1) ? -1 : KRRecordID(s.int64(1))};
}

namespace {
// The identifiers in the first column of every row.
template <typename S> std::vector<KRRecordID> collectIDs(S& s) {
    std::vector<KRRecordID> ids;
    while (s.step() == SQLITE_ROW) ids.push_back(KRRecordID(s.int64(0)));
    // A failed read ends the loop as well, so the list may hold just the rows before the failure,
    // which the store has counted.
    return ids;
}
}  // namespace

std::vector<KRRecordID> Store::recordIDs(KRRecordType type) {
    Statement s = statement("SELECT id FROM records WHERE type = ?1 ORDER BY id");
    s.bind(1, type);
    return collectIDs(s);
}

std::vector<KRRecordID> Store::recordIDsInSource(KRRecordType type, KRRecordID sourceID) {
    // Records without a source are not reachable this way: their source_id is NULL, which equals
    // no number, not even -1.
    Statement s = statement("SELECT id FROM records WHERE type = ?1 AND source_id = ?2 ORDER BY id");
    s.bind(1, type).bind(2, sourceID);
    return collectIDs(s);
}

int64_t Store::recordCount(KRRecordType type) {
    Statement s = statement("SELECT count(*) FROM records WHERE type = ?1");
    s.bind(1, type);
    // Also 0 when the count could not be read.
    return s.step() == SQLITE_ROW ? s.int64(0) : 0;
}

namespace {
// The values the database derives for a person, from the columns link_id,
// first_sort_section and last_sort_section starting at `column`; they read
// like stored values.
void addDerivedValues(sqlite3_stmt* s, int column, ValueMap& values) {
    // A NULL column adds no entry, so an unlinked person has no link value at all.
    if (sqlite3_column_type(s, column) != SQLITE_NULL)
        values[kKRPersonLinkProperty] = base::Value(int64_t(sqlite3_column_int64(s, column)));
    for (int c : {column + 1, column + 2}) {
        if (sqlite3_column_type(s, c) == SQLITE_NULL) continue;
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, c));
        base::Data bytes(p, p + sqlite3_column_bytes(s, c));
        // The column's place decides the property: listRowsFrom passes 4, so column 5 is the
        // first-name section and column 6 the last-name section.
        values[c == column + 1 ? kKRPersonFirstSortSectionProperty : kKRPersonLastSortSectionProperty] =
            base::Value(std::move(bytes));
    }
}
}  // namespace

// Adds to `values` without clearing it. On false the map may be partly filled and should be
// dropped, as loadSingleValues does.
bool Store::loadRecordValues(KRRecordID id, ValueMap& values) {
    Statement s = statement("SELECT property, value_type, value FROM record_values WHERE record_id = ?1");
    s.bind(1, id);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        // A damaged value reads as absent.
        if (auto v = columnValue(s.get(), 1, 2)) values[KRPropertyID(s.int64(0))] = std::move(*v);
    }
    return rc == SQLITE_DONE;
}

// An unknown identifier gives an empty map, not a missing one, so a caller that must know whether
// the record exists asks recordHeader too. Groups and sources have no persons row and simply get
// no derived values. A failure of that second query shows in readFailureCount alone.
std::optional<ValueMap> Store::loadSingleValues(KRRecordID id) {
    ValueMap values;
    if (!loadRecordValues(id, values)) return std::nullopt;
    Statement s = statement("SELECT link_id, first_sort_section, last_sort_section FROM persons WHERE id = ?1");
    s.bind(1, id);
    if (s.step() == SQLITE_ROW) addDerivedValues(s.get(), 0, values);
    return values;
}

// Reads the single values, then the lists, then the entries of all lists, and joins the last two
// by property. Several queries are involved, so run it inside a read or a transaction if another
// connection may write meanwhile.
std::optional<ValueMap> Store::loadValues(KRRecordID id) {
    std::optional<ValueMap> singles = loadSingleValues(id);
    if (!singles) return std::nullopt;
    ValueMap& values = *singles;
    // For each property, the list's type and its next free identifier.
    std::map<KRPropertyID, std::pair<KRPropertyType, KRMultiValueIdentifier>> lists;
    {
        Statement s =
            statement("SELECT property, property_type, next_identifier FROM multi_value_lists WHERE record_id = ?1");
        s.bind(1, id);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            lists[KRPropertyID(s.int64(0))] = {KRPropertyType(s.int64(1)), KRMultiValueIdentifier(s.int64(2))};
        if (rc != SQLITE_DONE) return std::nullopt;
    }
    // Saves the query for entries when the record has no multi-value property.
    if (lists.empty()) return singles;
    std::map<KRPropertyID, std::vector<KRMultiValue::Entry>> entries;
    {
        Statement s =
            statement("SELECT property, identifier, label, value_type, value FROM multi_values WHERE record_id = ?1 "
                      "ORDER BY property, position");
        s.bind(1, id);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            auto v = columnValue(s.get(), 3, 4);
            // One value that cannot be decoded drops out; the other entries of its list are still
            // loaded.
            if (!v) continue;
            std::optional<std::string> label;
            // NULL means no label, which is kept apart from an empty label.
            if (!s.isNull(2)) label = s.text(2);
            entries[KRPropertyID(s.int64(0))].push_back(
                KRMultiValue::Entry{KRMultiValueIdentifier(s.int64(1)), std::move(*v), std::move(label)});
        }
        if (rc != SQLITE_DONE) return std::nullopt;
    }
    // Goes by the list rows and not by the entries, so a stored list without entries becomes an
    // empty multi-value; entries[property] then creates an empty vector for it.
    for (auto& [property, list] : lists) {
        // The next identifier comes from the list row because the entries cannot give it: the
        // entry with the highest identifier may have been removed.
        auto mv = KRMultiValue::make(list.first, false, std::move(entries[property]), list.second);
        values[property] = base::Value(base::RefPtr<base::Object>(mv.ptr()));
    }
    return singles;
}

// Reads one list with the same rules as loadValues. True with a null `list` means that the record
// has no such list; false means that the read failed and `error` says why.
bool Store::loadMultiValue(KRRecordID id, KRPropertyID property, base::RefPtr<KRMultiValue>& list, KRErrorOut error) {
    list = nullptr;
    KRPropertyType type = 0;
    KRMultiValueIdentifier next = 0;
    {
        Statement s = statement(
            "SELECT property_type, next_identifier FROM multi_value_lists WHERE record_id = ?1 AND property = ?2");
        s.bind(1, id).bind(2, property);
        int rc = s.step();
        // No list row, so there can be no entries either: each entry refers to a list row through
        // its foreign key.
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return storageError(error, "reading a value");
        type = KRPropertyType(s.int64(0));
        next = KRMultiValueIdentifier(s.int64(1));
    }
    std::vector<KRMultiValue::Entry> entries;
    Statement s = statement("SELECT identifier, label, value_type, value FROM multi_values "
                            "WHERE record_id = ?1 AND property = ?2 ORDER BY position");
    s.bind(1, id).bind(2, property);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        auto v = columnValue(s.get(), 2, 3);
        if (!v) continue;
        std::optional<std::string> label;
        if (!s.isNull(1)) label = s.text(1);
        entries.push_back(KRMultiValue::Entry{KRMultiValueIdentifier(s.int64(0)), std::move(*v), std::move(label)});
    }
    // `list` is still null here, so a caller cannot mistake a partial list for the whole.
    if (rc != SQLITE_DONE) return storageError(error, "reading a value");
    list = KRMultiValue::make(type, false, std::move(entries), next).ptr();
    return true;
}

std::map<int, std::string> Store::loadSounds(KRRecordID id) {
    Statement s = statement("SELECT slot, tone FROM sounds WHERE record_id = ?1");
    s.bind(1, id);
    std::map<int, std::string> sounds;
    while (s.step() == SQLITE_ROW) sounds[int(s.int64(0))] = s.text(1);
    return sounds;
}

std::optional<SourceAttributes> Store::sourceAttributes(KRRecordID id) {
    Statement s = statement("SELECT account_id, read_only, remote, has_policy FROM sources WHERE id = ?1");
    s.bind(1, id);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    // A missing account is NULL in the table and -1 here; writeSourceAttributes turns it back.
    return SourceAttributes{s.isNull(0) ? -1 : KRRecordID(s.int64(0)), s.int64(1) != 0, s.int64(2) != 0, s.int64(3) != 0};
}

std::optional<std::string> Store::accountIdentifier(KRRecordID id) {
    Statement s = statement("SELECT identifier FROM accounts WHERE id = ?1");
    s.bind(1, id);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return s.text(0);
}

std::optional<KRRecordID> Store::accountWithIdentifier(const std::string& identifier) {
    Statement s = statement("SELECT id FROM accounts WHERE identifier = ?1");
    s.bindText(1, identifier);
    // At most one row can match, as the table keeps identifiers unique.
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return KRRecordID(s.int64(0));
}

// Reads the rules first and then hangs the allowed labels on them, so the label query needs no
// join. The order by position keeps each rule's labels as they were written.
std::vector<PolicyRule> Store::policyRules(KRRecordID sourceID) {
    std::vector<PolicyRule> rules;
    {
        Statement s = statement(
            "SELECT record_type, property, maximum_count, labels_restricted FROM policy_rules WHERE source_id = ?1");
        s.bind(1, sourceID);
        while (s.step() == SQLITE_ROW) {
            PolicyRule rule;
            rule.recordType = KRRecordType(s.int64(0));
            rule.property = KRPropertyID(s.int64(1));
            // Left unset for NULL, which differs from a maximum of 0.
            if (!s.isNull(2)) rule.maximumCount = int(s.int64(2));
            // Makes an empty list that exists. A rule restricted to no labels at all thus stays
            // different from a rule without restriction, whose labels are unset.
            if (s.int64(3)) rule.labels.emplace();
            rules.push_back(std::move(rule));
        }
    }
    Statement s = statement("SELECT record_type, property, label, maximum_count FROM policy_labels WHERE source_id = ?1 "
                            "ORDER BY record_type, property, position");
    s.bind(1, sourceID);
    while (s.step() == SQLITE_ROW) {
        // Finds the rule by record type and property, which identify it within one source. Labels
        // of a rule that is not restricted are passed over.
        for (PolicyRule& rule : rules)
            if (rule.recordType == KRRecordType(s.int64(0)) && rule.property == KRPropertyID(s.int64(1)) && rule.labels)
                rule.labels->emplace_back(s.text(2), int(s.int64(3)));
    }
    return rules;
}

std::vector<KRRecordID> Store::groupMembers(KRRecordID groupID) {
    Statement s = statement("SELECT member_id FROM group_members WHERE group_id = ?1 ORDER BY member_id");
    s.bind(1, groupID);
    return collectIDs(s);
}

std::vector<std::string> Store::allLabels() {
    Statement s = statement("SELECT DISTINCT label FROM multi_values WHERE label IS NOT NULL ORDER BY label");
    std::vector<std::string> labels;
    while (s.step() == SQLITE_ROW) labels.push_back(s.text(0));
    return labels;
}

std::optional<KRRecordID> Store::meID() {
    // The table's check allows slot 0 alone, so there is at most one row. It disappears by cascade
    // when the person is deleted, and the answer is then empty.
    Statement s = statement("SELECT person_id FROM me WHERE slot = 0");
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return KRRecordID(s.int64(0));
}

std::optional<KRRecordID> Store::defaultSourceID() {
    Statement s = statement("SELECT source_id FROM default_source WHERE slot = 0");
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return KRRecordID(s.int64(0));
}

// The commit counter kept in the file, raised by bumpGeneration. An unreadable counter gives 0.
int64_t Store::generation() {
    Statement s = statement("SELECT value FROM settings WHERE key = 'generation'");
    return s.step() == SQLITE_ROW ? s.int64(0) : 0;
}

int64_t Store::dataVersion() {
    // SQLite changes this number when another connection has committed, and not for this
    // connection's own commits. Compare it with an earlier value from the same connection; it
    // means nothing across connections.
    Statement s = statement("PRAGMA data_version");
    return s.step() == SQLITE_ROW ? s.int64(0) : 0;
}

bool Store::begin(KRErrorOut error) {
    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through the changes. Transactions do not nest: a second begin before commit or rollback
    // fails.
    Statement s = statement("BEGIN IMMEDIATE");
    if (s.step() != SQLITE_DONE) return storageError(error, "starting a transaction");
    m_inTransaction = true;
    return true;
}

bool Store::commit(KRErrorOut error) {
    // COMMIT goes through step and not run, so it is counted as a storage step here.
    noteStorageStep();
    Statement s = statement("COMMIT");
    if (s.step() != SQLITE_DONE) {
        // The error is made before rolling back, because the rollback would replace the
        // connection's message.
        storageError(error, "committing");
        rollback();
        return false;
    }
    m_inTransaction = false;
    return true;
}

void Store::rollback() {
    // Makes the call harmless when no transaction is open, for example after a commit that failed
    // and already rolled back.
    if (!m_inTransaction) return;
    // Not cached: a statement of the failed transaction may still be busy.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

// Runs `body` between begin and commit. When it returns false the changes are undone and its own
// error stands, so the body has to fill that in. The body must not begin or commit itself.
bool Store::transaction(KRErrorOut error, const std::function<bool()>& body) {
    if (!begin(error)) return false;
    if (!body()) {
        rollback();
        return false;
    }
    return commit(error);
}

std::optional<KRRecordID> Store::insertRecord(KRRecordType type, KRRecordID sourceID, KRErrorOut error) {
    Statement s = statement("INSERT INTO records (type, source_id) VALUES (?1, ?2)");
    s.bind(1, type);
    // A negative source stands for none; the parameter stays unbound and the column becomes NULL.
    if (sourceID >= 0) s.bind(2, sourceID);
    if (!s.run()) {
        storageError(error, "adding a record");
        return std::nullopt;
    }
    // Valid right after the insert on this connection; a later insert changes it.
    KRRecordID id = KRRecordID(sqlite3_last_insert_rowid(m_db));
    // Methods such as setPersonLink and writeDerivedData update the persons row and do not create
    // it, so it has to exist from the start. Until writeDerivedData runs, the sort keys are NULL
    // and `listed` has its default of 1.
    if (type == kKRPersonType) {
        Statement p = statement("INSERT INTO persons (id) VALUES (?1)");
        p.bind(1, id);
        if (!p.run()) {
            storageError(error, "adding a person");
            return std::nullopt;
        }
    }
    return id;
}

namespace {
// A person's sort keys, sort sections and section indexes as parameters 2 to 7.
template <typename S> S& bindSortData(S& s, const DerivedData& data) {
    // List keys are never NULL, so that rows compare as row values.
    auto orEmpty = [](const std::optional<base::Data>& d) { return d ? *d : base::Data(); };
    // The SQL in insertPerson and in writeDerivedData both number these six columns this way, so
    // change all three together. Parameter 1 is left for the person, and insertPerson adds
    // parameter 8.
    return s.bindOptionalData(2, orEmpty(data.firstSortKey))
        .bindOptionalData(3, orEmpty(data.lastSortKey))
        .bindOptionalData(4, data.firstSortSection)
        .bindOptionalData(5, data.lastSortSection)
        .bind(6, data.firstSection)
        .bind(7, data.lastSection);
}
}  // namespace

// Adds a person with its sort data in a single persons insert, which saves the later update that
// insertRecord followed by writeDerivedData would need. After a failure, rows may already be
// written; the caller's transaction has to be rolled back.
std::optional<KRRecordID> Store::insertPerson(KRRecordID sourceID, const DerivedData& data, KRErrorOut error) {
    Statement r = statement("INSERT INTO records (type, source_id) VALUES (?1, ?2)");
    r.bind(1, kKRPersonType);
    if (sourceID >= 0) r.bind(2, sourceID);
    if (!r.run()) {
        storageError(error, "adding a record");
        return std::nullopt;
    }
    KRRecordID id = KRRecordID(sqlite3_last_insert_rowid(m_db));
    Statement p = statement(
        "INSERT INTO persons (id, first_sort_key, last_sort_key, first_sort_section, last_sort_section, first_section, "
        "last_section, listed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // A new person has no link, so being listed depends on the source alone. This agrees with what
    // updateListed computes for a person whose link_id is NULL.
    bindSortData(p.bind(1, id), data).bind(8, !data.inSearchableSource);
    if (!p.run()) {
        storageError(error, "adding a person");
        return std::nullopt;
    }
    if (!writeNameTokens(id, data.nameTokens, error)) return std::nullopt;
    return id;
}

bool Store::writeNameTokens(KRRecordID personID, const std::vector<std::string>& tokens, KRErrorOut error) {
    for (const std::string& token : tokens) {
        // OR IGNORE lets a name repeat a word: for the tokens ann, ann the second insert meets the
        // primary key and is skipped, leaving one row.
        Statement t = statement("INSERT OR IGNORE INTO name_tokens (person_id, token) VALUES (?1, ?2)");
        t.bind(1, personID).bindText(2, token);
        if (!t.run()) return storageError(error, "writing search data");
    }
    return true;
}

bool Store::setSource(KRRecordID id, KRRecordID sourceID, KRErrorOut error) {
    // With foreign keys on, the source must be a stored record, otherwise the update fails. Sort
    // data is not touched, so moving a person into or out of a searchable source also calls for
    // updateListed.
    Statement s = statement("UPDATE records SET source_id = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, sourceID);
    return s.run() || storageError(error, "moving a record");
}

// Clears the property from both tables, as a value may be stored in either. The entries of a list
// go by cascade. Removing a value that is not there succeeds.
bool Store::removeValue(KRRecordID id, KRPropertyID property, KRErrorOut error) {
    Statement a = statement("DELETE FROM record_values WHERE record_id = ?1 AND property = ?2");
    a.bind(1, id).bind(2, property);
    if (!a.run()) return storageError(error, "removing a value");
    Statement b = statement("DELETE FROM multi_value_lists WHERE record_id = ?1 AND property = ?2");
    b.bind(1, id).bind(2, property);
    return b.run() || storageError(error, "removing a value");
}

bool Store::writeValue(KRRecordID id, KRPropertyID property, const base::Value& value, KRErrorOut error, bool replacing) {
    // Without `replacing` the property must not be stored yet, or the insert breaks the primary
    // key and fails. With it, a single value can also give way to a list and the reverse.
    if (replacing && !removeValue(id, property, error)) return false;
    if (auto mv = value.asObjectOf<KRMultiValue>()) {
        Statement list = statement("INSERT INTO multi_value_lists (record_id, property, property_type, next_identifier) "
                                   "VALUES (?1, ?2, ?3, ?4)");
        list.bind(1, id).bind(2, property).bind(3, mv->propertyType()).bind(4, mv->nextIdentifier());
        // The list row goes in first because the entries refer to it. It is written for an empty
        // list too, which is how loadValues can tell that from no list.
        if (!list.run()) return storageError(error, "writing a value");
        int64_t position = 0;
        // Positions count from 0 in the order of the entries, and the readers sort by them. The
        // table refuses a negative identifier and one used twice in the same list.
        for (const KRMultiValue::Entry& entry : mv->entries()) {
            Statement s = statement(
                "INSERT INTO multi_values (record_id, property, position, identifier, label, value_type, value) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            s.bind(1, id)
                .bind(2, property)
                .bind(3, position++)
                .bind(4, entry.identifier)
                .bindOptionalText(5, entry.label);
            // The list row and earlier entries are already written here, so the caller has to roll
            // back to avoid keeping half a list.
            if (!bindValue(s.get(), 6, 7, entry.value))
                return fail(error, KRErrorCode::InvalidArgument, "a value of this kind cannot be stored");
            if (!s.run()) return storageError(error, "writing a value");
        }
        return true;
    }
    Statement s = statement("INSERT INTO record_values (record_id, property, value_type, value) VALUES (?1, ?2, ?3, ?4)");
    s.bind(1, id).bind(2, property);
    if (!bindValue(s.get(), 3, 4, value))
        return fail(error, KRErrorCode::InvalidArgument, "a value of this kind cannot be stored");
    return s.run() || storageError(error, "writing a value");
}

bool Store::writeSound(KRRecordID id, int slot, const std::optional<std::string>& tone, KRErrorOut error) {
    // No tone clears the slot; clearing an empty slot succeeds.
    if (!tone) {
        Statement s = statement("DELETE FROM sounds WHERE record_id = ?1 AND slot = ?2");
        s.bind(1, id).bind(2, slot);
        return s.run() || storageError(error, "clearing a sound");
    }
    // The key is the record and the slot, so a new tone takes the place of the old one.
    Statement s = statement("INSERT OR REPLACE INTO sounds (record_id, slot, tone) VALUES (?1, ?2, ?3)");
    s.bind(1, id).bind(2, slot).bindText(3, *tone);
    return s.run() || storageError(error, "writing a sound");
}

bool Store::addGroupMember(KRRecordID groupID, KRRecordID memberID, KRErrorOut error) {
    // Adding a member twice leaves one row and counts as success.
    Statement s = statement("INSERT OR IGNORE INTO group_members (group_id, member_id) VALUES (?1, ?2)");
    s.bind(1, groupID).bind(2, memberID);
    return s.run() || storageError(error, "adding a group member");
}

bool Store::relabel(const std::string& label, const std::string& replacement, std::vector<KRRecordID>& touched,
                    KRErrorOut error) {
    {
        // The records are collected before the update, since afterwards the old label no longer
        // finds them. DISTINCT gives a record once even when several of its values carry the
        // label. Results are added to what `touched` already holds.
        Statement s = statement("SELECT DISTINCT record_id FROM multi_values WHERE label = ?1");
        s.bindText(1, label);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) touched.push_back(KRRecordID(s.int64(0)));
        if (rc != SQLITE_DONE) return storageError(error, "deleting a label");
    }
    Statement s = statement("UPDATE multi_values SET label = ?2 WHERE label = ?1");
    s.bindText(1, label).bindText(2, replacement);
    return s.run() || storageError(error, "deleting a label");
}

bool Store::deleteRecord(KRRecordID id, KRErrorOut error) {
    // One statement is enough: values, lists, tokens, images and memberships go by cascade, while
    // a source or preferred person that pointed here becomes NULL. Deleting an unknown identifier
    // succeeds.
    Statement s = statement("DELETE FROM records WHERE id = ?1");
    s.bind(1, id);
    return s.run() || storageError(error, "removing a record");
}

// Call it after a name or source changed, with the freshly computed data. `replacing` may be false
// for a person that has no tokens yet and saves the delete.
bool Store::writeDerivedData(KRRecordID personID, const DerivedData& data, KRErrorOut error, bool replacing) {
    Statement s = statement(
        "UPDATE persons SET first_sort_key = ?2, last_sort_key = ?3, first_sort_section = ?4, last_sort_section = ?5, "
        "first_section = ?6, last_section = ?7 WHERE id = ?1");
    bindSortData(s.bind(1, personID), data);
    if (!s.run()) return storageError(error, "writing sort data");
    // Reads the person's link as stored now, so write the link before this.
    if (!updateListed(personID, data.inSearchableSource, error)) return false;
    if (replacing) {
        // Tokens of the old name would otherwise go on matching searches.
        Statement d = statement("DELETE FROM name_tokens WHERE person_id = ?1");
        d.bind(1, personID);
        if (!d.run()) return storageError(error, "writing search data");
    }
    return writeNameTokens(personID, data.nameTokens, error);
}

// The inner join leaves out unlinked people, so those give no result. A preferred person that was
// deleted reads as -1.
std::optional<StoredLink> Store::linkOfPerson(KRRecordID personID) {
    Statement s = statement(
        "SELECT l.id, l.preferred_name_person, l.preferred_image_person FROM persons p JOIN links l ON l.id = p.link_id "
        "WHERE p.id = ?1");
    s.bind(1, personID);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return StoredLink{KRRecordID(s.int64(0)), s.isNull(1) ? -1 : KRRecordID(s.int64(1)),
                      s.isNull(2) ? -1 : KRRecordID(s.int64(2))};
}

std::vector<KRRecordID> Store::linkMembers(KRRecordID linkID) {
    Statement s = statement("SELECT id FROM persons WHERE link_id = ?1 ORDER BY id");
    s.bind(1, linkID);
    return collectIDs(s);
}

std::optional<KRRecordID> Store::insertLink(KRRecordID preferredName, KRRecordID preferredImage, KRErrorOut error) {
    Statement s = statement("INSERT INTO links (preferred_name_person, preferred_image_person) VALUES (?1, ?2)");
    s.bind(1, preferredName).bind(2, preferredImage);
    if (!s.run()) {
        storageError(error, "linking people");
        return std::nullopt;
    }
    return KRRecordID(sqlite3_last_insert_rowid(m_db));
}

// Changing the preferred name person changes who is listed, so updateListed has to follow for the
// old and the new one.
bool Store::updateLink(KRRecordID linkID, KRRecordID preferredName, KRRecordID preferredImage, KRErrorOut error) {
    Statement s = statement("UPDATE links SET preferred_name_person = ?2, preferred_image_person = ?3 WHERE id = ?1");
    s.bind(1, linkID).bind(2, preferredName).bind(3, preferredImage);
    return s.run() || storageError(error, "linking people");
}

bool Store::setPersonLink(KRRecordID personID, std::optional<KRRecordID> linkID, KRErrorOut error) {
    Statement s = statement("UPDATE persons SET link_id = ?2 WHERE id = ?1");
    s.bind(1, personID);
    // Left unbound to unlink the person, which stores NULL. The `listed` column is not changed
    // here.
    if (linkID) s.bind(2, *linkID);
    return s.run() || storageError(error, "linking people");
}

// Run it after people were unlinked or deleted: a link row does not go away when its last member
// does.
bool Store::deleteUnusedLinks(KRErrorOut error) {
    Statement s =
        statement("DELETE FROM links WHERE NOT EXISTS (SELECT 1 FROM persons WHERE persons.link_id = links.id)");
    return s.run() || storageError(error, "linking people");
}

// Matches the whole token; peopleMatchingNamePrefix is the one that matches beginnings. It returns
// the people who own the token, not the preferred person of their link set.
std::vector<KRRecordID> Store::peopleWithNameToken(const std::string& token) {
    Statement s = statement("SELECT person_id FROM name_tokens WHERE token = ?1 ORDER BY person_id");
    s.bindText(1, token);
    return collectIDs(s);
}

bool Store::updateListed(KRRecordID personID, bool inSearchableSource, KRErrorOut error) {
    // Listed: not in a directory source, and unlinked or the preferred person
    // for the name of its link set.
    Statement s =
        statement("UPDATE persons SET listed = CASE WHEN ?2 THEN 0 WHEN link_id IS NULL THEN 1 "
                  "WHEN (SELECT preferred_name_person FROM links WHERE links.id = persons.link_id) = persons.id THEN 1 "
                  "ELSE 0 END WHERE id = ?1");
    // For a link that prefers person 12, person 12 gets 1 and person 15 of the same link gets 0.
    // If the preferred person is NULL the comparison is not true, so the member gets 0 as well.
    // One person is updated per call, so a change to a link needs a call for each member.
    s.bind(1, personID).bind(2, inSearchableSource);
    return s.run() || storageError(error, "writing sort data");
}

std::optional<std::string> Store::setting(const char* key) {
    Statement s = statement("SELECT value FROM settings WHERE key = ?1");
    s.bindText(1, key);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    // Numbers come back as text too, since SQLite converts the value on reading.
    return s.text(0);
}

bool Store::setSetting(const char* key, const std::string& value, KRErrorOut error) {
    Statement s = statement("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    s.bindText(1, key).bindText(2, value);
    return s.run() || storageError(error, "writing a setting");
}

// Records which locale and which version of the derivation the stored sort data was made with.
// Write it in the same transaction as the sort data, as keys made by different collators do not
// compare in a useful way.
bool Store::setSortDataLocale(const std::string& localeIdentifier, KRErrorOut error) {
    return setSetting("sort_locale", localeIdentifier, error) &&
           setSetting("derived_version", std::to_string(kDerivedDataVersion), error);
}

bool Store::beginRead(KRErrorOut error) {
    // DEFERRED takes no lock yet: the snapshot begins with the first query after this, not here.
    // In WAL mode the queries until endRead then see that one state while others go on writing.
    Statement s = statement("BEGIN DEFERRED");
    if (s.step() != SQLITE_DONE) return storageError(error, "starting a read");
    // The same flag as for writing, so a read cannot be opened inside a transaction, and rollback
    // would end a read as well.
    m_inTransaction = true;
    return true;
}

void Store::endRead() {
    // Lets giveBack in the search call this without knowing whether a read is open. Because begin
    // sets the same flag, calling this during a write transaction would commit the writes.
    if (!m_inTransaction) return;
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

namespace {
// Expects the section, the sort key and the identifier in columns 0, 1 and 2, so queries that use
// it must select those first.
ListKey listKeyAt(sqlite3_stmt* s) {
    ListKey key;
    key.section = int(sqlite3_column_int64(s, 0));
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
    // The pointer is null for an empty key, which leaves sortKey empty.
    if (p) key.sortKey.assign(p, p + sqlite3_column_bytes(s, 1));
    key.id = KRRecordID(sqlite3_column_int64(s, 2));
    return key;
}
}  // namespace

// The callback runs while the query is open. It must not start another scan of the same ordering
// on this store, which would take over the same cached statement. The filter and order match the
// partial indexes persons_first_rows and persons_last_rows, so SQLite can walk the index without
// sorting.
bool Store::scanList(int ordering, const std::function<void(const ListKey&)>& row) {
    Statement s = statement(ordering == 0 ? "SELECT first_section, first_sort_key, id FROM persons WHERE listed = 1 "
                                            "ORDER BY first_section, first_sort_key, id"
                                          : "SELECT last_section, last_sort_key, id FROM persons WHERE listed = 1 "
                                            "ORDER BY last_section, last_sort_key, id");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) row(listKeyAt(s.get()));
    // False means that the scan stopped early and the callback saw just some of the rows.
    return rc == SQLITE_DONE;
}

// Returns up to `limit` rows starting with `from` itself. The three columns are compared as one
// row value: from section 2, key K and identifier 40, the row with K and 41 is included and the
// one with K and 39 is not. The key need not belong to an existing row.
std::vector<ListRow> Store::listRowsFrom(int ordering, const ListKey& from, int64_t limit) {
    Statement s = statement(ordering == 0 ? "SELECT p.first_section, p.first_sort_key, p.id, r.source_id, "
                                            "p.link_id, p.first_sort_section, p.last_sort_section FROM persons p "
                                            "JOIN records r ON r.id = p.id WHERE p.listed = 1 "
                                            "AND (p.first_section, p.first_sort_key, p.id) >= (?1, ?2, ?3) "
                                            "ORDER BY p.first_section, p.first_sort_key, p.id LIMIT ?4"
                                          : "SELECT p.last_section, p.last_sort_key, p.id, r.source_id, "
                                            "p.link_id, p.first_sort_section, p.last_sort_section FROM persons p "
                                            "JOIN records r ON r.id = p.id WHERE p.listed = 1 "
                                            "AND (p.last_section, p.last_sort_key, p.id) >= (?1, ?2, ?3) "
                                            "ORDER BY p.last_section, p.last_sort_key, p.id LIMIT ?4");
    s.bind(1, from.section).bindOptionalData(2, from.sortKey).bind(3, from.id).bind(4, limit);
    std::vector<ListRow> rows;
    while (s.step() == SQLITE_ROW) {
        rows.push_back(ListRow{listKeyAt(s.get()), s.isNull(3) ? kKRRecordInvalidID : KRRecordID(s.int64(3)), {}});
        // Columns 4 to 6 hold the link and the two sort sections, so a list row needs no further
        // query for them.
        addDerivedValues(s.get(), 4, rows.back().derivedValues);
    }
    return rows;
}

// Finds the tokens in the prefix range, goes from each token's owner to the preferred name person
// of its link set, or to the owner when there is none, and returns that person's list key. A
// nickname on one linked card can therefore find the set under another card's name. An empty
// prefix matches every token.
bool Store::peopleMatchingNamePrefix(const std::string& prefix, int ordering, std::vector<SearchRow>& rows) {
    // DISTINCT is needed because ann and andrew of one person both match the prefix an, and linked
    // cards lead to the same preferred person. The primary key of name_tokens starts with the
    // token, which makes the range a short index search. Unlisted people are returned as well,
    // with their flag, for the caller to filter.
    Statement s = statement(
        ordering == 0
            ? "SELECT DISTINCT p.first_section, p.first_sort_key, p.id, p.listed, r.source_id FROM name_tokens t "
              "JOIN persons m ON m.id = t.person_id LEFT JOIN links l ON l.id = m.link_id "
              "JOIN persons p ON p.id = coalesce(l.preferred_name_person, m.id) JOIN records r ON r.id = p.id "
              "WHERE t.token >= ?1 AND t.token < ?2"
            : "SELECT DISTINCT p.last_section, p.last_sort_key, p.id, p.listed, r.source_id FROM name_tokens t "
              "JOIN persons m ON m.id = t.person_id LEFT JOIN links l ON l.id = m.link_id "
              "JOIN persons p ON p.id = coalesce(l.preferred_name_person, m.id) JOIN records r ON r.id = p.id "
              "WHERE t.token >= ?1 AND t.token < ?2");
    // Tokens are UTF-8, which never holds the byte 0xFF: the range holds
    // exactly the tokens that start with the prefix.
    s.bindText(1, prefix).bindText(2, prefix + "\xFF");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        rows.push_back(
            SearchRow{listKeyAt(s.get()), s.int64(3) != 0, s.isNull(4) ? kKRRecordInvalidID : KRRecordID(s.int64(4))});
    // False also when the interrupt check stopped the query; `rows` may then hold part of the
    // result.
    return rc == SQLITE_DONE;
}

void Store::setInterruptCheck(std::function<bool()> shouldInterrupt) {
    // Stored first, since the callback below calls it through the store. It stays in place until
    // replaced, so clear it before what the function captures goes away.
    m_shouldInterrupt = std::move(shouldInterrupt);
    if (!m_shouldInterrupt) {
        // The handler has to be removed, because calling an empty std::function would throw from
        // inside SQLite.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    // SQLite calls this about every 200 of its virtual machine steps, on the thread running the
    // query. Answering 1 stops the statement, and step then counts a read failure; a caller that
    // cancels should test for that before reporting an error.
    sqlite3_progress_handler(
        m_db, 200, [](void* store) -> int { return static_cast<Store*>(store)->m_shouldInterrupt() ? 1 : 0; }, this);
}

// Gives the place of the row that stands for this person. For an unlinked person that is its own
// row, for a linked one the row of the preferred person. Nothing comes back when that person is
// not listed.
std::optional<ListKey> Store::listKeyOfPreferredPerson(KRRecordID personID, int ordering) {
    Statement s = statement(ordering == 0 ? "SELECT p.first_section, p.first_sort_key, p.id FROM persons m "
                                            "LEFT JOIN links l ON l.id = m.link_id "
                                            "JOIN persons p ON p.id = coalesce(l.preferred_name_person, m.id) "
                                            "WHERE m.id = ?1 AND p.listed = 1"
                                          : "SELECT p.last_section, p.last_sort_key, p.id FROM persons m "
                                            "LEFT JOIN links l ON l.id = m.link_id "
                                            "JOIN persons p ON p.id = coalesce(l.preferred_name_person, m.id) "
                                            "WHERE m.id = ?1 AND p.listed = 1");
    s.bind(1, personID);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return listKeyAt(s.get());
}

// Call it inside the transaction that makes the changes, so the counter moves when they are
// committed and falls back with them on a rollback.
bool Store::bumpGeneration(KRErrorOut error) {
    Statement s = statement("UPDATE settings SET value = value + 1 WHERE key = 'generation'");
    return s.run() || storageError(error, "counting the commit");
}

bool Store::writeSourceAttributes(KRRecordID id, const SourceAttributes& a, KRErrorOut error) {
    // Replaces the whole row, so all attributes have to be given, not just the changed one. The
    // policy rules refer to records and not to this table, so they survive the replacement.
    Statement s = statement(
        "INSERT OR REPLACE INTO sources (id, account_id, read_only, remote, has_policy) VALUES (?1, ?2, ?3, ?4, ?5)");
    s.bind(1, id);
    if (a.accountID >= 0) s.bind(2, a.accountID);
    s.bind(3, a.readOnly).bind(4, a.remote).bind(5, a.hasPolicy);
    return s.run() || storageError(error, "writing a source");
}

bool Store::writeAccount(KRRecordID id, const std::string& identifier, KRErrorOut error) {
    // A plain insert: it fails when the identifier belongs to another account or the record
    // already has a row.
    Statement s = statement("INSERT INTO accounts (id, identifier) VALUES (?1, ?2)");
    s.bind(1, id).bindText(2, identifier);
    return s.run() || storageError(error, "writing an account");
}

bool Store::writePolicyRule(KRRecordID sourceID, const PolicyRule& rule, KRErrorOut error) {
    // Replacing a rule removes the old row, and its labels go with it by cascade, so the new
    // labels can start again at position 0.
    Statement s = statement(
        "INSERT OR REPLACE INTO policy_rules (source_id, record_type, property, maximum_count, labels_restricted) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.bind(1, sourceID).bind(2, rule.recordType).bind(3, rule.property);
    if (rule.maximumCount) s.bind(4, *rule.maximumCount);
    // Stored separately because an empty label list writes no label rows; policyRules needs this
    // flag to bring the empty list back.
    s.bind(5, rule.labels.has_value());
    if (!s.run()) return storageError(error, "writing a policy");
    if (!rule.labels) return true;
    int64_t position = 0;
    for (const auto& [label, count] : *rule.labels) {
        Statement l =
            statement("INSERT INTO policy_labels (source_id, record_type, property, position, label, maximum_count) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        l.bind(1, sourceID)
            .bind(2, rule.recordType)
            .bind(3, rule.property)
            .bind(4, position++)
            .bindText(5, label)
            .bind(6, count);
        if (!l.run()) return storageError(error, "writing a policy");
    }
    return true;
}

bool Store::setMe(std::optional<KRRecordID> personID, KRErrorOut error) {
    if (!personID) {
        Statement s = statement("DELETE FROM me");
        return s.run() || storageError(error, "setting the me card");
    }
    // Slot 0 is the single key, so a new person replaces the earlier one.
    Statement s = statement("INSERT OR REPLACE INTO me (slot, person_id) VALUES (0, ?1)");
    s.bind(1, *personID);
    return s.run() || storageError(error, "setting the me card");
}

std::vector<StoredImage> Store::loadImages(KRRecordID personID) {
    Statement s = statement(
        "SELECT format, data, crop_x, crop_y, crop_width, crop_height FROM images WHERE person_id = ?1 ORDER BY format");
    s.bind(1, personID);
    std::vector<StoredImage> images;
    while (s.step() == SQLITE_ROW) {
        StoredImage image{int(s.int64(0)), s.blob(1), std::nullopt};
        // The four crop columns are written together or not at all, so testing the first is
        // enough.
        if (!s.isNull(2))
            image.crop = std::array<int, 4>{int(s.int64(2)), int(s.int64(3)), int(s.int64(4)), int(s.int64(5))};
        images.push_back(std::move(image));
    }
    return images;
}

// Replaces the person's whole set of pictures; an empty list just clears it. Each format may occur
// once in `images`, as person and format form the primary key.
bool Store::writeImages(KRRecordID personID, const std::vector<StoredImage>& images, KRErrorOut error) {
    {
        Statement s = statement("DELETE FROM images WHERE person_id = ?1");
        s.bind(1, personID);
        if (!s.run()) return storageError(error, "clearing a person's pictures");
    }
    for (const StoredImage& image : images) {
        Statement s = statement("INSERT INTO images (person_id, format, data, crop_x, crop_y, crop_width, crop_height) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        s.bind(1, personID).bind(2, image.format).bindBlob(3, image.data);
        // Without a crop the four parameters stay unbound and are stored as NULL.
        if (image.crop)
            s.bind(4, (*image.crop)[0]).bind(5, (*image.crop)[1]).bind(6, (*image.crop)[2]).bind(7, (*image.crop)[3]);
        if (!s.run()) return storageError(error, "writing a person's picture");
    }
    return true;
}

std::vector<std::string> Store::loadVCardExtras(KRRecordID id) {
    Statement s = statement("SELECT line FROM vcard_extras WHERE record_id = ?1 ORDER BY position");
    s.bind(1, id);
    std::vector<std::string> lines;
    while (s.step() == SQLITE_ROW) lines.push_back(s.text(0));
    return lines;
}

bool Store::writeVCardExtras(KRRecordID id, const std::vector<std::string>& lines, KRErrorOut error, bool replacing) {
    // Positions start at 0 again below, so lines that are already stored must be removed first or
    // the primary key refuses the new ones. Pass false for a record that has none yet.
    if (replacing) {
        Statement s = statement("DELETE FROM vcard_extras WHERE record_id = ?1");
        s.bind(1, id);
        if (!s.run()) return storageError(error, "clearing kept vCard lines");
    }
    int64_t position = 0;
    for (const std::string& line : lines) {
        Statement s = statement("INSERT INTO vcard_extras (record_id, position, line) VALUES (?1, ?2, ?3)");
        s.bind(1, id).bind(2, position++).bindText(3, line);
        if (!s.run()) return storageError(error, "writing kept vCard lines");
    }
    return true;
}

// The table has no foreign keys, so an entry can outlast its person; look the person up before
// using it.
std::vector<StoredFavorite> Store::favorites() {
    Statement s = statement("SELECT person_id, property, identifier, type FROM favorites ORDER BY position");
    std::vector<StoredFavorite> entries;
    while (s.step() == SQLITE_ROW)
        entries.push_back(
            {KRRecordID(s.int64(0)), KRPropertyID(s.int64(1)), KRMultiValueIdentifier(s.int64(2)), int(s.int64(3))});
    return entries;
}

bool Store::writeFavorites(const std::vector<StoredFavorite>& entries, KRErrorOut error) {
    {
        // The list is rewritten whole, which lets the position be the index in `entries` after an
        // insertion, removal or move.
        Statement s = statement("DELETE FROM favorites");
        if (!s.run()) return storageError(error, "clearing the favourites");
    }
    int64_t position = 0;
    for (const StoredFavorite& entry : entries) {
        Statement s = statement(
            "INSERT INTO favorites (position, person_id, property, identifier, type) VALUES (?1, ?2, ?3, ?4, ?5)");
        s.bind(1, position++)
            .bind(2, entry.personID)
            .bind(3, entry.property)
            .bind(4, entry.identifier)
            .bind(5, entry.type);
        if (!s.run()) return storageError(error, "writing the favourites");
    }
    return true;
}

bool Store::setDefaultSource(KRRecordID sourceID, KRErrorOut error) {
    // Slot 0 holds the single default. The source must be a stored record, and deleting it removes
    // this row, after which defaultSourceID gives nothing.
    Statement s = statement("INSERT OR REPLACE INTO default_source (slot, source_id) VALUES (0, ?1)");
    s.bind(1, sourceID);
    return s.run() || storageError(error, "setting the default source");
}

}  // namespace kr_detail
