// print: either listing of the guide to standard output or a file, through the same report
// engine and listing sequence as the program's print menu: as the printer's bytes, or as the
// pages they make, in text or PDF.
#include <unistd.h>

#include <array>

#include "print/formats/listing_formats.h"
#include "print/listing.h"
#include "runtime/core/cp850.h"
#include "tools/closed_output.h"
#include "tools/commands.h"
#include "tools/listing_output.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data print [--dir D] [--zone Z] [--output F] [--format raw|text|pdf]\n"
    "                            [--paper a4|letter]\n\n"
    "Prints the guide in folder D (default: the current folder) as the printer receives it:\n"
    "condensed print, 66-line pages of 55 operators, texts in code page 850. With --zone, only\n"
    "the operators of zone Z (one character; an empty value selects the blank zone). The bytes\n"
    "go to standard output, or to file F (created or replaced).\n\n"
    "--format raw (the default) writes the printer's bytes. --format text writes the pages they\n"
    "make on paper as UTF-8 text without printer codes: 66 lines a page, a form feed between\n"
    "pages. --format pdf writes the same pages as a PDF document in condensed DejaVu Sans Mono\n"
    "on A4 or Letter paper (--paper; default: PAPERSIZE, else /etc/papersize, else a4). Raw\n"
    "bytes are not written to a terminal unless --format raw is given; PDF never is.\n\n"
    "Exit status: 0 printed, 1 the files could not be read or the output could not be written,\n"
    "2 usage error.\n";

constexpr std::array kSpecs = {OptionSpec{"dir", true}, OptionSpec{"zone", true},
                               OptionSpec{"output", true}, OptionSpec{"format", true},
                               OptionSpec{"paper", true}};

}  // namespace

std::span<const OptionSpec> print_options() {
    return kSpecs;
}

int print_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "print";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    std::string zone, error;
    if (opts->has("zone") && !zone_option(*opts, zone, error)) return usage_error(cmd, error);

    print_formats::FormatOptions format;
    if (opts->has("format")) {
        const auto f = print_formats::format_named(opts->get("format"));
        if (!f) return usage_error(cmd, "--format takes raw, text or pdf");
        format.format = *f;
    }
    if (opts->has("paper")) {
        if (format.format != print_formats::Format::Pdf)
            return usage_error(cmd, "--paper goes with --format pdf");
        const auto p = print_formats::paper_named(opts->get("paper"));
        if (!p) return usage_error(cmd, "--paper takes a4 or letter");
        format.paper = *p;
    } else {
        format.paper = print_formats::default_paper();
    }
    // Printer codes or PDF bytes on a terminal would only garble it.
    if (!opts->has("output") && ::isatty(STDOUT_FILENO)) {
        if (format.format == print_formats::Format::Pdf)
            return usage_error(cmd, "a PDF cannot go to a terminal: give --output F.pdf");
        if (!opts->has("format"))
            return usage_error(cmd,
                               "standard output is a terminal and the listing holds printer "
                               "codes: give --output F, --format text to read it here, or "
                               "--format raw to send the bytes anyway");
    }

    const std::string output_path = opts->get("output", "");
    ListingOutput output(cmd, opts->get("dir", "."), opts->has("output") ? &output_path : nullptr);
    if (output.fd() < 0) return kExitDataProblem;
    const int fd = output.fd();
    ZONA_IMP = zone;
    bool ok = print_formats::print_guide_as(
        opts->has("zone") ? zone_listing() : full_listing(), format, fd, output.name(),
        [&](std::string_view message) {
            end_if_reader_gone(fd);  // a pipe or FIFO whose reader left: a quiet end
            report(cmd, message);
        });
    ok = output.close() && ok;
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
