// check: every key file of the three data files against its data file.
#include <array>
#include <iostream>

#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data check [--dir D]\n\n"
    "Checks every key file of GRADIO.DAT, FECHA.DAT and ESTADIST.DAT in folder D (default: the\n"
    "current folder) against its data file and names each inconsistency. Exit status 0 only\n"
    "when data and keys agree everywhere; 'rebuild' mends the key files.\n";

constexpr std::array kSpecs = {OptionSpec{"dir", true}};

}  // namespace

// Goes through all three layouts and does not stop at the first bad one, so a single run names the
// trouble in each of them.
int check_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "check";
    const auto opts = parse_options(cmd, args, kSpecs);
    if (!opts) return kExitUsage;
    if (opts->help) {
        std::cout << kHelp;
        return kExitOk;
    }
    const std::filesystem::path dir = opts->get("dir", ".");
    bool ok = true;
    for (const rt::FileLayout* layout : all_layouts()) {
        const rt::CheckResult r = rt::check_file(*layout, dir);
        // The status says whether the check could be carried out, the problem list what it found.
        // A file that could not be checked counts as a failure as well, and its problem list is
        // not looked at.
        if (!r.status.ok()) {
            report(cmd, describe(*layout, r.status));
            ok = false;
            continue;
        }
        for (const auto& p : r.problems) report(cmd, layout->dos_name + ": " + p);
        if (r.problems.empty()) {
            report(cmd, layout->dos_name + ": data and key files agree");
        } else {
            ok = false;
        }
    }
    // One bad file among the three is enough for exit status 1, even when the others were reported
    // as agreeing.
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
