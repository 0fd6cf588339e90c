// The process behind a printer command ("|command"): `/bin/sh -c command` reading a pipe, in a
// process group of its own, so that an abandoned command ends together with everything it
// started (a shell's children, a pipeline's members).
#pragma once

#include <sys/types.h>

#include <string>

namespace rt::printer_command {

// Starts the command reading from a new pipe; returns the pipe's write end (non-blocking), or -1
// with errno set. The command's output goes to /dev/null so that it cannot disturb the screen,
// its standard error to `err_fd` (or /dev/null), and it gets the default SIGPIPE even though
// this program ignores it.
int start(const std::string& command, int err_fd, pid_t& child);

// A file nobody else can see, in TMPDIR (or /tmp); -1 when none can be made.
int anonymous_file();

// Why a command that ended with `status` failed, in the command's own words when it wrote any;
// empty when it ended with status 0.
std::string failure(int status, const std::string& words);

// A pidfd of `pid` (readable once it has ended), or -1 where the system has none.
int pidfd_of(pid_t pid);

// Reaps `pid` if it has ended: 1 with its status, 0 while it runs, -1 with errno when it cannot
// be waited for.
int reap(pid_t pid, int& status);

// Waits up to `ms` for `pid` to end and reaps it; true when it ended (`status` is then its status,
// or minus the errno when it could not be waited for).
bool wait_end(pid_t pid, int ms, int& status);

// Ends an abandoned command and everything in its process group: SIGTERM, then SIGKILL when the
// command has not ended within two seconds. It is reaped, or left to leave() if even that fails.
void end_group(pid_t pid);

// Milliseconds of real time, for the waits and timeouts of the printer device and its commands.
std::int64_t now_ms();

// Commands left to end on their own; each is reaped by reap_left() once it has ended.
void leave(pid_t pid);
void reap_left();

}  // namespace rt::printer_command
