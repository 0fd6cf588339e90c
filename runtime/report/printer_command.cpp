// The process of a printer command: started in its own process group, waited for, ended.
#include "runtime/report/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/core/clock.h"

extern char** environ;

namespace rt::printer_command {

namespace {

// How long an abandoned command is given to end on SIGTERM, and then on SIGKILL.
constexpr int kEndPatienceMs = 2000;
// Without a pidfd a wait looks at the command again this often.
constexpr int kSliceMs = 20;

std::vector<pid_t>& left() {
    static std::vector<pid_t> pids;
    return pids;
}

}  // namespace

// Real time, whatever clock the program's screens are given.
std::int64_t now_ms() {
    return SystemClock().monotonic_ms();
}

int start(const std::string& command, int err_fd, pid_t& child) {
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
    // Group 0: a new group whose number is the command's own process id.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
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

int anonymous_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/guiaradio-printer-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

std::string failure(int status, const std::string& words) {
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

int pidfd_of(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int reap(pid_t pid, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return 1;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

bool wait_end(pid_t pid, int ms, int& status) {
    const int pidfd = pidfd_of(pid);
    const std::int64_t since = now_ms();
    bool ended = false;
    for (;;) {
        const int r = reap(pid, status);
        if (r != 0) {
            if (r < 0) status = -errno;
            ended = true;
            break;
        }
        const std::int64_t rest = ms - (now_ms() - since);
        if (rest <= 0) break;
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(pidfd >= 0 ? rest : std::min<std::int64_t>(rest, kSliceMs)));
    }
    if (pidfd >= 0) ::close(pidfd);
    return ended;
}

void end_group(pid_t pid) {
    // Signalled before it is reaped: until then its number names the group and nothing else.
    ::kill(-pid, SIGTERM);
    int status = 0;
    if (wait_end(pid, kEndPatienceMs, status)) return;
    ::kill(-pid, SIGKILL);
    if (!wait_end(pid, kEndPatienceMs, status)) leave(pid);
}

void leave(pid_t pid) {
    left().push_back(pid);
}

void reap_left() {
    std::erase_if(left(), [](pid_t pid) {
        int status = 0;
        return reap(pid, status) != 0;
    });
}

}  // namespace rt::printer_command
