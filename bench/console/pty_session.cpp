// PtySession: a fork onto the slave side of a new pseudo terminal; the master side is ours.
#include "bench/console/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bench_console {

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<std::pair<std::string, std::string>>& env) {
    // O_NOCTTY keeps the new terminal from becoming the benchmark's own controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo terminal");
    // Copied into a string at once, because ptsname returns a buffer that a later call may
    // overwrite.
    const std::string slave = ::ptsname(master_);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    // In the child, setsid comes first because only a session leader without a controlling
    // terminal can take one with TIOCSCTTY. Failures leave through _exit, so the parent's copied
    // stdio buffers and exit handlers do not run a second time.
    if (pid_ == 0) {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        if (fd < 0) ::_exit(126);
        // Set before the exec, so the program finds 25x80 the first time it asks for the size.
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ::ioctl(fd, TIOCSCTTY, 0);
        ::ioctl(fd, TIOCSWINSZ, &ws);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("TMUX");
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

PtySession::~PtySession() {
    // SIGKILL cannot be caught, so the waitpid after it ends, and it reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void PtySession::send(std::string_view bytes) {
    // One write may take only part of the bytes; the loop sends the remainder.
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtySession::read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    // Stored before the append, while the size is still the offset of this chunk's first byte;
    // arrival() relies on these offsets rising.
    chunks_.emplace_back(out_.size(), Clock::now());
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool PtySession::read_until(std::string_view text, std::size_t from, int timeout_ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The search covers all output from `from`, not just the newest chunk, so text split between
    // two reads is still found.
    while (out_.find(text, from) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        read_some(static_cast<int>(std::min<long long>(left, 100)));
    }
    return true;
}

Clock::time_point PtySession::read_until_quiet(int quiet_ms) {
    while (read_some(quiet_ms)) {
    }
    // The last chunk's arrival, so the quiet wait itself is not part of a measured time.
    return chunks_.empty() ? Clock::now() : chunks_.back().second;
}

Clock::time_point PtySession::arrival(std::size_t offset) const {
    // Finds the first chunk that starts after the offset; the one before it holds the byte. With
    // chunks starting at 0, 100 and 250, offset 120 finds 250 and steps back to 100.
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                               [](std::size_t o, const auto& c) { return o < c.first; });
    return it == chunks_.begin() ? Clock::now() : std::prev(it)->second;
}

}  // namespace bench_console
