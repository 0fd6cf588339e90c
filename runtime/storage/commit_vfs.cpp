// The commit VFS: the default VFS's files, with the folder syncs of journals a super-journal's
// sync covered left out, and safe appends said where the file system makes them.
#include "runtime/storage/commit_vfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "runtime/storage/vfs_shim.h"

namespace rt::isam {

namespace {

struct Vfs {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    std::string name;
};

struct alignas(8) File {
    sqlite3_file head;      // pMethods: this VFS's methods, or null when the open failed
    sqlite3_file* real;     // the default VFS's file, in the same allocation after this one
    int type;               // SQLITE_OPEN_MAIN_DB, SQLITE_OPEN_MAIN_JOURNAL, ...
    bool safe_append;       // the file system extends a file only after the data is written
    bool folder_sync_owed;  // a journal this VFS made: its folder still to be synced
    std::uint64_t made;     // when it was made (see g_clock)
    std::string* folder;    // its folder
};

// Orders the making of journals and the syncs of super-journals within this process.
std::mutex g_mutex;
std::uint64_t g_clock = 0;
std::map<std::string, std::uint64_t>* g_folder_synced = nullptr;  // folder -> clock at its sync
std::map<sqlite3_vfs*, std::unique_ptr<Vfs>>* g_vfses = nullptr;
std::map<std::string, bool>* g_in_order = nullptr;  // folder -> appends_in_order()

constexpr int kTypeMask = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB |
                          SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL |
                          SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;

using shim::real;

std::string folder_of(const char* path) {
    const std::string p(path);
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash == 0 ? 1 : slash);
}

// Whether the file system holding `folder` writes appended data before it extends the file.
bool appends_in_order(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    constexpr long kXfs = 0x58465342, kBtrfs = 0x9123683E, kTmpfs = 0x01021994, kExt = 0xEF53;
    if (fs.f_type == kXfs || fs.f_type == kBtrfs || fs.f_type == kTmpfs) return true;
    if (fs.f_type != kExt) return false;
    // ext2, ext3 and ext4 share the magic: only ext3 and ext4, and not in data=writeback mode.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    const std::string dev =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream in(line);
        std::string id, parent, numbers;
        in >> id >> parent >> numbers;
        if (numbers != dev) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) return false;
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source, options;
        rest >> type >> source >> options;
        return (type == "ext4" || type == "ext3") &&
               options.find("data=writeback") == std::string::npos;
    }
    return false;
}

// Makes the journal `path` beside its database file, as the default VFS would (the database's
// permissions and, for root, its owner), so that the default VFS opens it without syncing the
// folder on its own.
bool make_journal(const char* path) {
    std::string db(path);
    constexpr std::string_view kSuffix = "-journal";
    if (db.size() <= kSuffix.size() || !db.ends_with(kSuffix)) return false;
    db.resize(db.size() - kSuffix.size());
    struct stat st {};
    if (::stat(db.c_str(), &st) != 0) return false;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777);
    if (fd < 0) return false;
    bool ok = true;
    if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
    ::close(fd);
    return ok;
}

int x_close(sqlite3_file* f) {
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods->xClose(file->real);
    delete file->folder;
    file->folder = nullptr;
    return rc;
}
int x_sync(sqlite3_file* f, int flags) {
    File* file = reinterpret_cast<File*>(f);
    std::uint64_t started = 0;
    if (file->type == SQLITE_OPEN_SUPER_JOURNAL) {
        std::lock_guard<std::mutex> lock(g_mutex);
        started = g_clock;
    }
    const int rc = file->real->pMethods->xSync(file->real, flags);
    if (rc != SQLITE_OK || file->folder == nullptr) return rc;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (file->type == SQLITE_OPEN_SUPER_JOURNAL) {
        // The default VFS made the super-journal and syncs its folder with its first sync: every
        // journal made in that folder before is durable by name from now on.
        std::uint64_t& synced = (*g_folder_synced)[*file->folder];
        if (synced < started) synced = started;
        return SQLITE_OK;
    }
    if (!file->folder_sync_owed) return SQLITE_OK;
    const auto it = g_folder_synced->find(*file->folder);
    if (it == g_folder_synced->end() || it->second < file->made) {
        const int fd = ::open(file->folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return SQLITE_IOERR_DIR_FSYNC;
        const int synced = ::fsync(fd);
        const int e = errno;
        ::close(fd);
        if (synced != 0 && e != EINVAL) return SQLITE_IOERR_DIR_FSYNC;
    }
    file->folder_sync_owed = false;
    return SQLITE_OK;
}
int x_device(sqlite3_file* f) {
    File* file = reinterpret_cast<File*>(f);
    const int caps = file->real->pMethods->xDeviceCharacteristics(file->real);
    return file->safe_append ? caps | SQLITE_IOCAP_SAFE_APPEND : caps;
}
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int x_shm_unmap(sqlite3_file* f, int remove) {
    return real(f)->pMethods->xShmUnmap(real(f), remove);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

// The methods by the version of the default VFS's file (1 to 3).
const sqlite3_io_methods* methods(int version) {
    static sqlite3_io_methods table[3];
    static std::once_flag made;
    std::call_once(made, [] {
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods& m = table[v - 1];
            m.iVersion = v;
            shim::pass_on(m);
            m.xClose = x_close;
            m.xSync = x_sync;
            m.xDeviceCharacteristics = x_device;
            if (v >= 2) {
                m.xShmMap = x_shm_map;
                m.xShmLock = x_shm_lock;
                m.xShmBarrier = x_shm_barrier;
                m.xShmUnmap = x_shm_unmap;
            }
            if (v >= 3) {
                m.xFetch = x_fetch;
                m.xUnfetch = x_unfetch;
            }
        }
    });
    return &table[std::clamp(version, 1, 3) - 1];
}

sqlite3_vfs* base_of(sqlite3_vfs* vfs) {
    return static_cast<Vfs*>(vfs->pAppData)->base;
}

int v_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    sqlite3_vfs* base = base_of(vfs);
    File* file = reinterpret_cast<File*>(f);
    file->head.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->type = flags & kTypeMask;
    file->safe_append = false;
    file->folder_sync_owed = false;
    file->made = 0;
    file->folder = nullptr;
    int open_flags = flags;
    if (name != nullptr && file->type == SQLITE_OPEN_MAIN_JOURNAL &&
        (flags & SQLITE_OPEN_CREATE) != 0 && make_journal(name)) {
        open_flags &= ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
        file->folder_sync_owed = true;
        std::lock_guard<std::mutex> lock(g_mutex);
        file->made = ++g_clock;
    }
    const int rc = base->xOpen(base, name, file->real, open_flags, out_flags);
    if (rc != SQLITE_OK) return rc;
    if (name != nullptr) {
        file->folder = new std::string(folder_of(name));
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto known = g_in_order->find(*file->folder);
        file->safe_append =
            known != g_in_order->end()
                ? known->second
                : g_in_order->emplace(*file->folder, appends_in_order(*file->folder)).first->second;
    }
    if (file->folder == nullptr) file->folder_sync_owed = false;
    file->head.pMethods = methods(file->real->pMethods->iVersion);
    return SQLITE_OK;
}

