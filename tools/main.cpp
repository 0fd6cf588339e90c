// guiaradio-data: the command-line companion of guiaradio.
#include <string>
#include <vector>

#include "tools/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::run_tool(args);
}
