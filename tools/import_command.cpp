// import: CSV tables to the data files. Every row is checked before anything is installed: the
// new files are built aside under a temporary suffix as the rows are read, and renamed into
// place only when every row of every table was good and all files are built.
#include <array>
#include <optional>

#include "runtime/fileset/install.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/import_companions.h"
#include "tools/import_table.h"
#include "tools/options.h"
#include "tools/problem_log.h"
#include "tools/record_csv.h"
#include "tools/source_options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data import [--dir D] [--guide G.csv] [--stats S.csv]\n"
    "                             [--date YYYY-MM-DD] [--replace] [--allow-empty] [--force]\n"
    "                             [--delimiter C] [--encoding E] [--map F] [--cut-long]\n\n"
    "Creates the data files in folder D (default: the current folder) with all their key files:\n"
    "  --guide G.csv     GRADIO.DAT, one operator per row\n"
    "  --stats S.csv     ESTADIST.DAT, one statistics record per row\n"
    "  --date DATE       FECHA.DAT, the date of the guide's last update\n"
    "  --replace         replace data files that already exist (otherwise they are kept)\n"
    "  --allow-empty     let a CSV without records replace a data file that holds some\n"
    "  --force           replace them even while guiaradio has them open (it then reopens them)\n\n"
    "When the folder holds a guide and no statistics or date file, an empty ESTADIST.DAT and a\n"
    "FECHA.DAT with no date are created too, so that guiaradio opens the folder.\n\n"
    "The CSV files are UTF-8 with a header row naming the fields (LIC,C,CL,VENCI,SENAL,... or\n"
    "CAMPO1,CAMPO2,TOTAL,REGION,...) in any order; a missing column is blank or 0; dates are\n"
    "YYYY-MM-DD or empty. Every bad row is reported as file:line: reason, and then nothing is\n"
    "written (the first 100 problems are shown, then how many more there were).\n\n"
    "Files from elsewhere:\n"
    "  --delimiter C     the field delimiter (default: ',' ';' or tab, from the header line)\n"
    "  --encoding E      utf-8 (default), windows-1252 or latin-1\n"
    "  --map F           the guide's fields from the columns the map file F names, with their\n"
    "                    conversions (see guiaradio-data(1), MAPS)\n"
    "  --cut-long        cut a text longer than its field, and say so, instead of refusing it\n";

constexpr std::string_view kStage = rt::kImportStage;

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},    OptionSpec{"guide", true},     OptionSpec{"stats", true},
    OptionSpec{"date", true},   OptionSpec{"replace", false},  OptionSpec{"allow-empty", false},
    OptionSpec{"force", false}, OptionSpec{"delimiter", true}, OptionSpec{"encoding", true},
    OptionSpec{"map", true},    OptionSpec{"cut-long", false},
};

// A CSV without records would empty a data file that holds some: said, and true, then.
bool refuse_emptying(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir, const std::string& csv) {
    // A count that fails is treated like a file with no records: neither gives a reason to refuse.
    // With 1 record held the message says "its 1 record", with 250 "its 250 records".
    std::int64_t held = 0;
    if (!rt::count_records(layout, dir, held).ok() || held == 0) return false;
    report(cmd, "'" + csv + "' holds no records: it would empty " + layout.dos_name + " of its " +
                    std::to_string(held) + (held == 1 ? " record" : " records") +
                    " (--allow-empty allows it)");
    return true;
}

}  // namespace

std::span<const OptionSpec> import_options() {
    return kSpecs;
}

int import_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "import";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (!opts->has("guide") && !opts->has("stats") && !opts->has("date"))
        return usage_error(cmd, "nothing to import: give --guide, --stats or --date");

    auto source = source_options(cmd, *opts, exit_code);
    if (!source) return exit_code;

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
    if (!existing_folder(cmd, dir) || !recover(cmd, dir)) return kExitDataProblem;

    // No other program changes the folder's files meanwhile, and none has them open.
    rt::FolderLock lock;
    if (!lock_for_change(cmd, dir, opts->has("force"), lock)) return kExitDataProblem;

    // Each table is read once, as a stream, into files built aside; only when every table is
    // good and every file complete do they replace the old ones.
    const Staging staging{cmd, dir, std::string(kStage)};
    std::vector<const rt::FileLayout*> built;
    std::vector<std::size_t> counts;
    auto add_table = [&](const rt::FileLayout& layout, const std::string& csv) {
        if (!replace && report_existing(cmd, layout, dir)) ok = false;
        const StagedTable t =
            stage_table(cmd, layout, csv, staging, problems, source->reading(layout));
        if (!t.ok) {
            ok = false;
            return;
        }
        built.push_back(&layout);
        counts.push_back(t.records);
        if (t.records == 0 && !allow_empty && refuse_emptying(cmd, layout, dir, csv)) ok = false;
    };
    if (opts->has("guide")) add_table(gradio_layout(), opts->get("guide"));
    if (opts->has("stats")) add_table(estadist_layout(), opts->get("stats"));
    if (date_record) {
        if (!replace && std::filesystem::exists(rt::data_file_path(fecha_layout(), dir), ec)) {
            report(cmd, rt::data_file_path(fecha_layout(), dir).string() +
                            " already exists (--replace replaces it)");
            ok = false;
        }
    }
    if (!ok) {
        for (const rt::FileLayout* layout : built) rt::remove_staged(*layout, dir, staging.suffix);
        problems.finish();
        report(cmd, "nothing written");
        return kExitDataProblem;
    }
    if (date_record) {
        built.push_back(&fecha_layout());
        counts.push_back(1);
        const rt::Status s =
            rt::create_file(fecha_layout(), dir, {*date_record}, staging.options());
        if (!s.ok()) return staging.abandon(fecha_layout(), s, built);
    }
    // A guide alone still gives a folder the program opens.
    const std::vector<Companion> companions =
        import_companions(dir, opts->has("guide"), opts->has("stats"), date_record.has_value());
    for (const Companion& c : companions) {
        built.push_back(c.layout);
        counts.push_back(c.records.size());
        const rt::Status s = rt::create_file(*c.layout, dir, c.records, staging.options());
        if (!s.ok()) return staging.abandon(*c.layout, s, built);
    }
    if (!staging.install(built)) return kExitDataProblem;
    for (std::size_t i = 0; i < built.size(); ++i) {
        const std::size_t n = counts[i];
        if (const Companion* c = companion_of(companions, *built[i])) {
            report(cmd, c->note);
            continue;
        }
        report(cmd,
               built[i]->dos_name + ": " + std::to_string(n) + (n == 1 ? " record" : " records"));
    }
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
