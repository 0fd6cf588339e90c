// labels: QSL address labels of the guide's operators as a PDF of label sheets, in the bureau's
// order (by club, with a header label before each club) or by town for the cards that go by
// post, or in call-sign order.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <utility>

#include "data/search_fold.h"
#include "print/labels/label_order.h"
#include "print/labels/label_pdf.h"
#include "print/labels/label_sheet.h"
#include "print/labels/label_stream.h"
#include "print/labels/qsl_label.h"
#include "print/listing.h"
#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/report/printer.h"
#include "runtime/textindex/text_search.h"
#include "tools/closed_output.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/listing_output.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data labels [--dir D] [--zone Z | --club NAME | --find WORDS | --calls "
    "FILE]\n"
    "                             [--route bureau|direct|all] [--order route|call]\n"
    "                             [--sheet NAME | --sheet WxH:COLSxROWS:TOP,LEFT[,HGAP,VGAP]]\n"
    "                             [--start N] [--strict] [--output F]\n\n"
    "Prints a QSL label for each operator of the guide in folder D (default: the current\n"
    "folder) as a PDF of label sheets: the call sign, the name, then \"VIA BURÓ\" and the radio\n"
    "club for an operator with a club, else the address his cards go to directly (street and\n"
    "commune when his QSL field is S, else box and city). The PDF goes to standard output, or to\n"
    "file F (created or replaced); never to a terminal.\n"
    "  --zone Z          only the operators of zone Z\n"
    "  --club NAME       only the members of radio club NAME (case and accents do not count)\n"
    "  --find WORDS      only the operators whose text holds every word, as find finds them\n"
    "  --calls FILE      only the call signs listed in FILE, one a line ('#' starts a comment)\n"
    "  --route R         bureau: members of a club; direct: the others; all (the default)\n"
    "  --order O         route (the default): bureau labels by club, zone and suffix, each club\n"
    "                    after a header label with its number of labels, then direct labels by\n"
    "                    commune or city and call sign; call: call-sign order, no headers\n"
    "  --sheet S         l7159 (the default: A4, 3x8, 63.5x33.9 mm), l7160 (A4, 3x7,\n"
    "                    63.5x38.1 mm), 3664 (A4, 3x8, 70x33.8 mm), 5160 (US Letter, 3x10,\n"
    "                    2 5/8x1 in), or a custom A4 sheet: label size, grid, then the top and\n"
    "                    left margins and the gaps between labels, in mm "
    "(63.5x38.1:3x7:15.15,7.21,2.54,0)\n"
    "  --start N         the first label at position N of the first sheet (a half-used sheet)\n"
    "  --strict          a line that would be cut to fit its label is an error naming the\n"
    "                    operator, and nothing is printed\n"
    "Operators no card can reach (no club and a blank address) are left out and named on\n"
    "standard error.\n"
    "Exit status: 0 printed, 1 no label to print, a line cut under --strict, the files could not\n"
    "be read or the output could not be written, 2 usage error.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},     OptionSpec{"zone", true},   OptionSpec{"club", true},
    OptionSpec{"find", true},    OptionSpec{"calls", true},  OptionSpec{"route", true},
    OptionSpec{"order", true},   OptionSpec{"sheet", true},  OptionSpec{"start", true},
    OptionSpec{"strict", false}, OptionSpec{"output", true},
};

enum class Routes { All, Bureau, Direct };

// Which operators the command labels; nothing set: all of them.
struct Selection {
    std::optional<std::string> zone;                // code page 850
    std::optional<std::string> club;                // folded
    std::optional<std::vector<std::string>> words;  // code page 850
    std::optional<std::set<std::string>> calls;     // folded
    std::optional<std::set<std::string>> found;     // the call signs the words find, folded
};

// The call signs of FILE; false with `error` set when it cannot be read.
bool read_calls(const std::string& path, std::set<std::string>& calls, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        const std::string cp850 = rt::cp850_from_utf8(line);
        for (const std::string& w : rt::split_words(cp850)) calls.insert(fold_search_text(w));
    }
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

bool selected(const GradioRecord& r, const Selection& s) {
    if (s.zone && r.ZONA.view() != *s.zone) return false;
    if (s.club && fold_search_text(rt::trim(r.RADIOCLUB.view())) != *s.club) return false;
    if (!s.calls && !s.found) return true;
    const std::string call = fold_search_text(rt::trim(r.SENAL.view()));
    return (!s.calls || s.calls->contains(call)) && (!s.found || s.found->contains(call));
}

