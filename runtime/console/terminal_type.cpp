// The terminal type check, apart from the rest of the console: the terminal database's header
// defines its capability names as macros.
#include "runtime/console/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rt {

namespace {

// Looks TERM up in the terminal database and turns each reason for refusal into an
// UnusableTerminal message ending in this text. The entry is loaded only for the look-up, and the
// caller's cur_term is put back on success and failure alike.
constexpr const char* kNeeded =
    "a terminal of at least 80x25 that can place the cursor is needed (such as "
    "TERM=xterm-256color)";

}  // namespace

void check_terminal_type() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        throw UnusableTerminal(std::string("TERM is not set; ") + kNeeded);
    const std::string name = term;
    int status = 0;
    TERMINAL* before = cur_term;
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
        set_curterm(before);
        throw UnusableTerminal("the terminal type '" + name + "' is unknown here; " + kNeeded);
    }
    const char* cup = tigetstr(const_cast<char*>("cup"));
    const bool places_cursor = cup != nullptr && cup != reinterpret_cast<char*>(-1) &&
                               tigetflag(const_cast<char*>("hc")) <= 0;
    del_curterm(cur_term);
    set_curterm(before);
    if (!places_cursor)
        throw UnusableTerminal("the terminal type '" + name + "' cannot place the cursor; " +
                               kNeeded);
}

}  // namespace rt
