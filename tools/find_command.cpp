// find: the operators whose text holds every word, as the program's search window finds them,
// in call-sign order, as aligned text, as CSV in the import format, or as JSON.
#include <unistd.h>

#include <array>
#include <charconv>
#include <iostream>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/core/visible.h"
#include "runtime/textindex/text_search.h"
#include "tools/closed_output.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/json_text.h"
#include "tools/options.h"
#include "tools/record_csv.h"
#include "tools/terminal_output.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data find [--dir D] [--format text|csv|json] [--limit N] WORD...\n\n"
    "Lists the operators of the guide in folder D (default: the current folder) whose text holds\n"
    "every WORD: each word must occur inside the call sign, a name or surname, the street, box,\n"
    "commune, city, club, an e-mail, the telephone or the fax. Case and accents do not count\n"
    "(alvarez finds ÁLVAREZ, nunez finds NÚÑEZ); a word may be one or two letters. Operators\n"
    "follow the call-sign order of the guide. At most 64 words at once.\n"
    "  --format text     one aligned line each: call sign, name, commune, club, expiry (default)\n"
    "  --format csv      the import format with its header row (on a terminal, control\n"
    "                    characters in the texts are shown escaped, \\x1b)\n"
    "  --format json     an array of objects named by the fields, dates as YYYY-MM-DD\n"
    "  --limit N         at most N operators\n"
    "Words after '--' may start with '--'.\n"
    "Exit status: 0 operators found, 1 none found, 2 usage error or unreadable data files.\n";

static_assert(rt::TextSearch::kMaxWords == 64, "the help names the limit");

// separate() repeats these names to know which options take a value; one added only here would
// have its value read as a word.
constexpr std::array kSpecs = {
    OptionSpec{"dir", true},
    OptionSpec{"format", true},
    OptionSpec{"limit", true},
};

// An empty result has its own status, so a script can tell it from a failure to read or write.
constexpr int kExitNoneFound = 1;
constexpr int kExitTrouble = 2;

enum class Format { Text, Csv, Json };

// The CSV text of a field (texts trimmed UTF-8, numbers in decimal, dates YYYY-MM-DD or empty).
std::string field_text(const rt::FieldDesc& f, const char* record) {
    std::string out, error;
    // A value that cannot be converted counts as blank, so text and JSON output go on; CSV output
    // uses write_record() and stops instead.
    if (!field_to_csv(f, record, out, error)) out.clear();
    return out;
}

const rt::FieldDesc& field(const rt::FileLayout& layout, std::string_view name) {
    for (const rt::FieldDesc& f : layout.fields)
        if (f.name == name) return f;
    // An unknown name yields a field of size 0, which adds no characters in text_line(). It is
    // static because a reference to it is returned.
    static const rt::FieldDesc none{"", rt::FieldType::Text, 0, 0};
    return none;
}

// One aligned line: the fields at their full width, then the expiry date. A control
// character in the data reaches the terminal escaped, never raw.
std::string text_line(const rt::FileLayout& layout, const char* record) {
    std::string line;
    for (const char* name : {"SENAL", "NOMBRES", "POBLACION", "RADIOCLUB"}) {
        const rt::FieldDesc& f = field(layout, name);
        // Takes the raw bytes, padding included; the trimmed result of field_text() would not keep
        // the columns aligned.
        line += rt::visible(rt::utf8_from_cp850(std::string_view(record + f.offset, f.size)));
        line += "  ";
    }
    line += field_text(field(layout, "VENCI"), record);
    return std::string(rt::trim_right(line));
}

std::string json_object(const rt::FileLayout& layout, const char* record) {
    std::string out = "{";
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const rt::FieldDesc& f = layout.fields[i];
        if (i > 0) out += ", ";
        out += json_string(f.name) + ": ";
        const std::string v = field_text(f, record);
        // Numbers go out without quotes, so an empty one needs the 0 to keep the JSON valid.
        if (f.type == rt::FieldType::Int16 || f.type == rt::FieldType::Int32)
            out += v.empty() ? "0" : v;
        else if (f.type == rt::FieldType::Date && v.empty())
            out += "null";
        else
            out += json_string(v);
    }
    return out + "}";
}

// Splits the arguments into options (with their values) and words.
void separate(std::span<const std::string> args, std::vector<std::string>& options,
              std::vector<std::string>& words) {
    bool only_words = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone dash, an empty argument and a single-dash argument other than -h are words. So
        // --limit 5 nunez -- --x gives the options --limit and 5 and the words nunez and --x.
        if (only_words || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            only_words = true;
            continue;
        }
        options.push_back(a);
        const std::string_view name = std::string_view(a).substr(2);
        const bool takes_value = name == "dir" || name == "format" || name == "limit";
        // The next argument is taken as the value even if it starts with dashes. A form such as
        // --limit=5 matches no name above and is passed on whole.
        if (takes_value && i + 1 < args.size()) options.push_back(args[++i]);
    }
}

}  // namespace

