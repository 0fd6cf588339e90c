// flock() locks on the folder's lock files, and unique names for temporaries.
#include "runtime/fileset/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace rt {

namespace fs = std::filesystem;

fs::path folder_lock_path(const fs::path& dir, FolderLockKind kind) {
    const char* name = kind == FolderLockKind::InUse ? "GUIARADIO.RUN" : "GUIARADIO.LCK";
    return dir.empty() ? fs::path(name) : dir / name;
}

bool is_folder_lock_file(std::string_view name) {
    return name == "GUIARADIO.RUN" || name == "GUIARADIO.LCK";
}

namespace {

// Why the lock file at `path` cannot be used, after the system's error `e`: which file, what is
// wrong with it, and what mends it.
Status lock_file_problem(const fs::path& path, int e) {
    const std::string remedy = " (it holds no data: remove it, and a plain file is made again)";
    if (e == ELOOP)
        return make_status(err::kNotAFile, path.string() +
                                               ": a symbolic link where the folder's lock file "
                                               "should be" +
                                               remedy);
    if (e == EISDIR)
        return make_status(err::kNotAFile, path.string() +
                                               ": not a plain file, where the folder's lock file "
                                               "should be" +
                                               remedy);
    if (e == EACCES || e == EPERM || e == EROFS)
        return make_status(err::kAccessDenied,
                           path.string() + ": the folder's lock file cannot be read (" +
                               std::strerror(e) +
                               "): give the user the right to read and write it, or remove it "
                               "(it holds no data)");
    return make_status(err::kIoError, path.string() + ": " + std::strerror(e));
}

}  // namespace

FolderLock::FolderLock(FolderLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

void FolderLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the description unlocks it
    fd_ = -1;
}

Status FolderLock::try_lock(const fs::path& dir, FolderLockKind kind, LockMode mode) {
    return take(dir, kind, mode, false, nullptr);
}

Status FolderLock::lock(const fs::path& dir, FolderLockKind kind, LockMode mode,
                        const std::function<void()>& on_wait) {
    return take(dir, kind, mode, true, &on_wait);
}

Status FolderLock::take(const fs::path& dir, FolderLockKind kind, LockMode mode, bool wait,
                        const std::function<void()>* on_wait) {
    release();
    const fs::path path = folder_lock_path(dir, kind);
    // Never waits to open: a FIFO in the lock file's place is refused below, not waited on.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | kFlags);  // flock needs no write
    int e = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        e = EISDIR;
    }
    if (fd < 0) {
        // Nobody who cannot write here can change the files either: such a folder needs no
        // lock, so a lock file missing, unreadable or of the wrong kind stops nobody there.
        const fs::path folder = dir.empty() ? fs::path(".") : dir;
        if ((e == ENOENT || e == EACCES || e == EROFS || e == EPERM || e == ELOOP || e == EISDIR) &&
            ::access(folder.c_str(), W_OK) != 0)
            return {};
        return lock_file_problem(path, e);
    }
    const int op = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
    int rc = ::flock(fd, op | LOCK_NB);
    if (rc != 0 && errno == EWOULDBLOCK && wait) {
        if (on_wait != nullptr && *on_wait) (*on_wait)();
        while ((rc = ::flock(fd, op)) != 0 && errno == EINTR) {
        }
    }
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return make_status(err::kFileLocked, path.string() + ": held by another program");
        return make_status(err::kIoError, path.string() + ": " + std::strerror(e));
    }
    fd_ = fd;
    return {};
}

namespace {

constexpr std::string_view kTempEnd = ".tmp";

bool all_of(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

}  // namespace

fs::path temp_path_for(const fs::path& target) {
    // The process id tells processes apart, the counter calls within one; the random part
    // keeps a name from a process id reused after a crash apart from the leftover.
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const unsigned n = counter.fetch_add(1);
    std::minstd_rand mix(seed ^ (n * 2654435761u));
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%ld-%08x%02x%s", static_cast<long>(::getpid()),
                  static_cast<unsigned>(mix()), n & 0xFFu, kTempEnd.data());
    fs::path p = target;
    p += tail;
    return p;
}

bool is_temp_name(std::string_view name, std::string_view target_name) {
    if (name.size() <= kTempEnd.size() || !name.ends_with(kTempEnd)) return false;
    std::string_view rest = name.substr(0, name.size() - kTempEnd.size());
    const std::size_t dash = rest.rfind('-');
    if (dash == std::string_view::npos || !all_of(rest.substr(dash + 1), is_hex) ||
        rest.size() - dash - 1 != 10)
        return false;
    rest = rest.substr(0, dash);
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !all_of(rest.substr(dot + 1), is_digit))
        return false;
    return target_name.empty() || rest.substr(0, dot) == target_name;
}

}  // namespace rt
