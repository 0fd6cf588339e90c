// The printer device: a file or device opened for appending, or a pipe to a shell command.
//
// Invariants: fd_ >= 0 exactly while the device is open; child_ > 0 exactly while a pipe's
// command has not been waited for; once abandoned_ is set, no call reaches the handler again.
#include "runtime/report/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace rt {

namespace {

std::string system_reason(int e) {
    return std::strerror(e);
}

// Starts `/bin/sh -c command` reading from a new pipe; returns the pipe's write end, or -1 with
// errno set. The command's output goes to /dev/null so that it cannot disturb the screen, and it
// gets the default SIGPIPE even though this program ignores it.
int spawn_pipe(const std::string& command, pid_t& child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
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
    return fds[1];
}

// Waits for the command; empty when it ended with status 0, else why it did not.
std::string wait_command(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return "printer command: " + system_reason(errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) {
        return "printer command failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    if (WIFSIGNALED(status)) {
        return "printer command ended by signal " + std::to_string(WTERMSIG(status));
    }
    return "printer command failed";
}

}  // namespace

std::string standard_printer_setting() {
    const char* s = std::getenv("GUIARADIO_PRINTER");
    return (s && *s) ? std::string(s) : std::string("PRN");
}

Printer::Printer(std::string setting, DeviceErrorHandler on_error)
    : setting_(std::move(setting)), name_(setting_), on_error_(std::move(on_error)) {}

Printer::Printer(int fd, std::string name, DeviceErrorHandler on_error)
    : name_(std::move(name)), on_error_(std::move(on_error)), fd_(fd), owns_fd_(false) {}

Printer::~Printer() {
    // Quiet close: no handler call here, since this may run while the program is ending.
    set_raw(false);
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) wait_command(child_);
}

bool Printer::fail(std::string reason) {
    reason_ = std::move(reason);
    if (abandoned_) return false;
    if (on_error_ && on_error_(reason_)) return true;
    abandoned_ = true;
    return false;
}

bool Printer::open_once() {
    if (!setting_.empty() && setting_[0] == '|') {
        std::string command = setting_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) {
            errno = EINVAL;
            return false;
        }
        // A reader that goes away must show as EPIPE on the write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        fd_ = spawn_pipe(command, child_);
        return fd_ >= 0;
    }
    // Opened without waiting, so that a device or FIFO with nobody ready to take the bytes is a
    // failure the user sees (ENXIO) rather than a program that hangs; writes then wait as usual.
    fd_ = ::open(setting_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        errno = e;
        return false;
    }
    return true;
}

bool Printer::open() {
    if (abandoned_) return false;
    if (fd_ >= 0) return true;
    while (!open_once()) {
        if (!fail(system_reason(errno))) return false;
    }
    return true;
}

bool Printer::write(std::string_view bytes) {
    if (abandoned_) return false;
    if (fd_ < 0 && !open()) return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (!fail(system_reason(n < 0 ? errno : EIO))) {
            return false;
        }
    }
    return true;
}

void Printer::set_raw(bool raw) {
    if (fd_ < 0 || raw == raw_ || !isatty(fd_)) return;
    if (raw) {
        if (tcgetattr(fd_, &saved_modes_) != 0) return;
        termios modes = saved_modes_;
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        if (tcsetattr(fd_, TCSADRAIN, &modes) == 0) raw_ = true;
    } else {
        tcsetattr(fd_, TCSADRAIN, &saved_modes_);
        raw_ = false;
    }
}

bool Printer::close() {
    if (fd_ < 0) return !abandoned_;
    set_raw(false);
    bool ok = !abandoned_;
    retry_possible_ = false;
    if (owns_fd_ && ::close(fd_) != 0) {
        fail(system_reason(errno));
        ok = false;
    }
    fd_ = -1;
    if (child_ > 0) {
        std::string why = wait_command(child_);
        child_ = -1;
        if (!why.empty()) {
            fail(why);  // nothing is left to retry: any answer ends here
            ok = false;
        }
    }
    retry_possible_ = true;
    return ok;
}

}  // namespace rt
