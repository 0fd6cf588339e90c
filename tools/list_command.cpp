// list: the operators whose licence has expired or expires soon, and the radio clubs' bureau
// counts, as the pages of the listings (text or PDF, through the same report engine) or as CSV
// or JSON.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

#include "data/search_fold.h"
#include "print/formats/listing_formats.h"
#include "print/licence_lists.h"
#include "print/listing.h"
#include "runtime/core/clock.h"
#include "runtime/core/cp850.h"
#include "runtime/core/visible.h"
#include "tools/closed_output.h"
#include "tools/commands.h"
#include "tools/csv.h"
#include "tools/data_files.h"
#include "tools/json_text.h"
#include "tools/listing_output.h"
#include "tools/options.h"
#include "tools/record_csv.h"
#include "tools/terminal_output.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data list [--dir D] expired|expiring [--within DAYS] [--date YYYY-MM-DD]\n"
    "                           [--zone Z | --club NAME] [--format text|csv|json|pdf]\n"
    "                           [--paper a4|letter] [--output F]\n"
    "       guiaradio-data list [--dir D] bureaus [--date YYYY-MM-DD] [--format ...] [--output "
    "F]\n\n"
    "expired: the operators of the guide in folder D (default: the current folder) whose licence\n"
    "(VENCI) has expired on the date (default: today); an expiry left blank counts as expired.\n"
    "expiring: those whose licence is valid on the date and expires within DAYS days of it\n"
    "(default 30). Both in zone and suffix order, with call sign, name, club and expiry; --zone\n"
    "keeps one zone, --club one radio club (case and accents aside; an empty NAME keeps the\n"
    "operators without a club).\n"
    "bureaus: one line per radio club with its members, those of them whose licence has expired,\n"
    "and those with an address for direct cards; then the operators without a club (whose cards\n"
    "all go direct) and the total.\n"
    "  --format text     the pages of the listings, as UTF-8 text (default)\n"
    "  --format pdf      the same pages as a PDF document (--paper a4|letter)\n"
    "  --format csv      a header row, then one row each; dates YYYY-MM-DD\n"
    "  --format json     an array of objects\n"
    "The output goes to standard output or to file F (created or replaced).\n\n"
    "Exit status: 0 listed, 1 the files could not be read or the output could not be written,\n"
    "2 usage error.\n";

constexpr std::array kSpecs = {OptionSpec{"dir", true},   OptionSpec{"within", true},
                               OptionSpec{"date", true},  OptionSpec{"zone", true},
                               OptionSpec{"club", true},  OptionSpec{"format", true},
                               OptionSpec{"paper", true}, OptionSpec{"output", true}};

enum class Kind { Expired, Expiring, Bureaus };
enum class Form { Text, Pdf, Csv, Json };

// What the command was asked, its values checked.
struct Request {
    Kind kind = Kind::Expired;
    Form form = Form::Text;
    LicenceQuery query;
    print_formats::Paper paper = print_formats::Paper::A4;
};

// A number of days from 0 to 36500.
bool parse_days(const std::string& v, std::int32_t& days) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), days);
    return !v.empty() && ec == std::errc{} && end == v.data() + v.size() && days >= 0 &&
           days <= 36500;
}

// The CSV text of the expiry in GRA (YYYY-MM-DD, empty for 0 or a day that is no date).
std::string expiry_csv() {
    static const rt::FieldDesc& venci = gradio_layout().fields[fields_named({"VENCI"})[0]];
    std::string out, error;
    if (!field_to_csv(venci, reinterpret_cast<const char*>(&GRA), out, error)) out.clear();
    return out;
}

// Sets `value` to what `name` names in `names`; false when it names nothing.
template <typename T, std::size_t N>
bool named(std::string_view name, const std::array<std::pair<std::string_view, T>, N>& names,
           T& value) {
    for (const auto& [n, v] : names)
        if (n == name) {
            value = v;
            return true;
        }
    return false;
}

