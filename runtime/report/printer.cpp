// The printer device: a file or device opened for appending, or a pipe to a shell command.
//
// Invariants: fd_ >= 0 exactly while the device is open; child_ > 0 exactly while a pipe's
// command has not been waited for (or moved to left_); once abandoned_ is set, no call reaches
// the handler again and nothing more is written; a descriptor this object opened is
// non-blocking, so no call waits except in poll(), with the keyboard watched beside it; while
// job_kept_ holds, job_ has every byte the current command was given, in order.
#include "runtime/report/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/visible.h"
#include "runtime/report/printer_command.h"

namespace rt {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kDefaultTimeoutMs = 10000;
// How long a command whose pipe broke is given to end, so that its status can be told.
constexpr int kBrokenPipePatienceMs = 2000;
constexpr std::size_t kWordsMax = 200;

using printer_command::now_ms;

std::string system_reason(int e) {
    return std::strerror(e);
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
    // Quiet close: no handler call and no wait for a command that goes on, since this may run
    // while the program ends.
    set_raw(false);
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
    fd_ = -1;
    end_command(0);
    release_commands();
    if (job_ >= 0) ::close(job_);
    printer_command::reap_left();
}

void Printer::protect(ProtectedFiles which) {
    protected_ = std::move(which);
}

void Printer::watch(PrinterWatch w) {
    watch_ = std::move(w);
}

void Printer::ask_to_end() {
    if (!end_asked_) {
        end_asked_ = true;
        return;
    }
    interrupted_ = true;
    abandoned_ = true;
    reason_ = "ended from the keyboard";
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

void Printer::start_job() {
    if (job_ < 0) job_ = printer_command::anonymous_file();
    job_size_ = 0;
    job_kept_ = job_ >= 0 && ::ftruncate(job_, 0) == 0;
}

void Printer::keep(std::string_view bytes) {
    if (child_ <= 0 || replaying_ || !job_kept_) return;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(job_, bytes.data(), bytes.size(), job_size_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A full disk: this run cannot be repeated, and the space goes back at once.
            job_kept_ = false;
            if (::ftruncate(job_, 0) == 0) job_size_ = 0;
            return;
        }
        job_size_ += n;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Printer::open_once() {
    printer_command::reap_left();
    ignore_broken_pipes();  // the programs do it at start; anything else using a device too
    if (!setting_.empty() && setting_[0] == '|') {
        std::string command = setting_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) {
            errno = EINVAL;
            return false;
        }
        // A new run keeps what it is given; a run again is given what was kept.
        if (!replaying_) start_job();
        child_err_ = printer_command::anonymous_file();
        fd_ = printer_command::start(command, child_err_, child_);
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
            // A printer that is taking data goes on taking it after a first Ctrl-Esc.
            if (watch_.take_keys && watch_.take_keys()) ask_to_end();
            if (abandoned_) return false;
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
            keep(bytes.substr(0, static_cast<std::size_t>(n)));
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
        if (is_control(static_cast<unsigned char>(c))) c = ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string Printer::ended_command(int status) {
    if (status < 0) return "printer command: " + system_reason(-status);
    return printer_command::failure(status, command_words());
}

std::string Printer::end_command(int patience_ms) {
    if (child_ <= 0) return {};
    std::string why;
    if (patience_ms >= 0) {
        // A bounded wait is silent, and leaves a command still running to release_commands().
        int status = 0;
        if (printer_command::wait_end(child_, patience_ms, status)) {
            why = ended_command(status);
        } else {
            left_.push_back(child_);
        }
    } else {
        why = wait_for_command();
    }
    child_ = -1;
    if (child_err_ >= 0) ::close(child_err_);
    child_err_ = -1;
    return why;
}

std::string Printer::wait_for_command() {
    const int pidfd = printer_command::pidfd_of(child_);
    std::int64_t since = now_ms();
    std::string why;
    for (;;) {
        int status = 0;
        const int r = printer_command::reap(child_, status);
        if (r != 0) {
            why = ended_command(r > 0 ? status : -errno);
            break;
        }
        // Still running: the keyboard is watched, and after the timeout the user is asked
        // whether to go on waiting. A command given up on ends with its process group.
        const std::int64_t left = timeout_ms_ - (now_ms() - since);
        if (left <= 0) {
            retry_possible_ = true;
            const bool again = fail("the printer command has not ended");
            retry_possible_ = false;
            if (!again) {
                printer_command::end_group(child_);
                break;
            }
            since = now_ms();
            continue;
        }
        // Without a pidfd the wait is sliced, to look at the command again.
        const int wait_ms = static_cast<int>(pidfd >= 0 ? left : std::min<std::int64_t>(left, 20));
        if (watch_.wait) {
            if (watch_.wait(pidfd, POLLIN, wait_ms) && watch_.take_keys && watch_.take_keys()) {
                ask_to_end();
                if (abandoned_) {
                    printer_command::end_group(child_);
                    break;
                }
            }
        } else {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, wait_ms);
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return why;
}

void Printer::release_commands() {
    for (const pid_t pid : left_) {
        if (abandoned_) {
            printer_command::end_group(pid);
        } else {
            printer_command::leave(pid);
        }
    }
    left_.clear();
}

bool Printer::run_again() {
    replaying_ = true;
    retry_possible_ = true;
    bool ok = open();
    std::string chunk(kBufferBytes, '\0');
    for (off_t at = 0; ok && at < job_size_;) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<off_t>(static_cast<off_t>(chunk.size()), job_size_ - at));
        const ssize_t n = ::pread(job_, chunk.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The kept bytes are gone: running it again could only print part of them.
            retry_possible_ = false;
            fail(system_reason(n < 0 ? errno : EIO));
            abandoned_ = true;
            ok = false;
            break;
        }
        ok = send(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        at += n;
    }
    replaying_ = false;
    retry_possible_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return ok;
}

bool Printer::close() {
    flush();
    bool closed = true;
    retry_possible_ = false;
    if (fd_ >= 0) {
        set_raw(false);
        if (owns_fd_ && ::close(fd_) != 0) {
            fail(system_reason(errno));
            closed = false;
        }
        fd_ = -1;
    }
    // After an abandon nothing is waited for: the command is ended (below).
    bool printed = true;
    while (child_ > 0 && !abandoned_) {
        const std::string why = end_command(-1);
        printed = why.empty();
        if (printed) break;
        // Running the command again can help when every byte it was given is kept.
        retry_possible_ = job_kept_;
        const bool again = fail(why) && job_kept_;
        retry_possible_ = false;
        if (!again || !run_again()) break;
    }
    end_command(0);
    release_commands();
    retry_possible_ = true;
    return closed && printed && !abandoned_;
}

}  // namespace rt