std::span<const OptionSpec> find_options() {
    return kSpecs;
}

int find_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "find";
    std::vector<std::string> option_args, word_args;
    separate(args, option_args, word_args);
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, option_args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;

    Format format = Format::Text;
    const std::string f = opts->get("format", "text");
    if (f == "csv")
        format = Format::Csv;
    else if (f == "json")
        format = Format::Json;
    else if (f != "text")
        return usage_error(cmd, "--format: '" + f + "' is not text, csv or json");
    std::int64_t limit = -1;
    if (opts->has("limit")) {
        const std::string v = opts->get("limit");
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), limit);
        if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || limit < 1)
            return usage_error(cmd, "--limit: '" + v + "' is not a number of 1 or more");
    }
    // The words as the guide stores text (code page 850); one argument may hold several.
    std::vector<std::string> words;
    bool unmatchable = false;  // a character code page 850 lacks occurs in no record
    for (const std::string& a : word_args) {
        std::string bytes, bad;
        if (!rt::try_cp850_from_utf8(a, bytes, &bad)) {
            char32_t c = 0;
            if (bad.empty() || rt::decode_utf8(bad, 0, c) == 0)
                return usage_error(cmd, "'" + a + "' is not UTF-8 text");
            unmatchable = true;
            bytes = rt::cp850_from_utf8(a);
        }
        for (std::string& w : rt::split_words(bytes)) words.push_back(std::move(w));
    }
    if (const std::string why = search_words_problem(words.size()); !why.empty())
        return usage_error(cmd, why);

    const std::filesystem::path dir = opts->get("dir", ".");
    if (!guide_folder(cmd, dir, Needs::Guide)) return kExitTrouble;
    const rt::FileLayout& layout = gradio_layout();
    std::string record(layout.record_size, ' ');
    rt::IndexedFile file(layout, record.data());
    file.set_directory(dir);
    file.open();
    if (file.error_number() != 0) {
        rt::Status s{file.error_number(), file.error_text(), file.error_detail()};
        report(cmd, describe(layout, s));
        if (file.error_number() == rt::err::kRebuildKeys ||
            file.error_number() == rt::err::kInvalidKeyFile)
            report(cmd, "run 'guiaradio-data rebuild' first");
        return kExitTrouble;
    }
    rt::TextSearch search(file);
    search.set_words(words);

    std::ostream& out = std::cout;
    const Controls controls = controls_for_stdout();
    if (format == Format::Csv) write_header(layout, out);
    if (format == Format::Json) out << "[";
    std::int64_t written = 0;
    std::vector<rt::SearchPlace> page;
    std::string error;
    // The reads of a page (its results and their records) share one read transaction, ended
    // before the next page, so another program's writes go through between pages.
    rt::IndexedFile::hold_reads(true);
    struct HeldPerPage {
        ~HeldPerPage() { rt::IndexedFile::hold_reads(false); }
    } held;
    // A failed write ends the search: the output goes nowhere from then on.
    while (!unmatchable && (limit < 0 || written < limit) && out) {
        rt::IndexedFile::end_held_reads();
        page = search.after(page.empty() ? nullptr : &page.back(), 500);
        if (file.error_number() != 0) break;
        for (const rt::SearchPlace& p : page) {
            if (limit >= 0 && written >= limit) break;
            file.get(p.pos);
            if (file.error_number() != 0) break;
            if (format == Format::Text) {
                out << text_line(layout, record.data()) << '\n';
            } else if (format == Format::Csv) {
                if (!write_record(layout, record.data(), out, error, controls)) {
                    report(cmd,
                           layout.dos_name + ": record " + std::to_string(p.pos) + ": " + error);
                    return kExitTrouble;
                }
            } else {
                out << (written == 0 ? "\n  " : ",\n  ") << json_object(layout, record.data());
            }
            ++written;
            if (!out) break;
        }
        if (file.error_number() != 0 || page.size() < 500) break;
    }
    if (file.error_number() != 0) {
        rt::Status s{file.error_number(), file.error_text(), file.error_detail()};
        report(cmd, describe(layout, s));
        return kExitTrouble;
    }
    if (format == Format::Json) out << (written == 0 ? "]\n" : "\n]\n");
    out.flush();
    if (!out) {
        end_if_reader_gone(STDOUT_FILENO);
        report(cmd, "cannot write to standard output");
        return kExitTrouble;
    }
    return written > 0 ? kExitOk : kExitNoneFound;
}

}  // namespace tools
