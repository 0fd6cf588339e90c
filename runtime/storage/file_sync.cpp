// fsync of a path.
#include "runtime/storage/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rt::isam {

Status sync_path(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_status(err::kIoError, path.string() + ": " + std::strerror(errno));
    int rc = ::fsync(fd);
    int e = errno;
    ::close(fd);
    if (rc != 0) return make_status(err::kIoError, path.string() + ": " + std::strerror(e));
    return {};
}

}  // namespace rt::isam
