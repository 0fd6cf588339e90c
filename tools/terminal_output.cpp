#include "tools/terminal_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
Controls controls_for(int fd) {
    return ::isatty(fd) == 1 ? Controls::Escaped : Controls::Kept;
}

Controls controls_for_stdout() {
    return controls_for(STDOUT_FILENO);
}

Controls controls_for_device(const std::string& path) {
    // Only a character device can be a terminal; a FIFO is never opened to ask, as its reader
    // would take the close for the end of the output.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return Controls::Kept;
    // Opened only to ask: without becoming the tool's controlling terminal, and without waiting
    // for a device that is slow to open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Controls::Kept;
    const Controls c = controls_for(fd);
    ::close(fd);
    return c;
}

}  // namespace tools
