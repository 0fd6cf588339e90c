// diff: the report of update between two guides, two lists, or one of each, writing nothing.
#include <array>
#include <memory>

#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/list_side.h"
#include "tools/merge_run.h"
#include "tools/options.h"
#include "tools/problem_log.h"
#include "tools/source_options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data diff (--dir D | --guide OLD.csv)\n"
    "                           (--other-dir D2 | --other-guide NEW.csv) [--map F]\n"
    "                           [--report F] [--format text|csv|json] [--delimiter C]\n"
    "                           [--encoding E] [--cut-long]\n\n"
    "Reports what differs from the first guide or list to the second, as update would report\n"
    "it, and writes nothing:\n"
    "  --dir D           the guide in folder D       --guide OLD.csv       a list\n"
    "  --other-dir D2    the guide in folder D2      --other-guide NEW.csv a list\n"
    "  --map F           read the lists' columns through the map file F\n"
    "  --report F        write the report to F (the counts then go to standard error)\n"
    "  --format FORMAT   the report as text (default), csv or json\n"
    "  --delimiter C     the lists' field delimiter (default: found from the header line)\n"
    "  --encoding E      the lists' encoding: utf-8 (default), windows-1252 or latin-1\n"
    "  --cut-long        cut a text longer than its field instead of refusing it\n\n"
    "Operators are matched by call sign; only the fields both sides carry are compared.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},         OptionSpec{"guide", true},     OptionSpec{"other-dir", true},
    OptionSpec{"other-guide", true}, OptionSpec{"map", true},       OptionSpec{"report", true},
    OptionSpec{"format", true},      OptionSpec{"delimiter", true}, OptionSpec{"encoding", true},
    OptionSpec{"cut-long", false},
};

// One side: a guide's folder or a list; null (reported) when it cannot be read.
struct OpenedSide {
    std::unique_ptr<upd::Side> side;
    std::string name;  // in words, for the title
};

OpenedSide open_side(std::string_view cmd, const Options& opts, const std::string& dir_option,
                     const std::string& list_option, SourceOptions& source, ProblemLog& problems) {
    OpenedSide out;
    if (opts.has(dir_option)) {
        const std::filesystem::path dir = opts.get(dir_option);
        out.name = "the guide in folder '" + dir.string() + "'";
        if (!guide_folder(cmd, dir, Needs::Guide)) return out;
        auto guide = std::make_unique<upd::GuideSide>();
        if (const rt::Status s = guide->open(gradio_layout(), dir, GRA_KEY_SENAL); !s.ok()) {
            report(cmd, describe(gradio_layout(), s));
            return out;
        }
        out.side = std::move(guide);
        return out;
    }
    const std::string csv = opts.get(list_option);
    out.name = "'" + csv + "'";
    ReadList list = read_list(cmd, csv, source, problems);
    out.side = std::move(list.side);
    return out;
}

}  // namespace

std::span<const OptionSpec> diff_options() {
    return kSpecs;
}

int diff_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "diff";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    if (opts->has("dir") == opts->has("guide"))
        return usage_error(cmd, "give the first side with either --dir or --guide");
    if (opts->has("other-dir") == opts->has("other-guide"))
        return usage_error(cmd, "give the second side with either --other-dir or --other-guide");
    auto target = report_target(cmd, *opts, exit_code);
    if (!target) return exit_code;
    auto source = source_options(cmd, *opts, exit_code);
    if (!source) return exit_code;
    for (const char* d : {"dir", "other-dir"})
        if (opts->has(d) && !target->file.empty() &&
            refuse_guide_file(cmd, opts->get(d), target->file))
            return kExitDataProblem;

    ProblemLog problems(cmd);
    OpenedSide older = open_side(cmd, *opts, "dir", "guide", *source, problems);
    OpenedSide newer;
    if (older.side) newer = open_side(cmd, *opts, "other-dir", "other-guide", *source, problems);
    if (!older.side || !newer.side) {
        problems.finish();
        return kExitDataProblem;
    }
    upd::Report lines;
    upd::Merge merge(gradio_layout(), guide_merge_fields(), *older.side, *newer.side, false,
                     report_text, lines);
    std::string record(gradio_layout().record_size, ' ');
    while (merge.next(record.data())) {
    }
    if (!merge.status().ok()) report(cmd, describe(gradio_layout(), merge.status()));
    if (!merge.status().ok() || problems.count() > 0) {
        problems.finish();
        return kExitDataProblem;
    }
    const bool ok = write_report_to(cmd, *target,
                                    "Differences from " + older.name + " to " + newer.name, lines);
    report(cmd, lines.summary());
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
