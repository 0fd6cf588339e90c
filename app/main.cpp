// guiaradio: the directory of licensed radio amateurs, on the data files of a folder (by default
// the current one).
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/shutdown.h"
#include "data/records.h"
#include "product/version.h"
#include "runtime/console/console.h"
#include "runtime/console/terminal_console.h"
#include "runtime/core/visible.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/report/printer.h"
#include "runtime/screen/window.h"
#include "runtime/storage/engine.h"

namespace {

constexpr const char* kVersion = "guiaradio " GUIARADIO_VERSION "\n" GUIARADIO_NOTICE;

constexpr const char* kHelp =
    "usage: guiaradio [--mono] [[--dir] D] [--help | --version]\n"
    "\n"
    "The guide of licensed radio amateurs: look-ups, detail forms, statistics and printed\n"
    "listings, in an 80x25 text screen. It reads GRADIO.DAT, FECHA.DAT and ESTADIST.DAT (and\n"
    "their key files) in folder D (default: the current folder); lost key files are rebuilt\n"
    "at start.\n"
    "\n"
    "Listings go to the printer named by GUIARADIO_PRINTER: a file or device path, or\n"
    "'|command' for a pipe (for example '|lp -o raw'); unset, they are appended to the file PRN\n"
    "in the current folder. A printer that takes nothing for GUIARADIO_PRINTER_TIMEOUT seconds\n"
    "(default 10) is reported on the screen.\n"
    "\n"
    "See guiaradio(1) for the keys of every screen.\n"
    "\n"
    "  --dir D    open the guide in folder D (D alone says the same)\n"
    "  --mono     draw without colours (also when NO_COLOR is set, or the terminal has fewer\n"
    "             than eight colours): bold, reverse and underline tell the colours apart\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n" GUIARADIO_REPORT_PROBLEMS;

// The folder named on the command line, when it can hold a guide; else the one line that says
// why not.
std::string folder_problem(const std::string& dir) {
    std::error_code ec;
    const auto st = std::filesystem::status(dir, ec);
    if (!std::filesystem::exists(st))
        return "folder '" + rt::visible_value(dir) + "' does not exist";
    if (!std::filesystem::is_directory(st))
        return "'" + rt::visible_value(dir) + "' is not a folder";
    return {};
}

int usage_error(const std::string& reason) {
    std::fprintf(stderr, "guiaradio: %s (see guiaradio --help)\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    rt::configure_storage();  // first: before any other SQLite call
    rt::TerminalOptions options;
    std::vector<std::string_view> args;
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--mono") {
            options.monochrome = true;
        } else if (a == "--dir" || a.starts_with("--dir=")) {
            if (folder) return usage_error("more than one folder given");
            if (a == "--dir" && i + 1 == argc) return usage_error("--dir needs a folder");
            folder = a == "--dir" ? std::string(argv[++i]) : std::string(a.substr(6));
        } else if (!a.empty() && a[0] != '-' && !folder) {
            folder = std::string(a);  // the folder alone, as `guiaradio D`
        } else {
            args.push_back(a);
        }
    }
    if (!args.empty()) {
        if (args.size() == 1 && !folder && (args[0] == "--help" || args[0] == "-h")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (args.size() == 1 && !folder && args[0] == "--version") {
            std::fputs(kVersion, stdout);
            return 0;
        }
        return usage_error("unexpected argument '" + rt::visible_value(args[0]) + "'");
    }
    if (folder) {
        if (folder->empty()) return usage_error("--dir needs a folder");
        const std::string why = folder_problem(*folder);
        if (!why.empty()) {
            std::fprintf(stderr, "guiaradio: %s\n", why.c_str());
            return 2;
        }
        for (rt::IndexedFile* file : {&GRADIO, &FECHA, &ESTADIST}) file->set_directory(*folder);
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fputs("guiaradio: needs a terminal: standard input and output must be a terminal\n",
                   stderr);
        return 1;
    }

    // A printer whose reader goes away is a device error, never the end of the program.
    rt::ignore_broken_pipes();
    int status = 0;
    std::string failure;
    try {
        std::unique_ptr<rt::Console> console = rt::make_terminal_console(options);
        rt::set_console(console.get());
        // The reads of one key's work share one read transaction, ended before every wait for
        // the user, so that another program's writes go through while this one waits.
        console->set_wait_hook([] { rt::IndexedFile::end_held_reads(); });
        rt::IndexedFile::hold_reads(true);
        try {
            status = MAIN_PROCEDURE();
        } catch (const rt::ProgramExit& e) {
            status = e.status;
            failure = e.report;
        }
        close_data_files();
        rt::set_console(nullptr);
    } catch (const rt::UnusableTerminal& e) {
        failure = std::string(e.what()) + "\n";
        status = 2;
    } catch (const std::exception& e) {
        // The console is gone by now, so the terminal is restored before the message shows.
        rt::set_console(nullptr);
        close_data_files();
        failure = std::string(e.what()) + "\n";
        status = 1;
    }
    if (!failure.empty()) std::fprintf(stderr, "guiaradio: %s", failure.c_str());
    return status;
}
