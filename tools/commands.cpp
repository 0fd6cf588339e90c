// The table of subcommands and the dispatch on the first argument.
#include "tools/commands.h"

#include <array>
#include <iostream>

#include "product/version.h"
#include "runtime/core/visible.h"
#include "runtime/report/printer.h"
#include "tools/options.h"

namespace tools {
namespace {

// A new subcommand is one file defining its function (declared in commands.h) plus one line here.
constexpr std::array kCommands = {
    Command{"import", "create the data files from CSV", import_command, import_options},
    Command{"export", "write the data files as CSV", export_command, export_options},
    Command{"check", "check every key file against its data file", check_command, check_options},
    Command{"rebuild", "rebuild every key file", rebuild_command, rebuild_options},
    Command{"demo", "create a fictional guide for trying the program", demo_command, demo_options},
    Command{"find", "list the operators whose text holds every word", find_command, find_options},
    Command{"print", "print either listing to stdout or a file", print_command, print_options},
    Command{"list", "list expired or expiring licences, or the bureaus' counts", list_command,
            list_options},
    Command{"labels", "print QSL address labels as a PDF", labels_command, labels_options},
    Command{"serve", "answer logging programs' call-sign look-ups over HTTP", serve_command,
            serve_options},
    Command{"update", "bring the guide up to date from a newer list", update_command,
            update_options},
    Command{"diff", "report what differs between two guides or lists", diff_command, diff_options},
};

void print_help(std::ostream& out) {
    out << "Usage: guiaradio-data <command> [options]\n\n"
           "The data files of guiaradio (GRADIO.DAT, FECHA.DAT, ESTADIST.DAT and their key\n"
           "files) in and out.\n\nCommands:\n";
    for (const auto& c : kCommands) {
        out << "  " << c.name << std::string(10 - c.name.size(), ' ') << c.summary << '\n';
    }
    out << "\nEach command takes --help; --version shows the version. Exit status: 0 success,\n"
           "1 data problem, 2 usage error. See guiaradio-data(1).\n"
           "\n" GUIARADIO_REPORT_PROBLEMS;
}

}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

int run_tool(std::span<const std::string> args) {
    // A pipe whose reader goes away is a failed write, never a signal between two steps of a
    // command's work; set once here for every subcommand. Where the output itself goes into
    // such a pipe (find | head), the command then ends quietly (tools/closed_output.h).
    rt::ignore_broken_pipes();
    if (args.empty()) {
        print_help(std::cerr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_help(std::cout);
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "guiaradio-data " GUIARADIO_VERSION "\n" GUIARADIO_NOTICE;
        return kExitOk;
    }
    for (const auto& c : kCommands)
        if (c.name == args[0]) return c.run(args.subspan(1));
    std::cerr << "guiaradio-data: unknown command '" << rt::visible_value(args[0]) << "'\n"
              << "Try 'guiaradio-data --help'.\n";
    return kExitUsage;
}

}  // namespace tools
