// What both programs show for --version and at the end of every --help, in the GNU form.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "product/version.h"

namespace rt::test {

// Empty when `out` is the version text of `program`: its name and version, a copyright line, the
// licence, that it is free software and comes with no warranty; else what is wrong with it.
inline std::string version_text_fault(const std::string& out, const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (out.empty() || out.back() != '\n' || lines.size() != 5)
        return "not five whole lines:\n" + out;
    const std::string expected[] = {
        program + " " GUIARADIO_VERSION,
        "",
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
        "This is free software: you are free to change and redistribute it.",
        "There is NO WARRANTY, to the extent permitted by law.",
    };
    static const std::regex copyright("Copyright \\(C\\) 20[0-9]{2}(-20[0-9]{2})? [^ ].*");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool fits = i == 1 ? std::regex_match(lines[i], copyright) : lines[i] == expected[i];
        if (!fits) return "line " + std::to_string(i + 1) + " is '" + lines[i] + "'";
    }
    return "";
}

// Empty when a --help text ends, after a blank line, with where to report problems: a mail
// address in angle brackets; else what it ends with.
inline std::string help_ending_fault(const std::string& out) {
    static const std::regex address("Report problems to <[^ <>@]+@[^ <>@]+\\.[a-z]+>\\.\n");
    const std::string line = "Report problems to <" GUIARADIO_ADDRESS ">.\n";
    if (out.ends_with("\n\n" + line) && std::regex_match(line, address)) return "";
    return "the help ends with '" + out.substr(out.size() < 120 ? 0 : out.size() - 120) + "'";
}

}  // namespace rt::test