bool wanted(const labels::QslLabel& l, Routes routes) {
    if (l.route == labels::Route::None) return false;
    return routes == Routes::All ||
           (routes == Routes::Bureau) == (l.route == labels::Route::Bureau);
}

// The call signs of the operators --find finds in the guide in `dir`, folded, into `calls`;
// false when the guide could not be read, reported.
bool found_calls(std::string_view cmd, const std::filesystem::path& dir,
                 const std::vector<std::string>& words, std::set<std::string>& calls) {
    const rt::FileLayout& layout = gradio_layout();
    GradioRecord record;
    rt::IndexedFile file(layout, &record);
    file.set_directory(dir);
    file.open();
    auto failed = [&] {
        report(cmd,
               describe(layout, {file.error_number(), file.error_text(), file.error_detail()}));
        if (file.error_number() == rt::err::kRebuildKeys ||
            file.error_number() == rt::err::kInvalidKeyFile)
            report(cmd, "run 'guiaradio-data rebuild' first");
        return false;
    };
    if (file.error_number() != 0) return failed();
    rt::TextSearch search(file);
    search.set_words(words);
    std::vector<rt::SearchPlace> page;
    do {
        page = search.after(page.empty() ? nullptr : &page.back(), 500);
        if (file.error_number() != 0) return failed();
        for (const rt::SearchPlace& p : page) {
            file.get(p.pos);
            if (file.error_number() != 0) return failed();
            calls.insert(fold_search_text(rt::trim(record.SENAL.view())));
        }
    } while (page.size() == 500);
    return true;
}

// What a pass over the guide met besides the labels it draws.
struct Met {
    // The operators no card can reach: the call sign's field as the guide orders it, and as shown.
    std::vector<std::pair<std::string, std::string>> unreachable;
    std::set<std::string> calls;  // with --calls: the listed ones met, folded
};

// Reports what `met` holds, the way the guide orders call signs; false when there is no label.
bool report_met(std::string_view cmd, Met& met, const Selection& sel, const labels::LabelTally& t) {
    std::sort(met.unreachable.begin(), met.unreachable.end());
    for (const auto& [key, call] : met.unreachable)
        report(cmd, call + ": left out, no club and a blank address");
    if (!met.unreachable.empty())
        report(cmd, std::to_string(met.unreachable.size()) +
                        " operators left out: no card can reach them");
    if (sel.calls)
        for (const std::string& call : *sel.calls)
            if (!met.calls.contains(call)) report(cmd, call + ": not in the guide");
    if (t.labels == 0) {
        report(cmd, "no label to print");
        return false;
    }
    return true;
}

}  // namespace

std::span<const OptionSpec> labels_options() {
    return kSpecs;
}

