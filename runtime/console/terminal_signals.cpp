// Signal state shared between the handlers and the console. Invariant: the handlers touch only
// the sig_atomic_t flags, the self-pipe and the restore buffer, and the restore buffer is never
// changed while it is armed.
#include "runtime/console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/console/console.h"

namespace rt::terminal_signals {

namespace {

// Turns signals into flags for code waiting on wake_fd(), and into a last terminal clean-up when
// the process is about to die. A flagged signal sets its flag or calls the console, then writes a
// byte to the pipe; a fatal one replays the bytes and modes stored by arm_restore(). install() and
// uninstall() must alternate, because g_previous holds one saved action per signal and a second
// install() would save our own handlers there.
Console* volatile g_target = nullptr;
int g_pipe[2] = {-1, -1};

volatile std::sig_atomic_t g_resize = 0;
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_continue = 0;

volatile std::sig_atomic_t g_armed = 0;
char g_restore[512];
std::size_t g_restore_len = 0;
termios g_shell_mode{};

constexpr int kFatal[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFlagged[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction g_previous[64];

void wake() {
    // The interrupted code may be about to read errno, which write() can change. On a full pipe
    // the byte is lost without harm, since the pipe is already readable.
    const int saved = errno;
    if (g_pipe[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(g_pipe[1], &b, 1);
    }
    errno = saved;
}

void restore_now() {
    if (!g_armed) return;
    // Cleared first because sa_mask is empty: a different fatal signal can arrive during the write
    // and must not start the restore again.
    g_armed = 0;
    std::size_t done = 0;
    while (done < g_restore_len) {
        const ssize_t n = ::write(STDOUT_FILENO, g_restore + done, g_restore_len - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_mode);
}

void on_fatal(int sig) {
    restore_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered with the default action once this handler returns
}

void on_flagged(int sig) {
    switch (sig) {
        case SIGINT:
            if (g_target) g_target->raise_ctrl_break();
            break;
        case SIGWINCH:
            g_resize = 1;
            break;
        case SIGTSTP:
            g_stop = 1;
            break;
        case SIGCONT:
            g_continue = 1;
            break;
        default:
            break;
    }
    wake();
}

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, &g_previous[sig]);
}

bool take(volatile std::sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

}  // namespace

void install(Console* target) {
    g_target = target;
    // The pipe is made once and outlives uninstall(). Non-blocking ends keep a handler from
    // hanging on a full pipe and let drain_wake() stop at an empty one.
    if (g_pipe[0] < 0 && ::pipe(g_pipe) == 0) {
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    g_resize = 0;
    g_stop = 0;
    g_continue = 0;
    for (int sig : kFlagged) set_handler(sig, on_flagged, SA_RESTART);
    for (int sig : kFatal) set_handler(sig, on_fatal, 0);
}

void uninstall() {
    for (int sig : kFatal) ::sigaction(sig, &g_previous[sig], nullptr);
    for (int sig : kFlagged) ::sigaction(sig, &g_previous[sig], nullptr);
    g_target = nullptr;
    g_armed = 0;
}

int wake_fd() {
    return g_pipe[0];
}

void drain_wake() {
    // Drain before taking the flags: a handler sets its flag before it writes, so a signal
    // arriving after the drain leaves a fresh byte behind.
    char buf[64];
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

bool take_resize() {
    return take(g_resize);
}
bool take_stop() {
    return take(g_stop);
}
bool take_continue() {
    return take(g_continue);
}

void arm_restore(const std::string& bytes, const termios& shell_mode) {
    // Disarmed during the copy, so a fatal signal in the middle of it writes nothing rather than a
    // mixture.
    g_armed = 0;
    g_restore_len = std::min(bytes.size(), sizeof g_restore);
    std::memcpy(g_restore, bytes.data(), g_restore_len);
    g_shell_mode = shell_mode;
    g_armed = 1;
}

void disarm_restore() {
    g_armed = 0;
}

void stop_process() {
    struct sigaction ours {};
    // on_flagged() would only set g_stop, so the default action is swapped in for the stop itself.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(SIGTSTP, &dflt, &ours);
    ::kill(0, SIGTSTP);  // discarded by the system when no job control can continue us
    ::sigaction(SIGTSTP, &ours, nullptr);
    g_stop = 0;
}

}  // namespace rt::terminal_signals
