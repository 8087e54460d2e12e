#pragma once
// Internal: the few points where a test steps into the database's own work
// (failing an operation, counting saves and callbacks, answering an access
// request, the home of the default database, the file layer of new
// connections and a count of storage steps). A host's process installs no
// seams, and every point then does what the product does; the database's
// test-support library (TestSupport/, linked by tests only) installs its own
// on first use.

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>

// The operations a test can make fail (KRTestFailOperation).
enum class KRTestOperation {
    Open,
    AddRecord,
    RemoveRecord,
    SetValue,
    RemoveValue,
    Save,
    Link,
    DeleteLabel,
    AddMember,
    SetSound,
};

namespace kr_detail {

// What a process without seams answers, each overridable.
class Seams {
public:
    virtual ~Seams() = default;
    // True when this call of `operation` is to fail.
    virtual bool failsNow(KRTestOperation) { return false; }
    virtual void countSave(bool /*succeeded*/) {}
    virtual void countCallback(bool /*local*/) {}
    // What a request answers while access is not determined yet.
    virtual bool accessRequestGrants() { return true; }
    virtual bool isAvailable() { return true; }
    virtual std::optional<std::string> databaseHome() { return std::nullopt; }
    // The SQLite file layer new connections open with (nullptr: the default).
    virtual const char* storageVFS() { return nullptr; }
    virtual void storageStep() {}
};

// Installs `seams` for the rest of the process (nullptr: none). The object
// must outlive every use.
void installSeams(Seams* seams);

// Consumes one injected failure of `operation`; true (and `error` set) when
// the call must fail.
bool injectedFailure(KRTestOperation operation, KRErrorOut error);
void countSave(bool succeeded);
void countCallback(bool local);
bool accessRequestGrants();
bool isAvailable();
std::optional<std::string> databaseHomeOverride();
const char* storageVFS();

// The authorization status KRKinrollGetAuthorizationStatus answers: the
// product's own, settled by an access request; authorized until then. Reset
// with the process state.
KRAuthorizationStatus authorizationStatus();
void setAuthorizationStatus(KRAuthorizationStatus status);

}  // namespace kr_detail
