// Command-line options of the data tool's subcommands: "--name value", "--name=value", flags.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// Exit codes of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitDataProblem = 1;
constexpr int kExitUsage = 2;

struct OptionSpec {
    std::string_view name;  // without the leading "--"
    bool takes_value;
};

struct Options {
    std::map<std::string, std::string, std::less<>> values;  // flags map to ""
    bool help = false;

    bool has(std::string_view name) const { return values.find(name) != values.end(); }
    std::string get(std::string_view name, std::string fallback = {}) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Parses `args` against `descs` (--help is always accepted). On a usage error writes
// "guiaradio-data <command>: <reason>" and a hint to stderr and returns nullopt.
std::optional<Options> parse_options(std::string_view command, std::span<const std::string> args,
                                     std::span<const OptionSpec> descs);

// The start of every subcommand: parses `args` against `descs`. Returns the options to act on,
// or nullopt when the command is over already: --help wrote `help` to stdout (`exit_code` is
// kExitOk) or a usage error went to stderr (`exit_code` is kExitUsage).
std::optional<Options> command_options(std::string_view command, std::span<const std::string> args,
                                       std::span<const OptionSpec> descs, std::string_view help,
                                       int& exit_code);

// The value of --zone in the guide's code page: its one byte, or "" for the blank zone. False
// (with `error` the reason) when it is more than one character or holds one the guide cannot.
bool zone_option(const Options& opts, std::string& zone, std::string& error);

// Writes a usage error for `command` to stderr and returns kExitUsage.
int usage_error(std::string_view command, std::string_view reason);

// Writes "guiaradio-data <command>: <message>" to stderr, every control character and invalid
// byte of the message escaped (see runtime/core/visible.h).
void report(std::string_view command, std::string_view message);
// Writes one line to stderr as it is, escaped the same way.
void report_line(std::string_view line);

}  // namespace tools
