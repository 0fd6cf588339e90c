// rebuild: re-creates every key file of the three data files from the data.
#include <array>
#include <iostream>

#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data rebuild [--dir D]\n\n"
    "Rebuilds every key file of GRADIO.DAT, FECHA.DAT and ESTADIST.DAT in folder D (default: the\n"
    "current folder) from its data file. Each key file is written aside and renamed into place\n"
    "when complete; a unique key that would hold a value twice leaves that file's keys as\n"
    "they were.\n";

constexpr std::array kSpecs = {OptionSpec{"dir", true}};

}  // namespace

int rebuild_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "rebuild";
    // With no exit_code to pass back, the usage error and the help text are settled here.
    const auto opts = parse_options(cmd, args, kSpecs);
    if (!opts) return kExitUsage;
    if (opts->help) {
        std::cout << kHelp;
        return kExitOk;
    }
    const std::filesystem::path dir = opts->get("dir", ".");
    bool ok = true;
    for (const rt::FileLayout* layout : all_layouts()) {
        // The files are rebuilt independently: a failure is reported and the loop goes on, so one
        // bad file does not keep the others from being repaired. One failure is enough for exit
        // status 1.
        const rt::Status s = rt::rebuild_keys(*layout, dir);
        if (!s.ok()) {
            report(cmd, describe(*layout, s));
            ok = false;
        } else {
            // Success is reported on stderr as well, so standard output carries nothing but the
            // help text.
            report(cmd, layout->dos_name + ": key files rebuilt");
        }
    }
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
