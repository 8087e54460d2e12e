/*
 * Sends the database's test hooks through one process-wide pointer, falling back to a plain Seams
 * object whose defaults change nothing. The authorization status is kept apart, in a process
 * setting.
 */
#include "ContactsDatabase/KRSeams.h"

#include "Base/ProcessSetting.h"
#include "ContactsDatabase/KRStore.h"

#include <atomic>

namespace kr_detail {

namespace {

// Borrowed: the installer keeps ownership.
std::atomic<Seams*> gSeams{nullptr};

Seams& seams() {
    static Seams none;
    Seams* installed = gSeams.load(std::memory_order_acquire);
    return installed ? *installed : none;
}

struct AuthorizationStatusTag;
using AuthorizationStatusSetting = base::ProcessSetting<KRAuthorizationStatus, AuthorizationStatusTag>;

}  // namespace

// The release store pairs with the acquire load in seams(), so a thread that sees the pointer also
// sees the finished object.
void installSeams(Seams* installed) { gSeams.store(installed, std::memory_order_release); }

// The error is written only when a failure is injected.
bool injectedFailure(KRTestOperation operation, KRErrorOut error) {
    if (!seams().failsNow(operation)) return false;
    fail(error, KRErrorCode::Injected, "failure injected by a test");
    return true;
}

void countSave(bool succeeded) { seams().countSave(succeeded); }
void countCallback(bool local) { seams().countCallback(local); }
bool accessRequestGrants() { return seams().accessRequestGrants(); }
bool isAvailable() { return seams().isAvailable(); }
std::optional<std::string> databaseHomeOverride() { return seams().databaseHome(); }
const char* storageVFS() { return seams().storageVFS(); }
void noteStorageStep() { seams().storageStep(); }

KRAuthorizationStatus authorizationStatus() {
    return AuthorizationStatusSetting::get().value_or(kKRAuthorizationStatusAuthorized);
}

void setAuthorizationStatus(KRAuthorizationStatus status) { AuthorizationStatusSetting::set(status); }

}  // namespace kr_detail
