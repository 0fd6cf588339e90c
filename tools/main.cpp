// guiaradio-data: the command-line companion of guiaradio.
#include <csignal>
#include <string>
#include <vector>

#include "runtime/storage/engine.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone is a failed write, never a signal that ends the tool between
    // two steps of its work (a closed output ends it quietly: tools/closed_output.h).
    std::signal(SIGPIPE, SIG_IGN);
    rt::configure_storage();  // first: before any other SQLite call
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::run_tool(args);
}