int labels_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "labels";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;

    Selection sel;
    int selections = 0;
    for (const char* name : {"zone", "club", "find", "calls"}) selections += opts->has(name);
    if (selections > 1) return usage_error(cmd, "give one of --zone, --club, --find and --calls");
    std::string bytes, error;
    if (opts->has("zone")) {
        if (!zone_option(*opts, bytes, error)) return usage_error(cmd, error);
        sel.zone = bytes.empty() ? std::string(" ") : bytes;
    }
    if (opts->has("club")) {
        if (!rt::try_cp850_from_utf8(opts->get("club"), bytes))
            return usage_error(cmd, "--club: no radio club has that name");
        sel.club = fold_search_text(rt::trim(bytes));
    }
    if (opts->has("find")) {
        if (!rt::try_cp850_from_utf8(opts->get("find"), bytes))
            return usage_error(cmd, "--find: '" + opts->get("find") + "' is not text of the guide");
        sel.words = rt::split_words(bytes);
        if (const std::string why = search_words_problem(sel.words->size()); !why.empty())
            return usage_error(cmd, "--find: " + why);
    }
    Routes routes = Routes::All;
    if (opts->has("route")) {
        const std::string r = opts->get("route");
        if (r == "bureau")
            routes = Routes::Bureau;
        else if (r == "direct")
            routes = Routes::Direct;
        else if (r != "all")
            return usage_error(cmd, "--route takes bureau, direct or all");
    }
    labels::Order order = labels::Order::Route;
    if (opts->has("order")) {
        const std::string o = opts->get("order");
        if (o == "call")
            order = labels::Order::Call;
        else if (o != "route")
            return usage_error(cmd, "--order takes route or call");
    }
    error.clear();
    const auto sheet = labels::sheet_named(opts->get("sheet", "l7159"), error);
    if (!sheet) return usage_error(cmd, error);
    int start = 1;
    if (opts->has("start")) {
        const std::string v = opts->get("start");
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), start);
        if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || start < 1 ||
            start > sheet->per_sheet())
            return usage_error(cmd, "--start: '" + v + "' is not a position from 1 to " +
                                        std::to_string(sheet->per_sheet()) + " of the sheet");
    }
    if (!opts->has("output") && ::isatty(STDOUT_FILENO))
        return usage_error(cmd, "a PDF cannot go to a terminal: give --output F.pdf");
    if (opts->has("calls")) {
        sel.calls.emplace();
        if (!read_calls(opts->get("calls"), *sel.calls, error)) {
            report(cmd, error);
            return kExitDataProblem;
        }
    }

    const std::filesystem::path dir = opts->get("dir", ".");
    if (!guide_folder(cmd, dir, Needs::Guide)) return kExitDataProblem;
    if (sel.words) {
        sel.found.emplace();
        if (!found_calls(cmd, dir, *sel.words, *sel.found)) return kExitDataProblem;
    }

    // Each pass reads the guide through the sorter: the labels are never all held at once.
    Met met;
    labels::LabelPass pass;
    pass.order = order;
    pass.headers = order == labels::Order::Route;
    pass.keep = [&](const GradioRecord& r, const labels::QslLabel& l) {
        if (!selected(r, sel)) return false;
        if (l.route == labels::Route::None) {
            // The call sign's key: its bytes, a-z as capitals.
            std::string key = r.SENAL.str();
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            met.unreachable.emplace_back(std::move(key), l.call);
        }
        const bool keep = wanted(l, routes);
        if (sel.calls && (keep || l.route == labels::Route::None)) met.calls.insert(l.call_key);
        return keep;
    };
    auto run = [&](const labels::LabelPass& p) {
        met = {};
        const rt::Status s = labels::stream_labels(dir, p);
        if (!s.ok()) report(cmd, describe(gradio_layout(), s));
        return s.ok();
    };

    try {
        bool reported = false;
        if (opts->has("strict")) {
            labels::LabelFitter fitter(*sheet);
            bool any = false;
            int cut = 0;
            labels::LabelPass check = pass;
            check.before = [&](const labels::LabelTally& t) {
                reported = true;
                return any = report_met(cmd, met, sel, t);
            };
            check.draw = [&](const std::vector<std::string>& lines, const std::string& who) {
                if (!fitter.cuts(lines)) return true;
                ++cut;
                report(cmd, (who.empty() ? "the header of " + lines[0] : who) +
                                ": a line does not fit its label");
                return true;
            };
            if (!run(check) || !any) return kExitDataProblem;
            if (cut > 0) {
                report(cmd, std::to_string(cut) + " labels would be cut; nothing printed");
                return kExitDataProblem;
            }
        }

        // The output is made once there is something to print.
        const std::string path = opts->get("output");
        std::optional<OutputTarget> output;
        std::optional<rt::Printer> device;
        std::optional<labels::LabelPdf> pdf;
        bool write_failed = false, ok = true;
        long long count = 0;
        pass.before = [&](const labels::LabelTally& t) {
            if (!reported && !report_met(cmd, met, sel, t)) return ok = false;
            count = t.labels;
            output.emplace(cmd, dir, opts->has("output") ? &path : nullptr);
            if (output->fd() < 0) return ok = false;
            // The printer device buffers the PDF's small pieces and writes them out whole.
            device.emplace(output->fd(), output->name(), [&](std::string_view reason) {
                end_if_reader_gone(output->fd());  // a pipe or FIFO whose reader left: a quiet end
                report(cmd, "cannot write to " + output->name() + ": " + std::string(reason));
                write_failed = true;
                return false;
            });
            pdf.emplace(*sheet, start, [&](std::string_view b) { return device->put(b); });
            return true;
        };
        pass.draw = [&](const std::vector<std::string>& lines, const std::string&) {
            return ok = pdf->add(lines);
        };
        if (!run(pass) || !pdf) return kExitDataProblem;
        const std::string finished = pdf->finish();
        const bool flushed = device->close() && !device->abandoned();
        if (!finished.empty() && !write_failed)
            report(cmd, "cannot write to " + output->name() + ": " + finished);
        bool written = ok && finished.empty() && flushed && !write_failed;
        if (!output->close()) written = false;
        if (!written) return kExitDataProblem;
        report(cmd, std::to_string(count) + " labels on " + std::to_string(pdf->pages()) +
                        (pdf->pages() == 1 ? " sheet" : " sheets"));
        return kExitOk;
    } catch (const std::exception& e) {  // the fonts cannot be found or used
        report(cmd, e.what());
        return kExitDataProblem;
    }
}

}  // namespace tools
