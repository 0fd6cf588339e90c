// A FIFO whose reader the test controls: it takes nothing until told, and can leave and come
// back, so that printers that stall or lose their reader can be made to happen.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/report/temp_folder.h"

namespace report_test {

class PausedFifo {
  public:
    PausedFifo() : path_(tmp_.file("fifo")) {
        if (mkfifo(path_.c_str(), 0600) != 0) std::abort();
        open_reader();
    }
    ~PausedFifo() { close_reader(); }
    const std::string& path() const { return path_; }
    void open_reader() { reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
    void close_reader() {
        // Forgotten before it is closed: a writer that sees the reader gone may already act on it.
        if (const int fd = std::exchange(reader_, -1); fd >= 0) ::close(fd);
    }
    // Everything the writer has put in so far; with `to_end`, up to its end: until a writer
    // that has come and written closes (a writer that has not come yet is waited for).
    std::string drain(bool to_end) { return read_on(to_end, 65536, 0); }
    // Everything up to the writer's close, taken as a slow printer takes it: at most `step`
    // bytes at a time, with a pause of `pause_ms` after each.
    std::string trickle(std::size_t step, int pause_ms) { return read_on(true, step, pause_ms); }

    // At least `n` bytes (fewer only when the writer closed after writing), waiting for the
    // writer to come and for the bytes.
    std::string take(std::size_t n) {
        std::string got;
        char buf[4096];
        while (got.size() < n) {
            const ssize_t r = ::read(reader_, buf, std::min(sizeof buf, n - got.size()));
            if (r > 0) {
                got.append(buf, static_cast<std::size_t>(r));
            } else if (r == 0 && !got.empty()) {
                break;
            } else if (r == 0) {
                ::usleep(5000);  // no writer yet
            } else {
                pollfd p{reader_, POLLIN, 0};
                ::poll(&p, 1, 1000);
            }
        }
        return got;
    }

  private:
    std::string read_on(bool to_end, std::size_t step, int pause_ms) {
        std::string got;
        std::string buf(step, '\0');
        for (int idle = 0; idle < 30000;) {
            const ssize_t n = ::read(reader_, buf.data(), buf.size());
            if (n > 0) {
                got.append(buf.data(), static_cast<std::size_t>(n));
                if (pause_ms > 0) ::usleep(static_cast<useconds_t>(pause_ms) * 1000);
            } else if (!to_end || (n == 0 && !got.empty())) {
                return got;
            } else if (n == 0) {
                ::usleep(5000);  // no writer yet
                idle += 5;
            } else {
                pollfd p{reader_, POLLIN, 0};
                ::poll(&p, 1, 1000);
            }
        }
        return got;
    }

    TempFolder tmp_;
    std::string path_;
    int reader_ = -1;
};

}  // namespace report_test
