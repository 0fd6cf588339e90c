// The printer device: a file or device opened for appending, or a pipe to a shell command.
//
// Invariants: fd_ >= 0 exactly while the device is open; child_ > 0 exactly while a pipe's
// command has not been waited for (or handed to the leftovers); once abandoned_ is set, no call
// reaches the handler again and nothing more is written; a descriptor this object opened is
// non-blocking, so no call waits except in poll(), with the keyboard watched beside it.
#include "runtime/report/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace rt {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kDefaultTimeoutMs = 10000;
// How long a command whose pipe broke is given to end, so that its status can be told.
constexpr int kBrokenPipePatienceMs = 2000;
constexpr std::size_t kWordsMax = 200;

std::string system_reason(int e) {
    return std::strerror(e);
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Commands left running when their device closed (after an abandon); reaped when they end.
std::vector<pid_t>& leftovers() {
    static std::vector<pid_t> pids;
    return pids;
}

void reap_leftovers() {
    auto& pids = leftovers();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// A file nobody else can see, for a command's standard error; -1 when none can be made.
int anonymous_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/guiaradio-stderr-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// Starts `/bin/sh -c command` reading from a new pipe; returns the pipe's write end, or -1 with
// errno set. The command's output goes to /dev/null so that it cannot disturb the screen, its
// standard error to `err_fd` (or /dev/null), and it gets the default SIGPIPE even though this
// program ignores it.
int spawn_pipe(const std::string& command, int err_fd, pid_t& child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::string sh = "/bin/sh", dash_c = "-c", cmd = command;
    char* argv[] = {sh.data(), dash_c.data(), cmd.data(), nullptr};
    int rc = posix_spawn(&child, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        child = -1;
        errno = rc;
        return -1;
    }
    const int flags = ::fcntl(fds[1], F_GETFL);
    if (flags >= 0) ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    return fds[1];
}

// Why a command that ended with `status` failed, in the command's own words when it wrote any;
// empty when it ended with status 0.
std::string command_failure(int status, const std::string& words) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string what;
    if (WIFEXITED(status)) {
        what = "exit status " + std::to_string(WEXITSTATUS(status));
        if (words.empty()) return "printer command failed (" + what + ")";
    } else if (WIFSIGNALED(status)) {
        what = "signal " + std::to_string(WTERMSIG(status));
        if (words.empty()) return "printer command ended by signal " + what.substr(7);
    } else {
        return "printer command failed";
    }
    return words + " (" + what + ")";
}

// Whether `st` is the program's own terminal: /dev/tty, or the terminal of a standard stream.
bool is_own_terminal(const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return false;
    if (st.st_rdev == makedev(5, 0)) return true;  // /dev/tty: whatever terminal this is
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat own {};
        if (isatty(fd) && ::fstat(fd, &own) == 0 && own.st_rdev == st.st_rdev) return true;
    }
    return false;
}

}  // namespace

std::string standard_printer_setting() {
    const char* s = std::getenv("GUIARADIO_PRINTER");
    return (s && *s) ? std::string(s) : std::string("PRN");
}

