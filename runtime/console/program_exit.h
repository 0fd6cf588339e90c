// How the program ends from a prompt or a screen that cannot go on: thrown, caught by main,
// which closes the files and restores the terminal before it returns `status`.
#pragma once

#include <string>

namespace rt {

struct ProgramExit {
    int status = 0;      // 0 when the user ends it, 1 after a failure
    std::string report;  // for standard error (UTF-8, whole lines); empty when none is due
};

}  // namespace rt
