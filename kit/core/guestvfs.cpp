#include "guestvfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace kit::sql {

namespace {

// A file of the guest VFS: the system VFS's own file follows it in the same block.
struct GuestFile {
    sqlite3_file base;
    sqlite3_file *real;
    sqlite3_int64 size;
    unsigned char *window;
    sqlite3_int64 windowAt;
    int windowLength;
    sqlite3_int64 last; // where the last read began
    int reach;          // how much the next window reads
};

// Large enough that the pages of a run of rows come in a few reads, small enough to stay in cache
// and in the heap's reach.
constexpr int kGuestWindow = 128 * 1024;

GuestFile *guest(sqlite3_file *f) {
    return reinterpret_cast<GuestFile *>(f);
}
sqlite3_file *real(sqlite3_file *f) {
    return guest(f)->real;
}

int guestClose(sqlite3_file *f) {
    std::free(guest(f)->window);
    guest(f)->window = nullptr;
    return real(f)->pMethods->xClose(real(f));
}

int guestRead(sqlite3_file *f, void *out, int amount, sqlite3_int64 offset) {
    GuestFile &g = *guest(f);
    if (amount <= kGuestWindow) {
        const sqlite3_int64 last = std::exchange(g.last, offset);
        if (offset >= g.windowAt && offset + amount <= g.windowAt + g.windowLength) {
            std::memcpy(out, g.window + (offset - g.windowAt), size_t(amount));
            return SQLITE_OK;
        }
        // The window grows while the pages come one after another (a table written in one go, with
        // a page of another here and there) and is one page when they do not (a table whose pages
        // lie far apart among another's).
        const bool onward = offset > last && offset - last <= 2 * sqlite3_int64(amount);
        g.reach = onward ? std::min(g.reach * 2, kGuestWindow) : amount;
        if (g.size < 0 && g.real->pMethods->xFileSize(g.real, &g.size) != SQLITE_OK)
            g.size = -1;
        if (!g.window)
            g.window = static_cast<unsigned char *>(std::malloc(kGuestWindow));
        // Only what lies wholly within the file goes through the window: a read past its end is
        // the system VFS's to answer (a short read, filled with zeros).
        if (g.window && offset >= 0 && offset + amount <= g.size) {
            const int length = int(std::min<sqlite3_int64>(std::max(g.reach, amount), g.size - offset));
            g.windowLength = 0;
            if (g.real->pMethods->xRead(g.real, g.window, length, offset) == SQLITE_OK) {
                g.windowAt = offset;
                g.windowLength = length;
                std::memcpy(out, g.window, size_t(amount));
                return SQLITE_OK;
            }
        }
    }
    return g.real->pMethods->xRead(g.real, out, amount, offset); // and what it says of the read
}

int guestWrite(sqlite3_file *, const void *, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int guestTruncate(sqlite3_file *, sqlite3_int64) {
    return SQLITE_READONLY;
}
int guestSync(sqlite3_file *f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int guestFileSize(sqlite3_file *f, sqlite3_int64 *size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
// The host connection's transaction holds the file.
int guestLock(sqlite3_file *, int) {
    return SQLITE_OK;
}
int guestUnlock(sqlite3_file *, int) {
    return SQLITE_OK;
}
// A journal beside the file belongs to a writer the transaction keeps out: never one to roll back.
int guestCheckReservedLock(sqlite3_file *, int *reserved) {
    *reserved = 1;
    return SQLITE_OK;
}
int guestFileControl(sqlite3_file *f, int op, void *arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int guestSectorSize(sqlite3_file *f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int guestDeviceCharacteristics(sqlite3_file *f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1: without shared memory (no write-ahead log) and without mapping the file.
const sqlite3_io_methods kGuestMethods = {.iVersion = 1,
                                          .xClose = guestClose,
                                          .xRead = guestRead,
                                          .xWrite = guestWrite,
                                          .xTruncate = guestTruncate,
                                          .xSync = guestSync,
                                          .xFileSize = guestFileSize,
                                          .xLock = guestLock,
                                          .xUnlock = guestUnlock,
                                          .xCheckReservedLock = guestCheckReservedLock,
                                          .xFileControl = guestFileControl,
                                          .xSectorSize = guestSectorSize,
                                          .xDeviceCharacteristics = guestDeviceCharacteristics,
                                          .xShmMap = nullptr,
                                          .xShmLock = nullptr,
                                          .xShmBarrier = nullptr,
                                          .xShmUnmap = nullptr,
                                          .xFetch = nullptr,
                                          .xUnfetch = nullptr};

sqlite3_vfs *systemVfs(sqlite3_vfs *vfs) {
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

int guestOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    GuestFile &g = *guest(file);
    g.real = reinterpret_cast<sqlite3_file *>(&g + 1);
    g.size = -1;
    g.window = nullptr;
    g.windowAt = 0;
    g.windowLength = 0;
    g.last = -1;
    g.reach = 0;
    g.base.pMethods = nullptr;
    g.real->pMethods = nullptr;
    // A guest reads its database and opens no other file: no journal (it writes nothing and rolls
    // nothing back) and no temporary file (its connection keeps those in memory).
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || (flags & SQLITE_OPEN_READONLY) == 0)
        return SQLITE_CANTOPEN;
    const int rc = systemVfs(vfs)->xOpen(systemVfs(vfs), name, g.real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (g.real->pMethods)
            g.real->pMethods->xClose(g.real);
        return rc;
    }
    g.base.pMethods = &kGuestMethods;
    return SQLITE_OK;
}

// A guest never deletes: not the database, not a journal it might take for a stale one.
int guestDelete(sqlite3_vfs *, const char *, int) {
    return SQLITE_IOERR_DELETE;
}
int guestAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out) {
    return systemVfs(vfs)->xAccess(systemVfs(vfs), name, flags, out);
}
int guestFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    return systemVfs(vfs)->xFullPathname(systemVfs(vfs), name, size, out);
}
void *guestDlOpen(sqlite3_vfs *vfs, const char *name) {
    return systemVfs(vfs)->xDlOpen(systemVfs(vfs), name);
}
void guestDlError(sqlite3_vfs *vfs, int size, char *out) {
    systemVfs(vfs)->xDlError(systemVfs(vfs), size, out);
}
void (*guestDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void) {
    return systemVfs(vfs)->xDlSym(systemVfs(vfs), handle, symbol);
}
void guestDlClose(sqlite3_vfs *vfs, void *handle) {
    systemVfs(vfs)->xDlClose(systemVfs(vfs), handle);
}
int guestRandomness(sqlite3_vfs *vfs, int size, char *out) {
    return systemVfs(vfs)->xRandomness(systemVfs(vfs), size, out);
}
int guestSleep(sqlite3_vfs *vfs, int microseconds) {
    return systemVfs(vfs)->xSleep(systemVfs(vfs), microseconds);
}
int guestCurrentTime(sqlite3_vfs *vfs, double *out) {
    return systemVfs(vfs)->xCurrentTime(systemVfs(vfs), out);
}
int guestGetLastError(sqlite3_vfs *vfs, int size, char *out) {
    return systemVfs(vfs)->xGetLastError ? systemVfs(vfs)->xGetLastError(systemVfs(vfs), size, out) : 0;
}

} // namespace

const char *guestVfs() {
    static sqlite3_vfs vfs;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
        vfs.iVersion = 1;
        vfs.szOsFile = int(sizeof(GuestFile)) + base->szOsFile;
        vfs.mxPathname = base->mxPathname;
        vfs.zName = "kit-guest";
        vfs.pAppData = base;
        vfs.xOpen = guestOpen;
        vfs.xDelete = guestDelete;
        vfs.xAccess = guestAccess;
        vfs.xFullPathname = guestFullPathname;
        vfs.xDlOpen = guestDlOpen;
        vfs.xDlError = guestDlError;
        vfs.xDlSym = guestDlSym;
        vfs.xDlClose = guestDlClose;
        vfs.xRandomness = guestRandomness;
        vfs.xSleep = guestSleep;
        vfs.xCurrentTime = guestCurrentTime;
        vfs.xGetLastError = guestGetLastError;
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

} // namespace kit::sql
