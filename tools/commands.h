// The data tool's subcommands. Each takes the arguments after its name, writes its messages to
// stderr and returns an exit code (0 success, 1 data problem, 2 usage error).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/options.h"

namespace tools {

using CommandFn = int (*)(std::span<const std::string> args);
using OptionsFn = std::span<const OptionSpec> (*)();

struct Command {
    std::string_view name;
    std::string_view summary;  // one line for the tool's own --help
    CommandFn run;
    OptionsFn options;  // the options it accepts besides --help (completion and manual follow it)
};

int import_command(std::span<const std::string> args);
int export_command(std::span<const std::string> args);
int check_command(std::span<const std::string> args);
int rebuild_command(std::span<const std::string> args);
int demo_command(std::span<const std::string> args);
int find_command(std::span<const std::string> args);
// The listings to stdout or a file; defined in print_command.cpp by the printing layer.
int print_command(std::span<const std::string> args);
// The licence and bureau lists, through the printing layer too (list_command.cpp).
int list_command(std::span<const std::string> args);
// QSL address labels as a PDF; defined in labels_command.cpp by the printing layer.
int labels_command(std::span<const std::string> args);
// The callbook service over HTTP (serve_command.cpp, through service/).
int serve_command(std::span<const std::string> args);
// The guide brought up to date from a newer list (update_command.cpp), and the report of what
// differs between two guides or lists (diff_command.cpp).
int update_command(std::span<const std::string> args);
int diff_command(std::span<const std::string> args);

// The option table of each subcommand, defined beside it.
std::span<const OptionSpec> import_options();
std::span<const OptionSpec> export_options();
std::span<const OptionSpec> check_options();
std::span<const OptionSpec> rebuild_options();
std::span<const OptionSpec> demo_options();
std::span<const OptionSpec> find_options();
std::span<const OptionSpec> print_options();
std::span<const OptionSpec> list_options();
std::span<const OptionSpec> labels_options();
std::span<const OptionSpec> serve_options();
std::span<const OptionSpec> update_options();
std::span<const OptionSpec> diff_options();

// Every subcommand, in the order the tool's help lists them.
std::span<const Command> commands();

// The whole tool: args[0] is the subcommand.
int run_tool(std::span<const std::string> args);

}  // namespace tools
