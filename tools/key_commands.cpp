// check and rebuild: every key file of the three data files against, or from, its data file.
#include <array>
#include <functional>
#include <optional>
#include <thread>

#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/guide_warnings.h"
#include "tools/options.h"
#include "tools/problem_log.h"

namespace tools {
namespace {

constexpr std::string_view kCheckHelp =
    "Usage: guiaradio-data check [--dir D] [--strict]\n\n"
    "Checks every key file of GRADIO.DAT, FECHA.DAT and ESTADIST.DAT in folder D (default: the\n"
    "current folder) against its data file and names each inconsistency. Every data and key\n"
    "file also goes through SQLite's integrity check and every record is read back; each\n"
    "damaged file is named. Exit status 0 only when data and keys are sound and agree\n"
    "everywhere; 'rebuild' mends the key files (never from a damaged data file).\n\n"
    "Then it warns of what makes the guide look wrong on screen or on paper: operators that no\n"
    "look-up or listing shows (every key field blank), blank call signs, call signs that do not\n"
    "end with their zone and suffix or have neither (no listing shows them), names that\n"
    "differ only by case or accents, and texts of the guide or the statistics holding a\n"
    "control character (import refuses them; printers and terminals act on them). Warnings\n"
    "leave the exit status 0 unless --strict.\n";

constexpr std::string_view kRebuildHelp =
    "Usage: guiaradio-data rebuild [--dir D] [--force]\n\n"
    "Rebuilds every key file of GRADIO.DAT, FECHA.DAT and ESTADIST.DAT in folder D (default: the\n"
    "current folder) from its data file. Each key file is written aside and renamed into place\n"
    "when complete; a unique key that would hold a value twice leaves that file's keys as\n"
    "they were. While guiaradio has the folder's files open, rebuild refuses; --force rebuilds\n"
    "all the same (the program then reopens the new key files).\n";

constexpr std::array kCheckSpecs = {OptionSpec{"dir", true}, OptionSpec{"strict", false}};
constexpr std::array kRebuildSpecs = {OptionSpec{"dir", true}, OptionSpec{"force", false}};

// One data file's work; reports what it found and returns whether the file is sound.
using FileStep = std::function<bool(const rt::FileLayout&, const std::filesystem::path& dir)>;

// The work after every file's step, given the options; returns whether the folder passes.
using FolderStep = std::function<bool(const Options&, const std::filesystem::path& dir)>;

// Runs `step` on every data file of the folder --dir names, each even when one before failed,
// then `after` on the folder when every file was sound. A command that `changes` the files
// holds the folder's change lock throughout.
int over_data_files(std::string_view cmd, std::span<const std::string> args,
                    std::span<const OptionSpec> option_table, std::string_view help,
                    const FileStep& step, const FolderStep& after = {}, bool changes = false) {
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, option_table, help, exit_code);
    if (!opts) return exit_code;
    const std::filesystem::path dir = opts->get("dir", ".");
    // A folder without any data file is named as such, once; no lock file is made there.
    if (!guide_folder(cmd, dir, Needs::AnyDataFile)) return kExitDataProblem;
    rt::FolderLock lock;
    if (changes && !lock_for_change(cmd, dir, opts->has("force"), lock)) return kExitDataProblem;
    bool ok = true;
    for (const rt::FileLayout* layout : guide_layouts())
        if (!step(*layout, dir)) ok = false;
    if (ok && after && !after(*opts, dir)) ok = false;
    return ok ? kExitOk : kExitDataProblem;
}

// Reports what makes the guide look wrong; fails only under --strict when there is any.
bool report_warnings(std::string_view cmd, const Options& opts, const Warnings& w) {
    if (!w.status.ok()) {
        report(cmd, describe(*w.failed, w.status));
        return false;
    }
    for (const std::string& line : w.lines) report(cmd, "warning: " + line);
    if (w.count == 0) return true;
    const bool strict = opts.has("strict");
    report(cmd, std::to_string(w.count) + (w.count == 1 ? " warning" : " warnings") +
                    (strict ? " (--strict: they count as failures)"
                            : " (the files are sound; --strict makes warnings fail)"));
    return !strict;
}

}  // namespace

std::span<const OptionSpec> check_options() {
    return kCheckSpecs;
}

std::span<const OptionSpec> rebuild_options() {
    return kRebuildSpecs;
}

int check_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "check";
    ProblemLog problems(cmd);
    // The guide's warnings need only its data file: they are looked for beside the check of the
    // files, from its start, and given up as soon as any file fails (they are shown only when
    // every file is sound).
    std::optional<Warnings> warnings;
    std::jthread looking;
    const int code = over_data_files(
        cmd, args, kCheckSpecs, kCheckHelp,
        [&](const rt::FileLayout& layout, const auto& dir) {
            if (&layout == &gradio_layout())
                looking = std::jthread([&warnings, dir](std::stop_token stop) {
                    warnings = guide_warnings(dir, stop);
                });
            const rt::CheckResult r = rt::check_file(layout, dir);
            const bool sound = r.status.ok() && r.problems.empty();
            if (!sound) looking.request_stop();
            if (!r.status.ok()) {
                problems.report(describe(layout, r.status));
                return false;
            }
            for (const auto& p : r.problems) problems.report(layout.dos_name + ": " + p);
            if (r.problems.empty()) report(cmd, layout.dos_name + ": data and key files agree");
            return sound;
        },
        [&](const Options& opts, const std::filesystem::path& dir) {
            if (looking.joinable()) looking.join();
            if (!warnings) warnings = guide_warnings(dir);
            return report_warnings(cmd, opts, *warnings);
        });
    problems.finish();
    return code;
}

int rebuild_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "rebuild";
    return over_data_files(
        cmd, args, kRebuildSpecs, kRebuildHelp,
        [&](const rt::FileLayout& layout, const auto& dir) {
            const rt::Status s = rt::rebuild_keys(layout, dir);
            report(cmd, s.ok() ? layout.dos_name + ": key files rebuilt" : describe(layout, s));
            return s.ok();
        },
        {}, true);
}

}  // namespace tools
