/*
 * Gives tests control over the database: injected failures, a kill at a chosen storage step,
 * canned answers about access and location, and records written straight into the store. The
 * settings live in one state guarded by gLock; the test functions change it, and the installed
 * TestSeams object answers the database from it. Two atomic flags let the frequent checks return
 * without locking when nothing is armed. The seeding functions bypass that state and write through
 * the store of the given handle, each in one transaction that also bumps the generation.
 */
#include "ContactsDatabase/KRTestSupport.h"

#include "Base/Assert.h"
#include "Base/ProcessState.h"
#include "ContactsDatabase/KRKillPointVFS.h"
#include "ContactsDatabase/KRSeams.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRStore.h"

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>

namespace {

struct TestState {
    // A positive count is the number of failures still to come, zero means none, and a negative
    // count fails until it is cleared.
    std::map<KRTestOperation, int> failures;
    KRTestCounters counters;
    bool requestGrants = true;
    bool available = true;
    std::optional<std::string> home;
    long long killAtStep = 0;
    long long steps = 0;
};

// Guards the whole TestState. It is not recursive, so code holding it must not call back into
// anything that goes through locked().
std::mutex gLock;
// Fast paths of the hot checks: set while any failure or kill point is armed.
std::atomic<bool> gFailuresArmed{false};
std::atomic<bool> gKillArmed{false};

TestState& state() {
    static TestState s;
    return s;
}

// Runs as the process reset hook and takes gLock itself, so a reset must not be started by a
// thread that holds the lock.
void resetTestState() {
    std::lock_guard g(gLock);
    state() = TestState();
    gFailuresArmed = false;
    gKillArmed = false;
}

// From the first use on, the state is reset with the process.
TestState& locked(std::unique_lock<std::mutex>& lock) {
    // The lock is handed to the caller, who must keep it for as long as the returned reference is
    // used.
    lock = std::unique_lock(gLock);
    base::registerProcessResetHook(&resetTestState);
    return state();
}

void noteStorageStep() {
    if (!gKillArmed.load(std::memory_order_relaxed)) return;
    std::unique_lock<std::mutex> lock;
    TestState& s = locked(lock);
    // The step that reaches the number is the one that dies: with killAtStep 3, two calls return
    // and the third raises. SIGKILL cannot be caught, so no destructor or rollback runs, as in a
    // real crash. The test for a positive number is repeated because the flag was read without the
    // lock.
    if (s.killAtStep > 0 && ++s.steps >= s.killAtStep) std::raise(SIGKILL);
}

// What the database asks at its seams, answered from the state above.
class TestSeams final : public kr_detail::Seams {
public:
    // Each positive answer uses up one failure. After KRTestFailOperation with count 2, the
    // operation fails twice and the third call answers false; a negative count is never reduced.
    bool failsNow(KRTestOperation operation) override {
        if (!gFailuresArmed.load(std::memory_order_relaxed)) return false;
        std::unique_lock<std::mutex> lock;
        TestState& s = locked(lock);
        auto it = s.failures.find(operation);
        if (it == s.failures.end() || it->second == 0) return false;
        if (it->second > 0) --it->second;
        return true;
    }
    void countSave(bool succeeded) override {
        std::unique_lock<std::mutex> lock;
        TestState& s = locked(lock);
        (succeeded ? s.counters.saves : s.counters.failedSaves)++;
    }
    void countCallback(bool local) override {
        std::unique_lock<std::mutex> lock;
        TestState& s = locked(lock);
        (local ? s.counters.localCallbacks : s.counters.externalCallbacks)++;
    }
    bool accessRequestGrants() override {
        std::unique_lock<std::mutex> lock;
        return locked(lock).requestGrants;
    }
    bool isAvailable() override {
        std::unique_lock<std::mutex> lock;
        return locked(lock).available;
    }
    std::optional<std::string> databaseHome() override {
        std::unique_lock<std::mutex> lock;
        return locked(lock).home;
    }
    // SQLite takes a null VFS name as the default one. A connection's VFS is fixed when it opens,
    // so the kill point must be armed before that for its file writes to count.
    const char* storageVFS() override { return gKillArmed.load() ? kr_detail::killPointVFSName() : nullptr; }
    void storageStep() override { noteStorageStep(); }
};

// Installed when a program that links this library starts, so that saves
// and callbacks are counted before any test has set anything; never
// destroyed, as a worker may still ask while the process exits.
struct SeamsInstaller {
    SeamsInstaller() { kr_detail::installSeams(new TestSeams); }
} gSeamsInstaller;

}  // namespace

