#include "ContactsDatabase/KRConstants.h"

#include "Base/Once.h"

#include <sqlite3.h>

void KRInitialize() {
    // Run again after a process reset, which SQLite takes as a no-op.
    static base::Once once;
    once.callOnce([] { sqlite3_initialize(); });
}