int printer_timeout_ms() {
    const char* s = std::getenv("GUIARADIO_PRINTER_TIMEOUT");
    if (!s || !*s) return kDefaultTimeoutMs;
    char* end = nullptr;
    const double seconds = std::strtod(s, &end);
    if (*end != '\0' || !(seconds > 0) || seconds > 86400) return kDefaultTimeoutMs;
    return std::max(1, static_cast<int>(seconds * 1000 + 0.5));
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

Printer::Printer(std::string setting, DeviceErrorHandler on_error)
    : setting_(std::move(setting)),
      name_(setting_),
      on_error_(std::move(on_error)),
      timeout_ms_(printer_timeout_ms()) {}

Printer::Printer(int fd, std::string name, DeviceErrorHandler on_error)
    : name_(std::move(name)),
      on_error_(std::move(on_error)),
      timeout_ms_(printer_timeout_ms()),
      fd_(fd),
      owns_fd_(false) {}

Printer::~Printer() {
    // Quiet close: no handler call and no wait here, since this may run while the program ends.
    set_raw(false);
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
    fd_ = -1;
    end_command(0);
    reap_leftovers();
}

void Printer::protect(ProtectedFiles which) {
    protected_ = std::move(which);
}

void Printer::watch(PrinterWatch w) {
    watch_ = std::move(w);
}

bool Printer::fail(std::string reason) {
    reason_ = std::move(reason);
    if (abandoned_) return false;
    if (on_error_ && on_error_(reason_)) return true;
    abandoned_ = true;
    return false;
}

std::string Printer::refusal() const {
    struct stat target {};
    if (::stat(setting_.c_str(), &target) == 0 && is_own_terminal(target))
        return "refused: the program's own terminal";
    // A journal or lock file need not be there yet to be one of the guide's.
    if (const std::string file = protected_ ? protected_(setting_) : std::string(); !file.empty())
        return "refused: " + file + " is a file of the guide";
    return {};
}

bool Printer::open_once() {
    reap_leftovers();
    ignore_broken_pipes();  // the programs do it at start; anything else using a device too
    if (!setting_.empty() && setting_[0] == '|') {
        std::string command = setting_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) {
            errno = EINVAL;
            return false;
        }
        child_err_ = anonymous_file();
        fd_ = spawn_pipe(command, child_err_, child_);
        if (fd_ < 0) {
            const int e = errno;
            if (child_err_ >= 0) ::close(child_err_);
            child_err_ = -1;
            errno = e;
        }
        char_device_ = false;
        return fd_ >= 0;
    }
    // Opened without waiting, so that a device or FIFO with nobody ready to take the bytes is a
    // failure the user sees (ENXIO) rather than a program that hangs; it stays non-blocking, so
    // that a device that stops taking bytes makes writes wait in poll(), never in write().
    fd_ = ::open(setting_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    struct stat st {};
    char_device_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode);
    return true;
}

bool Printer::open() {
    if (abandoned_) return false;
    if (fd_ >= 0) return true;
    for (;;) {
        // Checked before the open: opening a data file, even only to close it again, would drop
        // the locks the indexed-file service holds on it.
        if (std::string why = refusal(); !why.empty()) {
            retry_possible_ = false;
            fail(std::move(why));
            retry_possible_ = true;
            abandoned_ = true;
            return false;
        }
        if (open_once()) return true;
        if (!fail(system_reason(errno))) return false;
    }
}

bool Printer::wait_ready() {
    std::int64_t since = now_ms();
    for (;;) {
        const std::int64_t left = timeout_ms_ - (now_ms() - since);
        if (left <= 0) {
            if (!fail("the printer is not taking data")) return false;
            since = now_ms();
            continue;
        }
        const int wait_ms = static_cast<int>(left);
        if (watch_.wait && watch_.wait(fd_, POLLOUT, wait_ms)) {
            if (watch_.take_keys && watch_.take_keys()) {
                interrupted_ = true;
                abandoned_ = true;
                reason_ = "ended from the keyboard";
                return false;
            }
            continue;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int n = ::poll(&p, 1, watch_.wait ? 0 : wait_ms);
        if (n > 0 || (n < 0 && errno != EINTR)) return true;  // the write tells what came
    }
}

std::string Printer::drop(int error) {
    std::string why = system_reason(error);
    if (!owns_fd_) return why;
    set_raw(false);
    ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
        // A command that stopped reading has usually ended: its status and words tell why.
        const std::string ended = end_command(kBrokenPipePatienceMs);
        if (!ended.empty()) why = ended;
    }
    return why;
}

bool Printer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (abandoned_) return false;
        if (fd_ < 0 && !open()) return false;
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_ready()) return false;
        } else if (!fail(drop(n < 0 ? errno : EIO))) {
            return false;
        }
    }
    return true;
}

bool Printer::write(std::string_view bytes) {
    if (!flush()) return false;
    return send(bytes);
}