// Replaces any count left for the operation instead of adding to it.
void KRTestFailOperation(KRTestOperation operation, int count) {
    std::unique_lock<std::mutex> lock;
    locked(lock).failures[operation] = count;
    gFailuresArmed = true;
}

void KRTestClearInjectedFailures() {
    std::unique_lock<std::mutex> lock;
    locked(lock).failures.clear();
}

size_t KRTestChangeCallbackRegistrationCount(KRKinrollRef kinroll, bool external) {
    return kinroll->registrationCount(external);
}

KRTestCounters KRTestGetCounters() {
    std::unique_lock<std::mutex> lock;
    return locked(lock).counters;
}

void KRTestSetAuthorizationStatus(KRAuthorizationStatus status) {
    std::unique_lock<std::mutex> lock;
    // Called for its effects only: it registers the reset hook and holds the lock while the
    // status, which is kept outside TestState, is changed.
    locked(lock);
    kr_detail::setAuthorizationStatus(status);
}

void KRTestSetAccessRequestGrants(bool grants) {
    std::unique_lock<std::mutex> lock;
    locked(lock).requestGrants = grants;
}

void KRTestSetAvailable(bool available) {
    std::unique_lock<std::mutex> lock;
    locked(lock).available = available;
}

void KRTestSetDatabaseHomeDirectory(std::optional<std::string> directory) {
    std::unique_lock<std::mutex> lock;
    locked(lock).home = std::move(directory);
}

// Counting starts again from zero with each call, so step is relative to this moment. Zero or a
// negative number disarms the kill point.
void KRTestSetKillAtStorageStep(long long step) {
    std::unique_lock<std::mutex> lock;
    TestState& s = locked(lock);
    s.killAtStep = step;
    s.steps = 0;
    gKillArmed = step > 0;
}

namespace {
// Inserts a record, lets body fill it in, and bumps the generation, all in one transaction. If any
// of these answers false the callback does too, and a transaction that did not succeed yields
// nullptr. A sourceID of -1 means that the record belongs to no source.
KRRecordRef seed(KRKinrollRef kinroll, KRRecordType type, const std::function<bool(KRRecordID)>& body,
                 KRRecordID sourceID = -1) {
    KR_ASSERT(kinroll, "no database handle");
    kr_detail::Store& store = kr_detail::storeOf(*kinroll);
    KRRecordID id = -1;
    bool ok = store.transaction(nullptr, [&] {
        auto inserted = store.insertRecord(type, sourceID, nullptr);
        if (!inserted) return false;
        // Kept outside the callback because the record is looked up by this ID only after the
        // transaction has ended.
        id = *inserted;
        return body(id) && store.bumpGeneration(nullptr);
    });
    if (!ok) return nullptr;
    return kinroll->recordWithID(id, type);
}
}  // namespace

KRRecordRef KRTestSeedAccount(KRKinrollRef kinroll, const std::string& identifier) {
    return seed(kinroll, kKRAccountType,
                [&](KRRecordID id) { return kr_detail::storeOf(*kinroll).writeAccount(id, identifier, nullptr); });
}

KRRecordRef KRTestSeedReadonlySource(KRKinrollRef kinroll, const std::string& name) {
    KRTestSourceSeed seed;
    seed.name = name;
    seed.readOnly = true;
    return KRTestSeedSource(kinroll, seed);
}

// Writes the source's attributes, its name, type and enabled values, and then its policy rules,
// stopping at the first failure.
KRRecordRef KRTestSeedSource(KRKinrollRef kinroll, const KRTestSourceSeed& description) {
    return seed(kinroll, kKRSourceType, [&](KRRecordID id) {
        kr_detail::Store& store = kr_detail::storeOf(*kinroll);
        kr_detail::SourceAttributes attributes;
        attributes.accountID = description.account ? description.account->recordID() : -1;
        attributes.readOnly = description.readOnly;
        attributes.remote = description.remote;
        // Listing rules implies a policy, so a seed with one rule and hasPolicy false still gets
        // one. A policy without rules has to be asked for with the flag.
        attributes.hasPolicy = description.hasPolicy || !description.policyRules.empty();
        if (!store.writeSourceAttributes(id, attributes, nullptr) ||
            !store.writeValue(id, kKRSourceNameProperty, base::Value(description.name), nullptr) ||
            !store.writeValue(id, kKRSourceTypeProperty, base::Value(int64_t(description.type)), nullptr) ||
            !store.writeValue(id, kKRSourceEnabledProperty, base::Value(description.enabled), nullptr))
            return false;
        for (const KRTestPolicyRule& r : description.policyRules) {
            kr_detail::PolicyRule rule{r.recordType, r.property, r.maximumCount, r.supportedLabels};
            if (!store.writePolicyRule(id, rule, nullptr)) return false;
        }
        return true;
    });
}

