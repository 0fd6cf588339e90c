#include "tools/options.h"

#include <iostream>

#include "product/version.h"
#include "runtime/core/cp850.h"
#include "runtime/core/visible.h"

namespace tools {

void report(std::string_view command, std::string_view message) {
    std::cerr << "guiaradio-data " << command << ": " << rt::visible(message) << '\n';
}

void report_line(std::string_view line) {
    std::cerr << rt::visible(line) << '\n';
}

// The exit code is the result, so a subcommand can report and leave in one step with return
// usage_error(...).
int usage_error(std::string_view command, std::string_view reason) {
    report(command, reason);
    std::cerr << "Try 'guiaradio-data " << rt::visible(command) << " --help'.\n";
    return kExitUsage;
}

std::optional<Options> parse_options(std::string_view command, std::span<const std::string> args,
                                     std::span<const OptionSpec> descs) {
    Options out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad argument later in the line still ends in a
            // usage error instead of the help text.
            out.help = true;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            usage_error(command, "unknown option '" + std::string(arg) + "'");
            return std::nullopt;
        }
        if (arg.substr(0, 2) != "--" || arg.size() == 2) {
            usage_error(command, "unexpected argument '" + rt::visible_value(arg) + "'");
            return std::nullopt;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string> inline_value;
        // The split is at the first '=': "--dir=a=b" gives dir the value "a=b", and "--dir=" gives
        // it an empty value that still counts as given.
        if (auto eq = name.find('='); eq != std::string_view::npos) {
            inline_value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const OptionSpec* desc = nullptr;
        for (const auto& s : descs)
            if (s.name == name) desc = &s;
        if (!desc) {
            usage_error(command, "unknown option '--" + rt::visible_value(name) + "'");
            return std::nullopt;
        }
        if (out.has(name)) {
            usage_error(command, "option '--" + std::string(name) + "' given twice");
            return std::nullopt;
        }
        std::string value;
        if (desc->takes_value) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // The next argument is consumed whatever it looks like: in "--dir --zone", dir
                // gets the value "--zone".
                value = args[++i];
            } else {
                usage_error(command, "option '--" + std::string(name) + "' needs a value");
                return std::nullopt;
            }
        } else if (inline_value) {
            usage_error(command, "option '--" + std::string(name) + "' takes no value");
            return std::nullopt;
        }
        out.values.emplace(std::string(name), std::move(value));
    }
    return out;
}

std::optional<Options> command_options(std::string_view command, std::span<const std::string> args,
                                       std::span<const OptionSpec> descs, std::string_view help,
                                       int& exit_code) {
    auto opts = parse_options(command, args, descs);
    if (!opts) {
        exit_code = kExitUsage;
        return std::nullopt;
    }
    if (opts->help) {
        std::cout << help << "\n" GUIARADIO_REPORT_PROBLEMS;
        exit_code = kExitOk;
        return std::nullopt;
    }
    return opts;
}

bool zone_option(const Options& opts, std::string& zone, std::string& error) {
    if (rt::try_cp850_from_utf8(opts.get("zone"), zone) && zone.size() <= 1) return true;
    error = "--zone takes one character";
    return false;
}

}  // namespace tools
