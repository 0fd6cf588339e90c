// update: the guide brought up to date from the regulator's list. The list is sorted by call
// sign aside, merged with the guide in one pass in call-sign order, and the merged guide built
// aside and installed with the new date as one step, as import installs; the federation's own
// fields are kept where the list does not carry them.
#include <array>
#include <cstring>

#include "runtime/core/clock.h"
#include "runtime/fileset/install.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/import_companions.h"
#include "tools/list_side.h"
#include "tools/merge_run.h"
#include "tools/options.h"
#include "tools/problem_log.h"
#include "tools/record_csv.h"
#include "tools/source_options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data update [--dir D] --guide NEW.csv [--map F] [--date YYYY-MM-DD]\n"
    "                             [--dry-run] [--delete-missing] [--report F]\n"
    "                             [--format text|csv|json] [--delimiter C] [--encoding E]\n"
    "                             [--cut-long]\n\n"
    "Brings the guide in folder D (default: the current folder) up to date from a newer list\n"
    "of operators, matched by call sign (SENAL):\n"
    "  --guide NEW.csv   the newer list (a CSV file; see import, and --map below)\n"
    "  --map F           the guide's fields from the columns the map file F names\n"
    "  --date DATE       the date the guide is brought up to date (default: today)\n"
    "  --dry-run         write the report and change nothing\n"
    "  --delete-missing  delete the operators the list no longer holds (otherwise kept)\n"
    "  --report F        write the report to F (the counts then go to standard error)\n"
    "  --format FORMAT   the report as text (default), csv or json\n"
    "  --delimiter C     the field delimiter (default: ',' ';' or tab, from the header line)\n"
    "  --encoding E      utf-8 (default), windows-1252 or latin-1\n"
    "  --cut-long        cut a text longer than its field, and say so, instead of refusing it\n\n"
    "The fields the list carries replace the guide's; the fields it does not carry (no column,\n"
    "or not in the map) keep the guide's values. New call signs are added; a call sign that\n"
    "left the list is reported as no longer listed and kept. A licence number (LIC) that left\n"
    "under one call sign and came under another is a change of call sign: the operator keeps\n"
    "all his fields. The report gives the counts, then one line per operator and changed\n"
    "field. Any bad row, blank call sign or call sign given twice is reported, and then\n"
    "nothing is written; otherwise the new guide and FECHA.DAT are installed as one step.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},       OptionSpec{"guide", true},
    OptionSpec{"map", true},       OptionSpec{"date", true},
    OptionSpec{"dry-run", false},  OptionSpec{"delete-missing", false},
    OptionSpec{"report", true},    OptionSpec{"format", true},
    OptionSpec{"delimiter", true}, OptionSpec{"encoding", true},
    OptionSpec{"cut-long", false},
};

constexpr std::string_view kStage = rt::kImportStage;

// The merged guide built aside, its duplicates of a unique key reported.
rt::Status build_merged(upd::Merge& merge, const Staging& staging, ProblemLog& problems) {
    const rt::FileLayout& layout = gradio_layout();
    rt::CreateOptions options = staging.options();
    std::int64_t n = 0;
    options.on_duplicate = [&](int key, std::int64_t, std::int64_t, const void* record) {
        const auto* r = static_cast<const char*>(record);
        problems.report("the updated guide would hold " +
                        key_text(layout, static_cast<std::size_t>(key - 1), r) +
                        " twice (the second time for " +
                        report_text(guide_merge_fields().call_sign, r) + ")");
    };
    return rt::create_file(layout, staging.dir,
                           rt::TaggedRecordSource([&](void* record, std::int64_t& tag) {
                               tag = ++n;
                               return merge.next(static_cast<char*>(record));
                           }),
                           options);
}

}  // namespace

std::span<const OptionSpec> update_options() {
    return kSpecs;
}

