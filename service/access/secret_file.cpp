#include "service/access/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace service_access {

namespace {

std::string errno_text(int e) {
    return std::strerror(e);
}

// Syncs the folder, so that a rename in it outlives a power cut.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

SecretFile read_secret_file(const std::filesystem::path& path) {
    SecretFile file;
    // Non-blocking, so that a FIFO by that name is refused rather than waited on; on a regular
    // file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.missing = errno == ENOENT;
        file.error = errno_text(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno_text(errno);
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.error = "not a regular file";
        ::close(fd);
        return file;
    }
    file.mode = st.st_mode & 07777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.error = errno_text(errno);
            break;
        }
        if (n == 0) break;
        file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return file;
}

std::string write_secret_file(const std::filesystem::path& path, std::string_view bytes, Put put,
                              const SecretFile* like) {
    std::string temp = path.string() + ".new-XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) return errno_text(errno);
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(temp.c_str());
        return errno_text(e);
    };
    if (::fchmod(fd, 0600) != 0) return fail(errno);
    // Root rewriting another user's file gives it back to that user; others cannot, and need not.
    if (like && (like->owner != ::geteuid() || like->group != ::getegid())) [[maybe_unused]]
        const int ignored = ::fchown(fd, like->owner, like->group);
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) return fail(errno ? errno : EIO);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return errno_text(e);
    }
    if (put == Put::Replace) {
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            const int e = errno;
            ::unlink(temp.c_str());
            return errno_text(e);
        }
    } else {
        const int linked = ::link(temp.c_str(), path.c_str());
        const int e = errno;
        ::unlink(temp.c_str());
        if (linked != 0) return e == EEXIST ? "exists" : errno_text(e);
    }
    sync_folder(path.parent_path());
    return "";
}

}  // namespace service_access
