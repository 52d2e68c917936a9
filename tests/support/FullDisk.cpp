/*
 * Lays an SQLite VFS over the default one, so that a test can make writes fail as on a full disk
 * or hold syncs back. install() must run before the databases under test are opened, since a
 * connection keeps the VFS it was opened with. From then on each file call goes through a File to
 * the lower layer's file, with xWrite checking one switch and xSync waiting on the other. Both
 * switches are process-wide and also act on files already open through the layer.
 */
#include "tests/support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace cadrel::test::FullDisk {

namespace {

// Atomic, so a test thread can flip it while another thread is writing.
std::atomic<bool> full{false};
std::mutex stallLock;
std::condition_variable stallEnded;
bool stalledNow = false;
int waiting = 0;
// Null until install() has run, which is how a second call is recognised.
sqlite3_vfs* lower = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods methods;

// A file of the layer: the lower layer's file follows it in the same allocation.
struct File {
    // Must stay the first member: SQLite only knows the sqlite3_file pointer, and the casts to
    // File need both at the same address.
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* in(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->inner;
}

int close(sqlite3_file* f) {
    return in(f)->pMethods->xClose(in(f));
}
int read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return in(f)->pMethods->xRead(in(f), data, amount, offset);
}
int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    // Refused before the lower call, so no part of the block reaches the file. Reads, truncation
    // and syncs still pass.
    if (full.load())
        return SQLITE_FULL;
    return in(f)->pMethods->xWrite(in(f), data, amount, offset);
}
int truncate(sqlite3_file* f, sqlite3_int64 size) {
    return in(f)->pMethods->xTruncate(in(f), size);
}
int sync(sqlite3_file* f, int flags) {
    {
        std::unique_lock lock(stallLock);
        ++waiting;
        // With no stall this returns without giving up the lock, so syncsHeld() never sees a sync
        // that passes straight through.
        stallEnded.wait(lock, [] { return !stalledNow; });
        --waiting;
    }
    // Runs after the lock is released, so a slow sync does not block setStalled() or the queries.
    return in(f)->pMethods->xSync(in(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return in(f)->pMethods->xFileSize(in(f), size);
}
int lock(sqlite3_file* f, int level) {
    return in(f)->pMethods->xLock(in(f), level);
}
int unlock(sqlite3_file* f, int level) {
    return in(f)->pMethods->xUnlock(in(f), level);
}
int checkReservedLock(sqlite3_file* f, int* out) {
    return in(f)->pMethods->xCheckReservedLock(in(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return in(f)->pMethods->xFileControl(in(f), op, arg);
}
int sectorSize(sqlite3_file* f) {
    return in(f)->pMethods->xSectorSize(in(f));
}
int deviceCharacteristics(sqlite3_file* f) {
    return in(f)->pMethods->xDeviceCharacteristics(in(f));
}
int shmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
    return in(f)->pMethods->xShmMap(in(f), page, pageSize, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return in(f)->pMethods->xShmLock(in(f), offset, n, flags);
}
void shmBarrier(sqlite3_file* f) {
    in(f)->pMethods->xShmBarrier(in(f));
}
int shmUnmap(sqlite3_file* f, int deleteFlag) {
    return in(f)->pMethods->xShmUnmap(in(f), deleteFlag);
}
int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return in(f)->pMethods->xFetch(in(f), offset, amount, out);
}
int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return in(f)->pMethods->xUnfetch(in(f), offset, page);
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* mine = reinterpret_cast<File*>(file);
    // Points just past this File, into the room that szOsFile reserved for the lower layer.
    mine->inner = reinterpret_cast<sqlite3_file*>(mine + 1);
    const int result = lower->xOpen(lower, name, mine->inner, flags, outFlags);
    // SQLite calls xClose even after a failed open if pMethods is set. Following the lower file's
    // own pointer closes that file when it needs closing, and never calls through a null table.
    mine->base.pMethods = mine->inner->pMethods ? &methods : nullptr;
    return result;
}
// This and the calls below pass `lower` on in place of the VFS they were given, because the lower
// functions expect their own object.
int remove(sqlite3_vfs*, const char* name, int syncDir) {
    return lower->xDelete(lower, name, syncDir);
}
int access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return lower->xAccess(lower, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return lower->xFullPathname(lower, name, size, out);
}
void* dlOpen(sqlite3_vfs*, const char* name) {
    return lower->xDlOpen(lower, name);
}
void dlError(sqlite3_vfs*, int size, char* out) {
    lower->xDlError(lower, size, out);
}
void (*dlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return lower->xDlSym(lower, library, symbol);
}
void dlClose(sqlite3_vfs*, void* library) {
    lower->xDlClose(lower, library);
}
int randomness(sqlite3_vfs*, int size, char* out) {
    return lower->xRandomness(lower, size, out);
}
int sleep(sqlite3_vfs*, int microseconds) {
    return lower->xSleep(lower, microseconds);
}
int currentTime(sqlite3_vfs*, double* out) {
    return lower->xCurrentTime(lower, out);
}
int lastError(sqlite3_vfs*, int size, char* out) {
    return lower->xGetLastError(lower, size, out);
}
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return lower->xCurrentTimeInt64(lower, out);
}

} // namespace

