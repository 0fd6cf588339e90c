// import: CSV tables to the data files. Every row is checked before anything is written; the new
// files are built aside under a temporary suffix and renamed into place only when all are built.
#include <array>
#include <fstream>
#include <iostream>
#include <optional>

#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"
#include "tools/problem_log.h"
#include "tools/record_csv.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data import [--dir D] [--guide G.csv] [--stats S.csv]\n"
    "                             [--date YYYY-MM-DD] [--replace] [--allow-empty]\n\n"
    "Creates the data files in folder D (default: the current folder) with all their key files:\n"
    "  --guide G.csv     GRADIO.DAT, one operator per row\n"
    "  --stats S.csv     ESTADIST.DAT, one statistics record per row\n"
    "  --date DATE       FECHA.DAT, the date of the guide's last update\n"
    "  --replace         replace data files that already exist (otherwise they are kept)\n"
    "  --allow-empty     let a CSV without records replace a data file that holds some\n\n"
    "The CSV files are UTF-8 with a header row naming the fields (LIC,C,CL,VENCI,SENAL,... or\n"
    "CAMPO1,CAMPO2,TOTAL,REGION,...) in any order; a missing column is blank or 0; dates are\n"
    "YYYY-MM-DD or empty. Every bad row is reported as file:line: reason, and then nothing is\n"
    "written (the first 100 problems are shown, then how many more there were).\n";

constexpr std::string_view kStage = ".importing";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},  OptionSpec{"guide", true},    OptionSpec{"stats", true},
    OptionSpec{"date", true}, OptionSpec{"replace", false}, OptionSpec{"allow-empty", false},
};

// The records for one data file, from its CSV or from --date.
struct Planned {
    const rt::FileLayout* layout;
    std::vector<std::string> records;
};

// A CSV without records would empty a data file that holds some: said, and true, then.
bool refuse_emptying(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir, const std::string& csv) {
    std::int64_t held = 0;
    if (!rt::count_records(layout, dir, held).ok() || held == 0) return false;
    report(cmd, "'" + csv + "' holds no records: it would empty " + layout.dos_name + " of its " +
                    std::to_string(held) + (held == 1 ? " record" : " records") +
                    " (--allow-empty allows it)");
    return true;
}

}  // namespace

int import_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "import";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (!opts->has("guide") && !opts->has("stats") && !opts->has("date"))
        return usage_error(cmd, "nothing to import: give --guide, --stats or --date");

    std::optional<std::string> date_record;
    if (opts->has("date")) {
        date_record = blank_record(fecha_layout());
        const std::string why =
            field_from_csv(fecha_layout().fields[0], opts->get("date"), date_record->data());
        if (!why.empty()) return usage_error(cmd, "--date: " + why);
    }

    const std::filesystem::path dir = opts->get("dir", ".");
    const bool replace = opts->has("replace");
    const bool allow_empty = opts->has("allow-empty");
    ProblemLog problems(cmd);
    bool ok = true;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        report(cmd, "folder '" + dir.string() + "' does not exist");
        return kExitDataProblem;
    }

    std::vector<Planned> plan;
    auto add_table = [&](const rt::FileLayout& layout, const std::string& csv) {
        if (!replace && report_existing(cmd, layout, dir)) ok = false;
        std::ifstream in(csv, std::ios::binary);
        if (!in) {
            report(cmd, "cannot open '" + csv + "'");
            ok = false;
            return;
        }
        Table t = read_table(layout, in, csv);
        if (in.bad()) t.errors.push_back(csv + ": read error");
        for (const auto& e : t.errors) problems.line(e);
        if (!t.errors.empty()) ok = false;
        if (t.errors.empty() && t.records.empty() && !allow_empty &&
            refuse_emptying(cmd, layout, dir, csv))
            ok = false;
        plan.push_back({&layout, std::move(t.records)});
    };
    if (opts->has("guide")) add_table(gradio_layout(), opts->get("guide"));
    if (opts->has("stats")) add_table(estadist_layout(), opts->get("stats"));
    if (date_record) {
        if (!replace && std::filesystem::exists(rt::data_file_path(fecha_layout(), dir), ec)) {
            report(cmd, rt::data_file_path(fecha_layout(), dir).string() +
                            " already exists (--replace replaces it)");
            ok = false;
        }
        plan.push_back({&fecha_layout(), {*date_record}});
    }
    if (!ok) {
        problems.finish();
        report(cmd, "nothing written");
        return kExitDataProblem;
    }

    // Build every file aside; only when all are complete do they replace the old ones.
    const Staging staging{cmd, dir, std::string(kStage)};
    std::vector<const rt::FileLayout*> built;
    for (const Planned& p : plan) {
        built.push_back(p.layout);
        const rt::Status s = rt::create_file(*p.layout, dir, p.records, staging.options());
        if (!s.ok()) return staging.abandon(*p.layout, s, built);
    }
    for (const auto& p : plan) {
        if (!staging.install(*p.layout)) {
            ok = false;
            continue;
        }
        const std::size_t n = p.records.size();
        report(cmd,
               p.layout->dos_name + ": " + std::to_string(n) + (n == 1 ? " record" : " records"));
    }
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
