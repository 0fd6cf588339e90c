// Whether the terminal named by TERM can show the program's screen.
#pragma once

#include <stdexcept>

namespace rt {

// The terminal cannot show the screen: TERM unset, unknown, or a type without cursor
// addressing. Nothing has been sent to the terminal; the message is one line for the user.
class UnusableTerminal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws UnusableTerminal, before anything is sent to the terminal, when
// TERM is unset or empty, unknown to the terminal database, or names a type that cannot place
// the cursor (such as "dumb" or a hard-copy terminal).
void check_terminal_type();

}  // namespace rt