// Checks the options into `r`; the usage error's text, or empty.
std::string read_request(std::string_view kind, const Options& opts, Request& r) {
    constexpr std::array<std::pair<std::string_view, Kind>, 3> kinds = {
        {{"expired", Kind::Expired}, {"expiring", Kind::Expiring}, {"bureaus", Kind::Bureaus}}};
    if (!named(kind, kinds, r.kind))
        return "'" + rt::visible_value(std::string(kind)) + "' is not expired, expiring or bureaus";
    r.query.expiring = r.kind == Kind::Expiring;

    constexpr std::array<std::pair<std::string_view, Form>, 4> forms = {
        {{"text", Form::Text}, {"pdf", Form::Pdf}, {"csv", Form::Csv}, {"json", Form::Json}}};
    if (!named(opts.get("format", "text"), forms, r.form))
        return "--format takes text, csv, json or pdf";
    if (opts.has("paper")) {
        if (r.form != Form::Pdf) return "--paper goes with --format pdf";
        const auto p = print_formats::paper_named(opts.get("paper"));
        if (!p) return "--paper takes a4 or letter";
        r.paper = *p;
    } else {
        r.paper = print_formats::default_paper();
    }

    r.query.day = rt::clock().today();
    if (opts.has("date")) {
        FechaRecord date{};
        const std::string why = field_from_csv(fecha_layout().fields[0], opts.get("date"),
                                               reinterpret_cast<char*>(&date));
        if (!why.empty() || date.FECHA.get() == 0)
            return "--date takes a date YYYY-MM-DD between 1801-01-01 and 2099-12-31";
        r.query.day = date.FECHA.get();
    }
    if (opts.has("within")) {
        if (r.kind != Kind::Expiring) return "--within goes with expiring";
        if (!parse_days(opts.get("within"), r.query.within))
            return "--within takes a number of days from 0 to 36500";
    }
    if (opts.has("zone") || opts.has("club")) {
        if (r.kind == Kind::Bureaus) return "--zone and --club go with expired or expiring";
        if (opts.has("zone") && opts.has("club")) return "give --zone or --club, not both";
    }
    if (opts.has("zone")) {
        std::string zone, error;
        if (!zone_option(opts, zone, error)) return error;
        r.query.zone = zone.empty() ? ' ' : zone[0];
    }
    if (opts.has("club")) {
        std::string club;
        if (!rt::try_cp850_from_utf8(opts.get("club"), club))
            return "--club: '" + rt::visible_value(opts.get("club")) +
                   "' holds a character the guide cannot";
        r.query.club = fold_search_text(rt::trim_right(club));
    }
    return {};
}

// The UTF-8 text of a code page 850 field, trailing blanks dropped.
template <std::size_t N>
std::string text_of(const Text<N>& t) {
    return rt::utf8_from_cp850(t.trimmed());
}

// The rows of the CSV and JSON outputs: named columns, each a text or a number.
struct Column {
    std::string_view name;
    std::string value;
    bool number = false;
};

// Writes rows as CSV (header first) or as a JSON array of objects.
class RowWriter {
  public:
    RowWriter(rt::Printer& out, Form form, bool escaped)
        : out_(out), form_(form), escaped_(escaped) {}

    void row(const std::vector<Column>& columns) {
        if (form_ == Form::Csv) {
            if (rows_ == 0) write_line(columns, true);
            write_line(columns, false);
        } else {
            std::string o = rows_ == 0 ? "[\n  {" : ",\n  {";
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) o += ", ";
                o += json_string(columns[i].name) + ": ";
                o += columns[i].number ? columns[i].value : json_string(columns[i].value);
            }
            out_.put(o + "}");
        }
        ++rows_;
    }

    void finish() {
        if (form_ == Form::Json) out_.put(rows_ == 0 ? "[]\n" : "\n]\n");
    }

  private:
    void write_line(const std::vector<Column>& columns, bool header) {
        std::vector<std::string> fields;
        for (const Column& c : columns) {
            std::string v = header ? std::string(c.name) : c.value;
            fields.push_back(escaped_ ? rt::visible(v) : v);
        }
        std::ostringstream line;
        write_csv_row(line, fields);
        out_.put(line.str());
    }

    rt::Printer& out_;
    Form form_;
    bool escaped_;
    long rows_ = 0;
};

