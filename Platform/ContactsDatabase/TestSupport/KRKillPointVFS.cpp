/*
 * Wraps SQLite's default VFS so that writes, truncations and syncs are noted before they reach the
 * real file. Opening a file places the default VFS's file object behind a small header and
 * installs a method table whose functions find that object and forward to it. Registration happens
 * once, on the first request for the name, and has to come before a connection is opened with it.
 */
#include "ContactsDatabase/KRKillPointVFS.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRStore.h"

#include <sqlite3.h>

namespace kr_detail {
namespace {

// Our file object: the real file follows it in the same allocation.
struct CountingFile {
    // Must stay the first member: SQLite sees only an sqlite3_file pointer, which the functions
    // below cast back to CountingFile.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
// The step is noted before forwarding, so a kill at this step leaves the write undone and the
// earlier ones handed to the real file.
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    noteStorageStep();
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    noteStorageStep();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    noteStorageStep();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return real(f)->pMethods->xFetch(real(f), o, n, out); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Version 3 tells SQLite that the shared memory and fetch entries are present, so the default
// VFS's own table must fill them as well.
const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

sqlite3_vfs* gDefault = nullptr;
// SQLite keeps a pointer to a registered VFS, so this object needs static storage.
sqlite3_vfs gCounting;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* counting = reinterpret_cast<CountingFile*>(file);
    // The real file object starts right behind our header, in the space szOsFile reserves. The
    // default VFS is then passed itself, not our copy, as the VFS that opens it.
    counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
    int rc = gDefault->xOpen(gDefault, name, counting->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set.
    file->pMethods = counting->real->pMethods ? &kMethods : nullptr;
    return rc;
}

}  // namespace

const char* killPointVFSName() {
    // Registering the same VFS again after a process reset only relinks it.
    static base::Once once;
    once.callOnce([] {
        gDefault = sqlite3_vfs_find(nullptr);
        // The copy brings over the default's other functions, such as deletion and access checks,
        // which therefore run without being noted as steps.
        gCounting = *gDefault;
        gCounting.zName = "kinroll-kill-points";
        // SQLite allocates this many bytes per file. With a 16-byte header and a default size of
        // 120, it would reserve 136.
        gCounting.szOsFile = int(sizeof(CountingFile)) + gDefault->szOsFile;
        gCounting.xOpen = xOpen;
        gCounting.pNext = nullptr;
        // Zero keeps the existing default, so only connections that name this VFS use it.
        sqlite3_vfs_register(&gCounting, 0);
    });
    return gCounting.zName;
}

}  // namespace kr_detail
