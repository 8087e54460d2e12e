#pragma once
// The test interface of the contacts database: failure injection per
// operation, save and callback counters, settable authorization and
// availability, a default directory override, seeding of sources, accounts,
// policies and the me card, an immediate external-change check, and the kill
// point of the crash test. All of it is process-wide and returns to its
// defaults at every test's process reset.
//
// It is a library of its own (KRContactsDatabaseTestSupport) that only tests,
// benchmarks and fuzz targets link: the shipped library holds just the seams
// it steps through (ContactsDatabase/KRSeams.h), which do nothing until this
// library installs its own.

#include "ContactsDatabase/KRSeams.h"
#include "ContactsDatabase/KRTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>


// The next `count` calls of `operation` fail with KRErrorCode::Injected
// (count -1: every call until cleared).
void KRTestFailOperation(KRTestOperation operation, int count = 1);
void KRTestClearInjectedFailures();

struct KRTestCounters {
    int saves = 0;  // successful saves, every handle
    int failedSaves = 0;
    int localCallbacks = 0;     // local change callbacks delivered
    int externalCallbacks = 0;  // external change callbacks delivered
};
KRTestCounters KRTestGetCounters();
// Local (or external) change callbacks registered with the handle now, each
// registration counted.
size_t KRTestChangeCallbackRegistrationCount(KRKinrollRef kinroll, bool external = false);

// Authorization status answered by KRKinrollGetAuthorizationStatus (default 3),
// and what a request answers while the status is 0 (default: granted).
void KRTestSetAuthorizationStatus(KRAuthorizationStatus status);
void KRTestSetAccessRequestGrants(bool grants);
// KRKinrollIsAvailable answers this (default true).
void KRTestSetAvailable(bool available);
// Home of databases used by KRKinrollCreateWithOptions and KRCKinrollCopyDBDirectory.
void KRTestSetDatabaseHomeDirectory(std::optional<std::string> directory);

// Seeding: each call commits at once in its own transaction (other handles
// see an external change) and answers the new record, borrowed from `kinroll`,
// or nullptr on failure.
struct KRTestPolicyRule {
    KRRecordType recordType = 0;
    KRPropertyID property = 0;
    std::optional<int> maximumCount;                                          // nothing: no limit
    std::optional<std::vector<std::pair<std::string, int>>> supportedLabels;  // nothing: any label
};
struct KRTestSourceSeed {
    std::string name;
    KRSourceType type = kKRSourceTypeLocal;
    bool readOnly = false;
    bool remote = false;
    bool enabled = true;
    KRRecordRef account = nullptr;
    bool hasPolicy = false;  // a policy (possibly with no rules) instead of none
    std::vector<KRTestPolicyRule> policyRules;
};
KRRecordRef KRTestSeedAccount(KRKinrollRef kinroll, const std::string& identifier);
KRRecordRef KRTestSeedSource(KRKinrollRef kinroll, const KRTestSourceSeed& description);
// A read-only source of that name (a directory's copy of people).
KRRecordRef KRTestSeedReadonlySource(KRKinrollRef kinroll, const std::string& name = "Directory copy");
bool KRTestSetDefaultSource(KRKinrollRef kinroll, KRRecordRef source);
// A saved person, or nullptr to clear.
bool KRTestSetMe(KRKinrollRef kinroll, KRRecordRef person);

// A person committed at once in `source` (nullptr: in none) with `values`,
// also in a read-only source, as a sync would put it there.
KRRecordRef KRTestSeedPerson(KRKinrollRef kinroll, KRRecordRef source, const std::map<KRPropertyID, base::Value>& values);
// Opens or closes a stored source for changes.
bool KRTestSetSourceReadOnly(KRKinrollRef kinroll, KRRecordRef source, bool readOnly);

// Storage of one handle: how long its connection waits for another's write
// lock; the file's own consistency check ("ok" when sound); and a count of
// the storage engine's steps on its connection into *counter (nullptr stops).
void KRTestSetBusyTimeout(KRKinrollRef kinroll, int milliseconds);
std::string KRTestCheckIntegrity(KRKinrollRef kinroll);
void KRTestCountStorageSteps(KRKinrollRef kinroll, int64_t* counter);

// Runs the external-change check of `kinroll` now instead of at its next poll.
void KRTestCheckForExternalChanges(KRKinrollRef kinroll);

// Crash test: the process kills itself (SIGKILL) at the n-th storage step from
// now on (steps are counted from 1): a write statement or the commit of a
// save, or a file write, truncation or sync of a handle opened while armed.
// 0 disarms.
void KRTestSetKillAtStorageStep(long long step);
