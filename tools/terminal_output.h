// Whether an output reaches a terminal. There the data's control characters are shown escaped,
// as the tool's messages show them; a file, a pipe or any other device gets the stored bytes.
#pragma once

#include <string>

#include "tools/record_csv.h"

namespace tools {

// Controls::Escaped when the open descriptor `fd` is a terminal.
Controls controls_for(int fd);
// Controls::Escaped when standard output is a terminal.
Controls controls_for_stdout();
// Controls::Escaped when `path` names a terminal (a character device that is one).
Controls controls_for_device(const std::string& path);

}  // namespace tools
