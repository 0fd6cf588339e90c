// flock() locks on the folder's lock files, and unique names for temporaries.
#include "runtime/fileset/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // flock needs no write
    if (fd < 0) {
        const int e = errno;
        const fs::path folder = dir.empty() ? fs::path(".") : dir;
        if ((e == ENOENT || e == EACCES || e == EROFS) && ::access(folder.c_str(), W_OK) != 0)
            return {};  // nobody who cannot write here can change the files either
        return make_status(
            e == EACCES || e == EPERM || e == EROFS ? err::kAccessDenied : err::kIoError,
            path.string() + ": " + std::strerror(e));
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
