// The terminal console's signal handling.
//
// Handlers only set flags and wake the console's wait through a self-pipe, except for the
// fatal signals: those write the prepared restore bytes, put the saved terminal modes back and
// then die by the signal as before. Everything here is installed once per console and removed
// by uninstall(), which puts the previous handlers back.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>

namespace rt {

class Console;

namespace terminal_signals {

// Installs the handlers. SIGINT raises Ctrl-Break on `target`.
void install(Console* target);
void uninstall();

// The read end of the self-pipe: readable when a handled signal arrived.
int wake_fd();
// Empties the self-pipe.
void drain_wake();

// Flags set by the handlers; take_*() reads and clears one.
bool take_resize();
bool take_stop();
bool take_continue();

// What a fatal signal writes to the terminal and the modes it restores, for as long as the
// terminal is in the program's mode. disarm() when the terminal is back in the shell's.
void arm_restore(const std::string& bytes, const termios& shell_mode);
void disarm_restore();

// Stops the process group as a Ctrl-Z would, and returns after it is continued (at once when
// the group cannot be stopped, as when no shell is there to continue it).
void stop_process();

}  // namespace terminal_signals
}  // namespace rt