std::vector<Column> bureau_columns(const BureauCounts& c, std::string_view club) {
    return {{"RADIOCLUB", std::string(club)},
            {"MEMBERS", std::to_string(c.members), true},
            {"EXPIRED", std::to_string(c.expired), true},
            {"WITH_ADDRESS", std::to_string(c.with_address), true}};
}

// The CSV or JSON rows of the request; the read error, or empty.
std::string write_rows(const Request& r, RowWriter& rows) {
    std::string error;
    if (r.kind == Kind::Bureaus) {
        BureauList list;
        error = count_bureaus(r.query.day, list);
        if (!error.empty()) return error;
        for (const BureauCounts& c : list.clubs)
            rows.row(bureau_columns(c, rt::utf8_from_cp850(c.club)));
        rows.row(bureau_columns(list.without_club, ""));
        rows.row(bureau_columns(list.total, "TOTAL"));
    } else {
        error = for_each_licence(r.query, [&] {
            const std::string venci = expiry_csv();
            rows.row({{"SENAL", text_of(GRA.SENAL)},
                      {"NOMBRES", text_of(GRA.NOMBRES)},
                      {"RADIOCLUB", text_of(GRA.RADIOCLUB)},
                      {"VENCI", venci.empty() && r.form == Form::Json ? "null" : venci,
                       r.form == Form::Json && venci.empty()}});
            return true;
        });
    }
    rows.finish();
    return error;
}

// Writes the request's CSV or JSON to `fd`; true when all was read and written.
bool write_table(const Request& r, int fd, const std::string& name, std::string_view cmd) {
    bool failed = false;
    rt::Printer out(fd, name, [&](std::string_view reason) {
        end_if_reader_gone(fd);
        report(cmd, name + ": " + std::string(reason));
        failed = true;
        return false;
    });
    RowWriter rows(out, r.form, controls_for(fd) == Controls::Escaped);
    const std::string error = write_rows(r, rows);
    if (!error.empty()) report(cmd, error);
    const bool closed = out.close();
    return error.empty() && closed && !failed && !out.abandoned();
}

}  // namespace

std::span<const OptionSpec> list_options() {
    return kSpecs;
}

int list_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "list";
    // The kind of list comes first; options may stand before and after it.
    std::vector<std::string> option_args;
    std::string kind;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("-") && kind.empty()) {
            kind = a;
            continue;
        }
        option_args.push_back(a);
        const bool takes_value =
            std::any_of(kSpecs.begin(), kSpecs.end(),
                        [&](const OptionSpec& o) { return a == "--" + std::string(o.name); });
        if (takes_value && i + 1 < args.size()) option_args.push_back(args[++i]);
    }
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, option_args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (kind.empty()) return usage_error(cmd, "give expired, expiring or bureaus");
    Request r;
    if (const std::string why = read_request(kind, *opts, r); !why.empty())
        return usage_error(cmd, why);
    if (r.form == Form::Pdf && !opts->has("output") && ::isatty(STDOUT_FILENO))
        return usage_error(cmd, "a PDF cannot go to a terminal: give --output F.pdf");

    const std::string output_path = opts->get("output", "");
    ListingOutput output(cmd, opts->get("dir", "."), opts->has("output") ? &output_path : nullptr);
    if (output.fd() < 0) return kExitDataProblem;
    const int fd = output.fd();
    bool ok = false;
    if (r.form == Form::Csv || r.form == Form::Json) {
        ok = write_table(r, fd, output.name(), cmd);
    } else {
        const print_formats::FormatOptions format{
            r.form == Form::Pdf ? print_formats::Format::Pdf : print_formats::Format::Text,
            r.paper};
        const print_formats::ListingRun run = [&r](rt::Printer& printer) -> std::string {
            if (r.kind != Kind::Bureaus) return print_licence_list(r.query, printer);
            BureauList list;
            std::string error = count_bureaus(r.query.day, list);
            if (error.empty()) print_bureau_list(list, r.query.day, printer);
            return error;
        };
        ok = print_formats::print_as(run, format, fd, output.name(), [&](std::string_view message) {
            end_if_reader_gone(fd);
            report(cmd, message);
        });
    }
    ok = output.close() && ok;
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
