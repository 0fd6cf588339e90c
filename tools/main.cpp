// guiaradio-data: the command-line companion of guiaradio.
#include <string>
#include <vector>

#include "runtime/isam/engine.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
    rt::configure_storage();  // first: before any other SQLite call
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::run_tool(args);
}