bool Printer::put(std::string_view bytes) {
    if (abandoned_) return false;
    if (buffer_.size() + bytes.size() > kBufferBytes && !flush()) return false;
    if (bytes.size() >= kBufferBytes) return send(bytes);
    if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    buffer_.append(bytes);
    return true;
}

bool Printer::flush() {
    if (abandoned_) {
        buffer_.clear();
        return false;
    }
    if (buffer_.empty()) return true;
    // Taken out first: if a key's prompt ends the program while the device stalls, what was
    // not taken is dropped, never sent twice.
    std::string pending;
    pending.swap(buffer_);
    const bool ok = send(pending);
    pending.clear();
    if (buffer_.empty()) buffer_.swap(pending);  // keeps the buffer's memory
    return ok;
}

void Printer::set_raw(bool raw) {
    if (fd_ < 0 || raw == raw_ || !isatty(fd_)) return;
    // TCSANOW: the modes apply to bytes written from now on, and waiting for a stalled device
    // to drain would hang the program.
    if (raw) {
        if (tcgetattr(fd_, &saved_modes_) != 0) return;
        termios modes = saved_modes_;
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        if (tcsetattr(fd_, TCSANOW, &modes) == 0) raw_ = true;
    } else {
        tcsetattr(fd_, TCSANOW, &saved_modes_);
        raw_ = false;
    }
}

std::string Printer::command_words() {
    if (child_err_ < 0) return {};
    char text[kWordsMax + 1];
    const ssize_t n = ::pread(child_err_, text, kWordsMax, 0);
    if (n <= 0) return {};
    std::string line(text, static_cast<std::size_t>(n));
    line = line.substr(0, line.find('\n'));
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string Printer::end_command(int patience_ms) {
    if (child_ <= 0) return {};
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
    std::int64_t since = now_ms();
    std::string why;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(child_, &status, WNOHANG);
        if (r == child_) {
            why = command_failure(status, command_words());
            break;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            why = "printer command: " + system_reason(errno);
            break;
        }
        // Still running. A bounded wait is silent; the patient one watches the keyboard and
        // asks, after the timeout, whether to go on waiting.
        const std::int64_t limit = patience_ms >= 0 ? patience_ms : timeout_ms_;
        const std::int64_t left = limit - (now_ms() - since);
        if (left <= 0) {
            if (patience_ms >= 0) {
                leftovers().push_back(child_);
                break;
            }
            retry_possible_ = true;
            const bool again = fail("the printer command has not ended");
            retry_possible_ = false;
            if (!again) {
                leftovers().push_back(child_);
                break;
            }
            since = now_ms();
            continue;
        }
        // Without a pidfd the wait is sliced, to look at the command again.
        const int wait_ms = static_cast<int>(pidfd >= 0 ? left : std::min<std::int64_t>(left, 20));
        if (patience_ms < 0 && watch_.wait && watch_.wait(pidfd, POLLIN, wait_ms)) {
            if (watch_.take_keys && watch_.take_keys()) {
                interrupted_ = true;
                abandoned_ = true;
                leftovers().push_back(child_);
                break;
            }
        } else if (patience_ms >= 0 || !watch_.wait) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, wait_ms);
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    child_ = -1;
    if (child_err_ >= 0) ::close(child_err_);
    child_err_ = -1;
    return why;
}

bool Printer::close() {
    flush();
    if (fd_ < 0) {
        end_command(0);
        return !abandoned_;
    }
    set_raw(false);
    bool ok = !abandoned_;
    retry_possible_ = false;
    if (owns_fd_ && ::close(fd_) != 0) {
        fail(system_reason(errno));
        ok = false;
    }
    fd_ = -1;
    if (child_ > 0) {
        // After an abandon nothing is waited for: the command has its end of input and goes on
        // by itself.
        const std::string why = end_command(abandoned_ ? 0 : -1);
        if (!why.empty()) {
            fail(why);  // nothing is left to retry: any answer ends here
            ok = false;
        }
    }
    retry_possible_ = true;
    return ok && !abandoned_;
}

}  // namespace rt
