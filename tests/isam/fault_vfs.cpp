// The fault-injecting VFS. Each file wraps a file of the original VFS; in PowerLoss mode writes
// wait in memory until the file is synced, and reads see them, as the page cache would.
#include "tests/isam/fault_vfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/storage/vfs_shim.h"

namespace faultvfs {
namespace {

// One xWrite that PowerLoss mode holds back. A file's list stays in the order the writes were
// made, because flush() replays it and x_read() overlays it front to back, so where two writes
// overlap the later one wins.
struct Pending {
    sqlite3_int64 offset;
    std::string bytes;
};

struct File {  // begins as rt::isam::shim::FileHead
    sqlite3_file base;
    sqlite3_file* real;
    std::vector<Pending>* pending;
};

sqlite3_vfs* g_orig = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_io;
Mode g_mode = Mode::Count;
int g_n = 0;
int g_count = 0;
bool g_armed = false;
bool g_fired = false;
bool g_real_sync = true;
bool g_frozen = false;     // PowerLoss after the fault: the disk takes no more changes
std::set<File*> g_files;   // open files, whose held writes a power loss drops
std::mutex g_files_mutex;  // key rebuilds open files from several threads

// Counts an operation; true when it is the one to fail with an I/O error. Exits for the others.
bool fault_now() {
    // Tested before the armed flag and the count: after a power loss every later change fails
    // without being counted, until disarm() clears the flag.
    if (g_frozen) return true;
    if (!g_armed) return false;
    ++g_count;
    // With n = 3 the first two operations pass and the third gets the fault; in IoError mode the
    // fourth passes again, since the count has moved on.
    if (g_mode == Mode::Count || g_count != g_n) return false;
    if (g_mode == Mode::Exit) ::_exit(kFaultExit);
    if (g_mode == Mode::PowerLoss) {
        // Keeps v_open() and x_close() in other threads from changing the set, or deleting a list,
        // during the walk.
        std::lock_guard<std::mutex> lock(g_files_mutex);
        for (File* f : g_files) f->pending->clear();
        g_frozen = true;
        return true;
    }
    if (g_fired) return false;
    g_fired = true;
    return true;
}

bool holding() {
    return g_armed && g_mode == Mode::PowerLoss;
}

// Replays the held writes into the real file. If one fails, the whole list stays, so the next
// flush starts again from the first.
int flush(File* f) {
    for (const Pending& p : *f->pending) {
        int rc = f->real->pMethods->xWrite(f->real, p.bytes.data(),
                                           static_cast<int>(p.bytes.size()), p.offset);
        if (rc != SQLITE_OK) return rc;
    }
    f->pending->clear();
    return SQLITE_OK;
}

int x_close(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    // An ordinary close writes out what was never synced; after a power loss nothing more may
    // reach the real file.
    if (!g_frozen) flush(f);
    {
        // The file leaves the set before its list is deleted, since fault_now() follows the
        // pending pointer of each file in the set.
        std::lock_guard<std::mutex> lock(g_files_mutex);
        g_files.erase(f);
    }
    int rc = f->real->pMethods->xClose(f->real);
    delete f->pending;
    f->pending = nullptr;
    return rc;
}

int x_read(sqlite3_file* file, void* buf, int amt, sqlite3_int64 off) {
    File* f = reinterpret_cast<File*>(file);
    if (f->pending->empty()) return f->real->pMethods->xRead(f->real, buf, amt, off);
    sqlite3_int64 real_size = 0;
    f->real->pMethods->xFileSize(f->real, &real_size);
    std::memset(buf, 0, amt);
    int rc = f->real->pMethods->xRead(f->real, buf, amt, off);
    // A short read is no failure yet: the missing tail may be in the held writes, and the size
    // worked out below decides.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    sqlite3_int64 size = real_size;
    auto* out = static_cast<char*>(buf);
    for (const Pending& p : *f->pending) {
        sqlite3_int64 end = p.offset + static_cast<sqlite3_int64>(p.bytes.size());
        size = std::max(size, end);
        // The part of this held write that falls inside the read. Reading 50 bytes at 100 with a
        // held write of 100 bytes at 120 gives from = 120 and to = 150, so 30 bytes go to out +
        // 20.
        sqlite3_int64 from = std::max(off, p.offset), to = std::min(off + amt, end);
        if (from < to)
            std::memcpy(out + (from - off), p.bytes.data() + (from - p.offset), to - from);
    }
    // Short only if the read goes past both the real end and the furthest held write; the bytes
    // beyond are zero from the memset.
    return off + amt <= size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

int x_write(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off) {
    if (fault_now()) return SQLITE_IOERR_WRITE;
    File* f = reinterpret_cast<File*>(file);
    if (holding()) {
        f->pending->push_back({off, std::string(static_cast<const char*>(buf), amt)});
        return SQLITE_OK;
    }
    return f->real->pMethods->xWrite(f->real, buf, amt, off);
}

int x_truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (fault_now()) return SQLITE_IOERR_TRUNCATE;
    File* f = reinterpret_cast<File*>(file);
    // Held writes go first to keep the order of operations; one left waiting past the new size
    // would make the file grow again at a later flush.
    int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, size);
}

int x_sync(sqlite3_file* file, int flags) {
    // Checked before the flush, so a power loss at a sync also loses the writes that this sync was
    // to save.
    if (fault_now()) return SQLITE_IOERR_FSYNC;
    File* f = reinterpret_cast<File*>(file);
    int rc = flush(f);
    // With real syncs off the held writes have still gone to the real file; only the costly xSync
    // is left out.
    if (rc != SQLITE_OK || !g_real_sync) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int x_file_size(sqlite3_file* file, sqlite3_int64* size) {
    File* f = reinterpret_cast<File*>(file);
    int rc = f->real->pMethods->xFileSize(f->real, size);
    // A held write may reach past the real end: a real size of 4096 and 4096 held bytes at offset
    // 4096 give 8192.
    for (const Pending& p : *f->pending)
        *size = std::max(*size, p.offset + static_cast<sqlite3_int64>(p.bytes.size()));
    return rc;
}

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    File* f = reinterpret_cast<File*>(file);
    // The original VFS's own file object lies right behind this struct, in the extra room that
    // install() asks for through szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // SQLite calls xClose even after a failed open if pMethods is set, so it stays null until the
    // list exists and the file is in the set.
    f->base.pMethods = nullptr;
    int rc = g_orig->xOpen(g_orig, name, f->real, flags, out_flags);
    if (rc != SQLITE_OK) return rc;
    f->pending = new std::vector<Pending>();
    {
        std::lock_guard<std::mutex> lock(g_files_mutex);
        g_files.insert(f);
    }
    f->base.pMethods = &g_io;
    return SQLITE_OK;
}

int v_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    // A delete is not held back like a write: unless it is the failing operation, it takes effect
    // at once, in PowerLoss mode too.
    if (fault_now()) return SQLITE_IOERR_DELETE;
    return g_orig->xDelete(g_orig, name, g_real_sync ? sync_dir : 0);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_orig->xAccess(g_orig, name, flags, out);
}
int v_full(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_orig->xFullPathname(g_orig, name, n, out);
}
int v_random(sqlite3_vfs*, int n, char* out) {
    return g_orig->xRandomness(g_orig, n, out);
}
int v_sleep(sqlite3_vfs*, int us) {
    return g_orig->xSleep(g_orig, us);
}
int v_time(sqlite3_vfs*, double* t) {
    return g_orig->xCurrentTime(g_orig, t);
}
int v_error(sqlite3_vfs*, int n, char* out) {
    return g_orig->xGetLastError(g_orig, n, out);
}
int v_time64(sqlite3_vfs*, sqlite3_int64* t) {
    return g_orig->xCurrentTimeInt64(g_orig, t);
}

}  // namespace