void install() {
    if (lower)
        return;
    // Looked up before the layer is registered; afterwards the default would be the layer itself
    // and open() would call itself endlessly.
    lower = sqlite3_vfs_find(nullptr);
    methods = sqlite3_io_methods{};
    // Version 3 tells SQLite that the shared-memory and fetch calls exist, so the lower files must
    // provide them too.
    methods.iVersion = 3;
    methods.xClose = close;
    methods.xRead = read;
    methods.xWrite = write;
    methods.xTruncate = truncate;
    methods.xSync = sync;
    methods.xFileSize = fileSize;
    methods.xLock = lock;
    methods.xUnlock = unlock;
    methods.xCheckReservedLock = checkReservedLock;
    methods.xFileControl = fileControl;
    methods.xSectorSize = sectorSize;
    methods.xDeviceCharacteristics = deviceCharacteristics;
    methods.xShmMap = shmMap;
    methods.xShmLock = shmLock;
    methods.xShmBarrier = shmBarrier;
    methods.xShmUnmap = shmUnmap;
    methods.xFetch = fetch;
    methods.xUnfetch = unfetch;
    layer = sqlite3_vfs{};
    layer.iVersion = 2;
    // SQLite allocates this many bytes per file. With a 16-byte File and a lower size of 120, that
    // is 136, and the inner file starts at byte 16.
    layer.szOsFile = int(sizeof(File)) + lower->szOsFile;
    layer.mxPathname = lower->mxPathname;
    layer.zName = "cadrel-test-full-disk";
    layer.xOpen = open;
    layer.xDelete = remove;
    layer.xAccess = access;
    layer.xFullPathname = fullPathname;
    layer.xDlOpen = dlOpen;
    layer.xDlError = dlError;
    layer.xDlSym = dlSym;
    layer.xDlClose = dlClose;
    layer.xRandomness = randomness;
    layer.xSleep = sleep;
    layer.xCurrentTime = currentTime;
    layer.xGetLastError = lastError;
    layer.xCurrentTimeInt64 = currentTimeInt64;
    // The 1 makes the layer the default, so databases opened without naming a VFS use it. SQLite
    // keeps the pointer, hence the static storage.
    sqlite3_vfs_register(&layer, 1);
}

void setFull(bool on) {
    full.store(on);
}

void setStalled(bool on) {
    {
        const std::lock_guard lock(stallLock);
        stalledNow = on;
    }
    // Sent for both values; waiters check stalledNow again, so only switching it off lets them go.
    stallEnded.notify_all();
}

bool stalled() {
    const std::lock_guard lock(stallLock);
    return stalledNow;
}

int syncsHeld() {
    const std::lock_guard lock(stallLock);
    return waiting;
}

} // namespace cadrel::test::FullDisk
