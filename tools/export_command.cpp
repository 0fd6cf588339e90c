// export: the data files as CSV, in the format import reads (so export then import gives the
// same records). A CSV file is written aside and renamed into place when complete; a device, a
// FIFO or a terminal is written straight into; a link keeps pointing where it did. A terminal
// gets the texts' control characters escaped; everything else the stored bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "runtime/fileset/install.h"
#include "tools/closed_output.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"
#include "tools/record_csv.h"
#include "tools/terminal_output.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data export [--dir D] [--guide G.csv] [--stats S.csv]\n\n"
    "Writes the data files of folder D (default: the current folder) as UTF-8 CSV with a header\n"
    "row, in the format import reads:\n"
    "  --guide G.csv     GRADIO.DAT, one operator per row\n"
    "  --stats S.csv     ESTADIST.DAT, one statistics record per row\n"
    "A file name '-' writes to standard output. A device or FIFO is written straight into; a\n"
    "symbolic link stays, and the file it points to is replaced. On a terminal, control\n"
    "characters in the texts are shown escaped (\\x1b); anywhere else they are kept.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},
    OptionSpec{"guide", true},
    OptionSpec{"stats", true},
};

// Writes every record of `layout` to `out`; false (reported) on any failure.
bool export_records(std::string_view cmd, const rt::FileLayout& layout,
                    const std::filesystem::path& dir, std::ostream& out,
                    Controls controls = Controls::Kept) {
    write_header(layout, out);
    std::string error;
    std::int32_t bad_pos = 0;
    const rt::Status s =
        rt::for_each_record(layout, dir, [&](std::int32_t pos, const void* record) {
            if (!write_record(layout, static_cast<const char*>(record), out, error, controls)) {
                bad_pos = pos;
                return false;
            }
            return static_cast<bool>(out);  // a failed write ends the pass; the caller says so
        });
    if (!s.ok()) {
        report(cmd, describe(layout, s));
        return false;
    }
    if (bad_pos != 0) {
        report(cmd, layout.dos_name + ": record " + std::to_string(bad_pos) + ": " + error);
        return false;
    }
    return true;
}

bool export_to(std::string_view cmd, const rt::FileLayout& layout, const std::filesystem::path& dir,
               const std::string& target) {
    if (target == "-") {
        const bool ok = export_records(cmd, layout, dir, std::cout, controls_for_stdout());
        std::cout.flush();
        if (ok && !std::cout) {
            end_if_reader_gone(STDOUT_FILENO);
            report(cmd, "cannot write to standard output");
        }
        return ok && std::cout;
    }
    if (refuse_guide_file(cmd, dir, target)) return false;
    // Anything that is not a regular file (a device, a FIFO, a terminal, /dev/stdout) is written
    // straight into: putting a file in its place would replace the device itself.
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        report(cmd, "'" + target + "' is a folder");
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        std::ofstream out(target, std::ios::binary);
        if (!out) {
            report(cmd, "cannot open '" + target + "': " + std::strerror(errno));
            return false;
        }
        bool ok = export_records(cmd, layout, dir, out, controls_for_device(target));
        out.flush();
        if (ok && !out) {
            // Such as /dev/stdout into a pipe whose reader has gone.
            end_if_reader_gone(STDOUT_FILENO);
            report(cmd, "cannot write '" + target + "'");
            ok = false;
        }
        return ok;
    }
    // A regular file is replaced whole once the new one is complete; through a link, the file
    // it points to is, so the link stays.
    const std::filesystem::path real = rt::replace_target(target);
    const std::string aside = real.string() + ".part";
    bool ok;
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        if (!out) {
            report(cmd, "cannot create '" + target + "': " + std::strerror(errno));
            return false;
        }
        ok = export_records(cmd, layout, dir, out);
        out.flush();
        if (ok && !out) {
            report(cmd, "cannot write '" + target + "' (disk full?)");
            ok = false;
        }
    }
    std::error_code ec;
    if (ok && exists) {
        // The replacement keeps the permissions the file had.
        std::filesystem::permissions(aside, static_cast<std::filesystem::perms>(st.st_mode & 07777),
                                     ec);
    }
    if (ok) {
        std::filesystem::rename(aside, real, ec);
        if (ec) {
            report(cmd, "cannot write '" + target + "': " + ec.message());
            ok = false;
        }
    }
    if (!ok) std::filesystem::remove(aside, ec);
    return ok;
}

}  // namespace

std::span<const OptionSpec> export_options() {
    return kSpecs;
}

int export_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "export";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (!opts->has("guide") && !opts->has("stats"))
        return usage_error(cmd, "nothing to export: give --guide or --stats");
    if (opts->get("guide") == "-" && opts->get("stats") == "-")
        return usage_error(cmd, "only one table can go to standard output");
    const std::filesystem::path dir = opts->get("dir", ".");
    // The statistics alone need only their own file, named when it is missing.
    const bool folder_ok = opts->has("guide") ? guide_folder(cmd, dir, Needs::Guide)
                                              : existing_folder(cmd, dir) && recover(cmd, dir);
    if (!folder_ok) return kExitDataProblem;
    bool ok = true;
    if (opts->has("guide")) ok = export_to(cmd, gradio_layout(), dir, opts->get("guide")) && ok;
    if (opts->has("stats")) ok = export_to(cmd, estadist_layout(), dir, opts->get("stats")) && ok;
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