bool KRTestSetDefaultSource(KRKinrollRef kinroll, KRRecordRef source) {
    KR_ASSERT(kinroll && source && source->isStored(), "a stored source is needed");
    kr_detail::Store& store = kr_detail::storeOf(*kinroll);
    bool ok = store.transaction(
        nullptr, [&] { return store.setDefaultSource(source->recordID(), nullptr) && store.bumpGeneration(nullptr); });
    // The change went to the store without passing through the handle, so the handle is told to
    // drop what it holds. This happens even when the write failed.
    kinroll->invalidateStoredState();
    return ok;
}

bool KRTestSetMe(KRKinrollRef kinroll, KRRecordRef person) {
    KR_ASSERT(kinroll && (!person || person->isStored()), "a saved person is needed");
    kr_detail::Store& store = kr_detail::storeOf(*kinroll);
    std::optional<KRRecordID> id;
    // A null person leaves the ID empty, and setMe then receives std::nullopt instead of a record
    // ID.
    if (person) id = person->recordID();
    return store.transaction(nullptr, [&] { return store.setMe(id, nullptr) && store.bumpGeneration(nullptr); });
}

KRRecordRef KRTestSeedPerson(KRKinrollRef kinroll, KRRecordRef source,
                             const std::map<KRPropertyID, base::Value>& values) {
    KR_ASSERT(!source || source->isStored(), "a stored source is needed");
    return seed(
        kinroll, kKRPersonType,
        [&](KRRecordID id) {
            kr_detail::Store& store = kr_detail::storeOf(*kinroll);
            // Values go straight to the store, not through a record's setters, in ascending order
            // of property ID because the map is sorted.
            for (const auto& [property, value] : values)
                if (!store.writeValue(id, property, value, nullptr)) return false;
            return true;
        },
        source ? source->recordID() : -1);
}

bool KRTestSetSourceReadOnly(KRKinrollRef kinroll, KRRecordRef source, bool readOnly) {
    KR_ASSERT(kinroll && source && source->isStored(), "a stored source is needed");
    kr_detail::Store& store = kr_detail::storeOf(*kinroll);
    bool ok = store.transaction(nullptr, [&] {
        // The attributes are written back as a whole, so the stored ones are read first; starting
        // from defaults would lose the account, remote and policy settings. Defaults are used only
        // when none can be read.
        kr_detail::SourceAttributes attributes =
            store.sourceAttributes(source->recordID()).value_or(kr_detail::SourceAttributes());
        attributes.readOnly = readOnly;
        return store.writeSourceAttributes(source->recordID(), attributes, nullptr) && store.bumpGeneration(nullptr);
    });
    kinroll->invalidateStoredState();
    return ok;
}

void KRTestSetBusyTimeout(KRKinrollRef kinroll, int milliseconds) {
    KR_ASSERT(kinroll, "no database handle");
    // Replaces whatever busy handler the connection had. Zero or a negative number removes it, so
    // a locked database is then reported at once.
    sqlite3_busy_timeout(kr_detail::storeOf(*kinroll).connection(), milliseconds);
}

// A sound database gives the single word "ok". Otherwise the problems found are joined without
// separators, followed by the error message if the statement itself failed, so callers should
// compare the whole answer with "ok".
std::string KRTestCheckIntegrity(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "no database handle");
    std::string answer;
    char* message = nullptr;
    sqlite3_exec(
        kr_detail::storeOf(*kinroll).connection(), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            // Any other result would make SQLite abort the statement.
            return 0;
        },
        &answer, &message);
    if (message) answer += message;
    // SQLite allocated the message, so its own function must release it; a null pointer is
    // accepted.
    sqlite3_free(message);
    return answer;
}

// The counter is written through for as long as the handler is installed, so it must outlive that
// time; a call with null removes the handler. A connection has one progress handler, and a second
// call replaces the first.
void KRTestCountStorageSteps(KRKinrollRef kinroll, int64_t* counter) {
    KR_ASSERT(kinroll, "no database handle");
    sqlite3* connection = kr_detail::storeOf(*kinroll).connection();
    if (!counter) {
        sqlite3_progress_handler(connection, 0, nullptr, nullptr);
        return;
    }
    // An interval of 1 asks for a call at about every virtual machine instruction, so the steps
    // counted here are SQLite's units of work, not the file operations a kill point counts. The
    // comma expression returns 0, since any other value would interrupt the running statement.
    sqlite3_progress_handler(
        connection, 1, [](void* n) { return ++*static_cast<int64_t*>(n), 0; }, counter);
}

void KRTestCheckForExternalChanges(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "no database handle");
    kinroll->checkForExternalChanges();
}
