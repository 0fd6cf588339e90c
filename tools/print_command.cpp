// print: either listing of the guide to standard output or a file, through the same report
// engine and listing sequence as the program's print menu.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "print/listing.h"
#include "runtime/core/cp850.h"
#include "tools/commands.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data print [--dir D] [--zone Z] [--output F]\n\n"
    "Prints the guide in folder D (default: the current folder) as the printer receives it:\n"
    "condensed print, 66-line pages of 55 operators, texts in code page 850. With --zone, only\n"
    "the operators of zone Z (one character; an empty value selects the blank zone). The bytes\n"
    "go to standard output, or to file F (created or replaced). Exit status: 0 printed, 1 the\n"
    "files could not be read or the output could not be written, 2 usage error.\n";

constexpr std::array kSpecs = {OptionSpec{"dir", true}, OptionSpec{"zone", true},
                               OptionSpec{"output", true}};

// Opens GRADIO and FECHA in `dir`; on failure reports it and closes what was opened.
bool open_files(std::string_view cmd, const std::filesystem::path& dir) {
    for (rt::IndexedFile* file : {&GRADIO, &FECHA}) {
        file->set_directory(dir);
        file->open();
        if (file->error_number() != 0) {
            std::string m = file->name() + ": " + file->error_text();
            if (file->error_number() == rt::err::kRebuildKeys)
                m += " (run 'guiaradio-data rebuild')";
            report(cmd, m);
            GRADIO.close();
            FECHA.close();
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const OptionSpec> print_options() {
    return kSpecs;
}

int print_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "print";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    std::string zone;
    if (opts->has("zone") && (!rt::try_cp850_from_utf8(opts->get("zone"), zone) || zone.size() > 1))
        return usage_error(cmd, "--zone takes one character");

    const std::filesystem::path dir = opts->get("dir", ".");
    if (!open_files(cmd, dir)) return kExitDataProblem;

    int fd = STDOUT_FILENO;
    std::string name = "standard output";
    if (opts->has("output")) {
        name = opts->get("output");
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            report(cmd, "cannot create '" + name + "': " + std::strerror(errno));
            GRADIO.close();
            FECHA.close();
            return kExitDataProblem;
        }
    }
    bool ok = true;
    {
        rt::Printer printer(fd, name, [&](std::string_view reason) {
            report(cmd, name + ": " + std::string(reason));
            return false;
        });
        const bool by_zone = opts->has("zone");
        ZONA_IMP = zone;
        const std::string read_error =
            print_guide(by_zone ? zone_listing() : full_listing(), printer, nullptr);
        if (!read_error.empty()) {
            report(cmd, read_error);
            ok = false;
        }
        if (!printer.close() || printer.abandoned()) ok = false;
    }
    if (fd != STDOUT_FILENO && ::close(fd) != 0) {
        report(cmd, name + ": " + std::strerror(errno));
        ok = false;
    }
    GRADIO.close();
    FECHA.close();
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
