/*
 * Puts a SQLite file system in front of the real one that forwards calls to it, counts writes and
 * syncs, and fails operations to order. The constructor resets the shared state, remembers the
 * default file system and registers the wrapper as the new default, so files opened afterwards
 * come through faultyOpen. That gives a file the method table below, whose entries find the real
 * file behind the wrapper and apply the faults first where there are any. The destructor makes the
 * real file system the default again.
 */
#include "platform/store/faulty_disk.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace platform::test {
namespace {

// One disk per process: SQLite knows its file systems by global registration.
struct DiskState {
    FaultyDisk::Faults faults;
    sqlite3_vfs* real = nullptr;
    std::uint64_t writes = 0;
    std::uint64_t refused = 0;
    // Length of each file by path, taken when it is opened and kept up by writes and truncations.
    // Closing a file leaves its entry, since it still takes up room; deleting it removes the
    // entry.
    std::map<std::string, std::int64_t> sizes;
    std::map<std::thread::id, std::uint64_t> syncs;
    int temporaryFiles = 0;

    // Reads the map without locking, so the caller must already hold stateMutex.
    std::uint64_t held() const {
        std::uint64_t total = 0;
        for (const auto& [path, size] : sizes) {
            total += static_cast<std::uint64_t>(size);
        }
        return total;
    }
};

DiskState state;
// A store may fold its journal on a thread of its own.
std::mutex stateMutex;

// SQLite only knows the sqlite3_file at the front, so base must stay the first member for the cast
// in self() to hold.
struct FaultyFile {
    sqlite3_file base;
    std::string* path;
    sqlite3_file* real;
};

FaultyFile& self(sqlite3_file* file) {
    return *reinterpret_cast<FaultyFile*>(file);
}
sqlite3_file* real(sqlite3_file* file) {
    return self(file).real;
}

int faultyClose(sqlite3_file* file) {
    const int rc = real(file)->pMethods->xClose(real(file));
    delete self(file).path;
    return rc;
}

int faultyRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

// The lock is held across the real write, so the check against the capacity, the new size and the
// count belong together even when two threads write.
int faultyWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    const std::lock_guard lock(stateMutex);
    const FaultyDisk::Faults& faults = state.faults;
    if (faults.readOnly) {
        return SQLITE_READONLY;
    }
    // Only writes that succeeded are counted. With a limit of 3 the fourth write fails, and so do
    // later ones, because a failure doesn't move the count.
    if (faults.failAfterWrites && state.writes >= *faults.failAfterWrites) {
        return SQLITE_IOERR_WRITE;
    }
    std::int64_t& size = state.sizes[*self(file).path];
    // Only bytes past the known end need room. In a file of 4096 bytes, writing 4096 at offset
    // 4096 grows it by 4096, while writing them at offset 0 grows it by nothing and works on a
    // full disk too.
    const std::int64_t growth = std::max<std::int64_t>(0, offset + amount - size);
    if (faults.capacity && state.held() + static_cast<std::uint64_t>(growth) > *faults.capacity) {
        ++state.refused;
        return SQLITE_FULL;
    }
    const int rc = real(file)->pMethods->xWrite(real(file), data, amount, offset);
    if (rc != SQLITE_OK) {
        return rc;
    }
    size += growth;
    ++state.writes;
    // The data has reached the real file by now. _exit runs no destructors, so SQLite gets no
    // chance to close or tidy its files, and the status 0 tells a waiting parent that this exit
    // was the one ordered.
    if (faults.exitAfterWrites && state.writes == *faults.exitAfterWrites) {
        _exit(0);
    }
    return rc;
}

int faultyTruncate(sqlite3_file* file, sqlite3_int64 size) {
    const std::lock_guard lock(stateMutex);
    const int rc = real(file)->pMethods->xTruncate(real(file), size);
    if (rc == SQLITE_OK) {
        std::int64_t& held = state.sizes[*self(file).path];
        held = std::min<std::int64_t>(held, size);
    }
    return rc;
}

