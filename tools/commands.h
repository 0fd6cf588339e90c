// The data tool's subcommands. Each takes the arguments after its name, writes its messages to
// stderr and returns an exit code (0 success, 1 data problem, 2 usage error).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tools {

using CommandFn = int (*)(std::span<const std::string> args);

struct Command {
    std::string_view name;
    std::string_view summary;  // one line for the tool's own --help
    CommandFn run;
};

int import_command(std::span<const std::string> args);
int export_command(std::span<const std::string> args);
int check_command(std::span<const std::string> args);
int rebuild_command(std::span<const std::string> args);
int demo_command(std::span<const std::string> args);
int find_command(std::span<const std::string> args);
// The listings to stdout or a file; defined in print_command.cpp by the printing layer.
int print_command(std::span<const std::string> args);

// Every subcommand, in the order the tool's help lists them.
std::span<const Command> commands();

// The whole tool: args[0] is the subcommand.
int run_tool(std::span<const std::string> args);

}  // namespace tools
