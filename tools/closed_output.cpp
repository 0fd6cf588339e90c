#include "tools/closed_output.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace tools {

void end_if_reader_gone(int fd) {
    // The writing end of a pipe without readers polls as an error whatever the events asked.
    pollfd p{fd, 0, 0};
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLERR) == 0) return;
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);  // not reached: the default action ends the process
}

}  // namespace tools
