#include "ContactsDatabase/KRConstants.h"

#include <sqlite3.h>

#include <mutex>

void KRInitialize() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_initialize(); });
}