int v_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
    return base_of(vfs)->xDelete(base_of(vfs), name, sync_dir);
}
int v_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return base_of(vfs)->xAccess(base_of(vfs), name, flags, out);
}
int v_full(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return base_of(vfs)->xFullPathname(base_of(vfs), name, n, out);
}
void* v_dl_open(sqlite3_vfs* vfs, const char* name) {
    return base_of(vfs)->xDlOpen(base_of(vfs), name);
}
void v_dl_error(sqlite3_vfs* vfs, int n, char* out) {
    base_of(vfs)->xDlError(base_of(vfs), n, out);
}
void (*v_dl_sym(sqlite3_vfs* vfs, void* lib, const char* name))() {
    return base_of(vfs)->xDlSym(base_of(vfs), lib, name);
}
void v_dl_close(sqlite3_vfs* vfs, void* lib) {
    base_of(vfs)->xDlClose(base_of(vfs), lib);
}
int v_random(sqlite3_vfs* vfs, int n, char* out) {
    return base_of(vfs)->xRandomness(base_of(vfs), n, out);
}
int v_sleep(sqlite3_vfs* vfs, int us) {
    return base_of(vfs)->xSleep(base_of(vfs), us);
}
int v_time(sqlite3_vfs* vfs, double* t) {
    return base_of(vfs)->xCurrentTime(base_of(vfs), t);
}
int v_error(sqlite3_vfs* vfs, int n, char* out) {
    return base_of(vfs)->xGetLastError(base_of(vfs), n, out);
}
int v_time64(sqlite3_vfs* vfs, sqlite3_int64* t) {
    return base_of(vfs)->xCurrentTimeInt64(base_of(vfs), t);
}

}  // namespace

const char* commit_vfs() {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_vfses == nullptr) {
        // Kept to the end of the process: connections may close in static destructors.
        g_vfses = new std::map<sqlite3_vfs*, std::unique_ptr<Vfs>>();
        g_folder_synced = new std::map<std::string, std::uint64_t>();
        g_in_order = new std::map<std::string, bool>();
    }
    for (const auto& [b, v] : *g_vfses)
        if (&v->vfs == base) return v->name.c_str();  // made the default by someone: itself
    std::unique_ptr<Vfs>& v = (*g_vfses)[base];
    if (v) return v->name.c_str();
    v = std::make_unique<Vfs>();
    v->base = base;
    v->name = "guiaradio-commit-" + std::to_string(g_vfses->size());
    sqlite3_vfs& s = v->vfs;
    s.iVersion = 2;
    s.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    s.mxPathname = base->mxPathname;
    s.zName = v->name.c_str();
    s.pAppData = v.get();
    s.xOpen = v_open;
    s.xDelete = v_delete;
    s.xAccess = v_access;
    s.xFullPathname = v_full;
    if (base->xDlOpen != nullptr) {
        s.xDlOpen = v_dl_open;
        s.xDlError = v_dl_error;
        s.xDlSym = v_dl_sym;
        s.xDlClose = v_dl_close;
    }
    s.xRandomness = v_random;
    s.xSleep = v_sleep;
    s.xCurrentTime = v_time;
    s.xGetLastError = v_error;
    s.xCurrentTimeInt64 = v_time64;
    if (sqlite3_vfs_register(&s, 0) != SQLITE_OK) {
        g_vfses->erase(base);
        return nullptr;
    }
    return s.zName;
}

}  // namespace rt::isam