int update_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "update";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (!opts->has("guide")) return usage_error(cmd, "give the newer list with --guide");
    auto target = report_target(cmd, *opts, exit_code);
    if (!target) return exit_code;
    std::string date_record = blank_record(fecha_layout());
    const std::string date = opts->has("date") ? opts->get("date") : std::string();
    if (opts->has("date")) {
        const std::string why = field_from_csv(fecha_layout().fields[0], date, date_record.data());
        if (!why.empty()) return usage_error(cmd, "--date: " + why);
    } else {
        const rt::Int32 today(rt::clock().today());
        std::memcpy(date_record.data() + fecha_layout().fields[0].offset, today.b.data(), 4);
    }
    auto source = source_options(cmd, *opts, exit_code);
    if (!source) return exit_code;

    const std::filesystem::path dir = opts->get("dir", ".");
    const bool dry_run = opts->has("dry-run");
    if (!guide_folder(cmd, dir, Needs::Guide)) return kExitDataProblem;
    if (!target->file.empty() && refuse_guide_file(cmd, dir, target->file)) return kExitDataProblem;
    // As import: no other program changes the folder meanwhile, and none has it open.
    rt::FolderLock lock;
    if (!dry_run && !lock_for_change(cmd, dir, false, lock)) return kExitDataProblem;

    ProblemLog problems(cmd);
    const std::string csv = opts->get("guide");
    // The guide first: its side may sort itself while the list is read. A failure to open it is
    // said after the list's problems, as it comes second.
    upd::GuideSide guide;
    const rt::Status opened = guide.open(gradio_layout(), dir, GRA_KEY_SENAL);
    ReadList list = read_list(cmd, csv, *source, problems);
    if (!list.side) {
        problems.finish();
        report(cmd, "nothing written");
        return kExitDataProblem;
    }
    if (const rt::Status& s = opened; !s.ok()) {
        report(cmd, describe(gradio_layout(), s));
        report(cmd, "nothing written");
        return kExitDataProblem;
    }
    upd::Report report_lines;
    upd::Merge merge(gradio_layout(), guide_merge_fields(), guide, *list.side,
                     opts->has("delete-missing"), report_text, report_lines);
    const Staging staging{cmd, dir, std::string(kStage)};
    std::vector<const rt::FileLayout*> built;
    rt::Status s;
    if (dry_run) {
        std::string record(gradio_layout().record_size, ' ');
        while (merge.next(record.data())) {
        }
    } else {
        built.push_back(&gradio_layout());
        s = build_merged(merge, staging, problems);
    }
    if (s.ok()) s = merge.status();
    if (!s.ok() || problems.count() > 0) {
        if (!s.ok() && !(s.number == rt::err::kDuplicateKey && problems.count() > 0))
            report(cmd, describe(gradio_layout(), s));
        for (const rt::FileLayout* layout : built) rt::remove_staged(*layout, dir, staging.suffix);
        problems.finish();
        report(cmd, "nothing written");
        return kExitDataProblem;
    }
    const std::string title = std::string(dry_run ? "Dry run of the update" : "Update") +
                              " of the guide in folder '" + dir.string() + "' from '" + csv + "'";
    if (dry_run) {
        const bool ok = write_report_to(cmd, *target, title, report_lines);
        report(cmd, report_lines.summary());
        report(cmd, "dry run: nothing written");
        return ok ? kExitOk : kExitDataProblem;
    }
    built.push_back(&fecha_layout());
    s = rt::create_file(fecha_layout(), dir, {date_record}, staging.options());
    if (!s.ok()) return staging.abandon(fecha_layout(), s, built);
    // A guide without its statistics file gets an empty one, as import gives it.
    for (const Companion& c : import_companions(dir, true, false, true)) {
        built.push_back(c.layout);
        s = rt::create_file(*c.layout, dir, c.records, staging.options());
        if (!s.ok()) return staging.abandon(*c.layout, s, built);
    }
    // The report first: an update whose report cannot be written is not made.
    if (!write_report_to(cmd, *target, title, report_lines)) {
        for (const rt::FileLayout* layout : built) rt::remove_staged(*layout, dir, staging.suffix);
        report(cmd, "nothing written");
        return kExitDataProblem;
    }
    if (!staging.install(built)) return kExitDataProblem;
    report(cmd, report_lines.summary());
    if (merge.kept_without_call_sign() > 0)
        report(cmd, std::to_string(merge.kept_without_call_sign()) +
                        " operators without a call sign kept as they were");
    std::string shown;
    std::string ignored;
    field_to_csv(fecha_layout().fields[0], date_record.data(), shown, ignored);
    report(cmd, "GRADIO.DAT brought up to date on " + shown);
    return kExitOk;
}

}  // namespace tools