void install() {
    if (g_orig == nullptr) {
        g_orig = sqlite3_vfs_find(nullptr);
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_orig->szOsFile;
        g_vfs.mxPathname = g_orig->mxPathname;
        g_vfs.zName = "fault";
        g_vfs.xOpen = v_open;
        g_vfs.xDelete = v_delete;
        g_vfs.xAccess = v_access;
        g_vfs.xFullPathname = v_full;
        g_vfs.xRandomness = v_random;
        g_vfs.xSleep = v_sleep;
        g_vfs.xCurrentTime = v_time;
        g_vfs.xGetLastError = v_error;
        g_vfs.xCurrentTimeInt64 = v_time64;
        g_io = sqlite3_io_methods{};
        g_io.iVersion = 1;  // no shared memory, no memory mapping: every write goes through here
        rt::isam::shim::pass_on(g_io);  // locks, controls, sector size, device as below
        g_io.xClose = x_close;
        g_io.xRead = x_read;
        g_io.xWrite = x_write;
        g_io.xTruncate = x_truncate;
        g_io.xSync = x_sync;
        g_io.xFileSize = x_file_size;
    }
    sqlite3_vfs_register(&g_vfs, 1);
}

void uninstall() {
    if (g_orig == nullptr) return;
    sqlite3_vfs_register(g_orig, 1);
    sqlite3_vfs_unregister(&g_vfs);
}

// Starts a fresh count but leaves g_frozen alone, so after a power loss disarm() has to come
// first.
void arm(Mode mode, int n) {
    g_mode = mode;
    g_n = n;
    g_count = 0;
    g_fired = false;
    g_armed = true;
}

// Leaves the count and the fired flag as they are, so a test can read both after disarming.
void disarm() {
    g_armed = false;
    g_frozen = false;
}
int count() {
    return g_count;
}
bool fired() {
    return g_fired;
}
void set_real_sync(bool on) {
    g_real_sync = on;
}

}  // namespace faultvfs