int faultySync(sqlite3_file* file, int flags) {
    {
        // Only the count needs the lock; it is released before the real sync so that other threads
        // can go on writing meanwhile.
        const std::lock_guard lock(stateMutex);
        ++state.syncs[std::this_thread::get_id()];
    }
    return real(file)->pMethods->xSync(real(file), flags);
}
int faultyFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int faultyLock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xLock(real(file), level);
}
int faultyUnlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
}
int faultyCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int faultyFileControl(sqlite3_file* file, int op, void* arg) {
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int faultySectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int faultyDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int faultyShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return real(file)->pMethods->xShmMap(real(file), page, size, extend, out);
}
int faultyShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void faultyShmBarrier(sqlite3_file* file) {
    real(file)->pMethods->xShmBarrier(real(file));
}
int faultyShmUnmap(sqlite3_file* file, int deleteFlag) {
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
int faultyFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    // No memory-mapped pages: every write must pass through faultyWrite.
    *out = nullptr;
    (void)file, (void)offset, (void)amount;
    return SQLITE_OK;
}
int faultyUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    (void)file, (void)offset, (void)page;
    return SQLITE_OK;
}

// The entries are positional. Version 3 tells SQLite that the shared memory entries, which a
// write-ahead log shared between connections needs, and the two page fetching entries are there.
const sqlite3_io_methods kMethods = {
    3,
    faultyClose,
    faultyRead,
    faultyWrite,
    faultyTruncate,
    faultySync,
    faultyFileSize,
    faultyLock,
    faultyUnlock,
    faultyCheckReservedLock,
    faultyFileControl,
    faultySectorSize,
    faultyDeviceCharacteristics,
    faultyShmMap,
    faultyShmLock,
    faultyShmBarrier,
    faultyShmUnmap,
    faultyFetch,
    faultyUnfetch,
};

int faultyOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    const std::lock_guard lock(stateMutex);
    FaultyFile& faulty = self(file);
    // SQLite calls xClose even after a failed open if this is set. Leaving it null until the end
    // keeps faultyClose away from a file that has no path or real file yet.
    faulty.base.pMethods = nullptr;
    if (state.faults.readOnly) {
        // Journals, write-ahead logs and temporary files are refused, so only a main database can
        // be opened.
        if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
            return SQLITE_CANTOPEN;
        }
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    // The real file's own structure lies directly behind this one, in the room the constructor
    // added to szOsFile.
    faulty.real = reinterpret_cast<sqlite3_file*>(&faulty + 1);
    const int rc = state.real->xOpen(state.real, name, faulty.real, flags, outFlags);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // A temporary file comes without a name, so it gets a numbered one to keep its size apart from
    // the others.
    faulty.path = new std::string(
        name != nullptr ? name : "temporary " + std::to_string(++state.temporaryFiles));
    // What an existing file already holds counts towards the capacity from the moment it is
    // opened.
    sqlite3_int64 size = 0;
    faulty.real->pMethods->xFileSize(faulty.real, &size);
    state.sizes[*faulty.path] = size;
    faulty.base.pMethods = &kMethods;
    (void)vfs;
    return SQLITE_OK;
}

int faultyDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    const std::lock_guard lock(stateMutex);
    (void)vfs;
    if (state.faults.readOnly) {
        return SQLITE_IOERR_DELETE;
    }
    const int rc = state.real->xDelete(state.real, name, syncDir);
    if (rc == SQLITE_OK) {
        state.sizes.erase(name);
    }
    return rc;
}

int faultyAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    (void)vfs;
    const int rc = state.real->xAccess(state.real, name, flags, out);
    // Only the question whether the file can be written gets a changed answer; whether it exists
    // is still told as it is.
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && state.faults.readOnly) {
        *out = 0;
    }
    return rc;
}

int faultyFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    (void)vfs;
    return state.real->xFullPathname(state.real, name, size, out);
}
void* faultyDlOpen(sqlite3_vfs* vfs, const char* name) {
    (void)vfs;
    return state.real->xDlOpen(state.real, name);
}
void faultyDlError(sqlite3_vfs* vfs, int size, char* out) {
    (void)vfs;
    state.real->xDlError(state.real, size, out);
}
void (*faultyDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    (void)vfs;
    return state.real->xDlSym(state.real, handle, symbol);
}
void faultyDlClose(sqlite3_vfs* vfs, void* handle) {
    (void)vfs;
    state.real->xDlClose(state.real, handle);
}
int faultyRandomness(sqlite3_vfs* vfs, int size, char* out) {
    (void)vfs;
    return state.real->xRandomness(state.real, size, out);
}
int faultySleep(sqlite3_vfs* vfs, int microseconds) {
    (void)vfs;
    return state.real->xSleep(state.real, microseconds);
}
int faultyCurrentTime(sqlite3_vfs* vfs, double* out) {
    (void)vfs;
    return state.real->xCurrentTime(state.real, out);
}
int faultyGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    (void)vfs;
    return state.real->xGetLastError(state.real, size, out);
}

sqlite3_vfs faultyVfs{};

}  // namespace

FaultyDisk::FaultyDisk(Faults faults) {
    sqlite3_initialize();
    state = DiskState{};
    state.faults = faults;
    // Must run before the wrapper is registered: a second disk made while one lives would find the
    // wrapper here and forward to itself.
    state.real = sqlite3_vfs_find(nullptr);
    faultyVfs = sqlite3_vfs{};
    faultyVfs.iVersion = 1;
    faultyVfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + state.real->szOsFile;
    faultyVfs.mxPathname = state.real->mxPathname;
    faultyVfs.zName = "faulty-disk";
    faultyVfs.xOpen = faultyOpen;
    faultyVfs.xDelete = faultyDelete;
    faultyVfs.xAccess = faultyAccess;
    faultyVfs.xFullPathname = faultyFullPathname;
    faultyVfs.xDlOpen = faultyDlOpen;
    faultyVfs.xDlError = faultyDlError;
    faultyVfs.xDlSym = faultyDlSym;
    faultyVfs.xDlClose = faultyDlClose;
    faultyVfs.xRandomness = faultyRandomness;
    faultyVfs.xSleep = faultySleep;
    faultyVfs.xCurrentTime = faultyCurrentTime;
    faultyVfs.xGetLastError = faultyGetLastError;
    // The 1 makes it the default, so stores that name no file system get it without knowing.
    sqlite3_vfs_register(&faultyVfs, 1);
}

FaultyDisk::~FaultyDisk() {
    // Stores opened through the disk must be closed before this, so a test declares the disk ahead
    // of its store.
    sqlite3_vfs_unregister(&faultyVfs);
    sqlite3_vfs_register(state.real, 1);
}

void FaultyDisk::setFaults(Faults faults) {
    // The counters run on, so a limit is measured from the disk's creation; to fail after n more
    // writes, pass writes() + n.
    const std::lock_guard lock(stateMutex);
    state.faults = faults;
}

std::uint64_t FaultyDisk::writes() const {
    const std::lock_guard lock(stateMutex);
    return state.writes;
}

std::uint64_t FaultyDisk::syncs() const {
    const std::lock_guard lock(stateMutex);
    std::uint64_t total = 0;
    for (const auto& [thread, count] : state.syncs) {
        total += count;
    }
    return total;
}

std::uint64_t FaultyDisk::syncsBy(std::thread::id thread) const {
    const std::lock_guard lock(stateMutex);
    const auto found = state.syncs.find(thread);
    return found != state.syncs.end() ? found->second : 0;
}

std::uint64_t FaultyDisk::refusedForSpace() const {
    const std::lock_guard lock(stateMutex);
    return state.refused;
}

std::uint64_t FaultyDisk::bytesHeld() const {
    const std::lock_guard lock(stateMutex);
    return state.held();
}

}  // namespace platform::test
