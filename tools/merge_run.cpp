#include "tools/merge_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "data/records.h"
#include "tools/closed_output.h"
#include "tools/list_side.h"
#include "tools/record_csv.h"
#include "tools/terminal_output.h"

namespace tools {

upd::MergeFields guide_merge_fields() {
    const rt::FileLayout& layout = gradio_layout();
    return {static_cast<int>(field_index(layout, "SENAL")), GRA_KEY_SENAL,
            static_cast<int>(field_index(layout, "LIC"))};
}

std::string report_text(std::size_t field, const char* record) {
    std::string out, error;
    if (!field_to_csv(gradio_layout().fields[field], record, out, error)) return error;
    return out;
}

std::optional<ReportTarget> report_target(std::string_view cmd, const Options& opts,
                                          int& exit_code) {
    ReportTarget t;
    if (opts.has("format")) {
        const auto f = parse_report_format(opts.get("format"));
        if (!f) {
            exit_code = usage_error(
                cmd, "--format takes text, csv or json, not '" + opts.get("format") + "'");
            return std::nullopt;
        }
        t.format = *f;
    }
    t.file = opts.get("report");
    if (opts.has("report") && t.file.empty()) {
        exit_code = usage_error(cmd, "--report needs a file name");
        return std::nullopt;
    }
    return t;
}

bool write_report_to(std::string_view cmd, const ReportTarget& target, const std::string& title,
                     upd::Report& report) {
    rt::Status s = report.sort();
    if (!s.ok()) {
        tools::report(cmd, "cannot sort the report: " + s.text + " (" + s.detail + ")");
        return false;
    }
    if (target.file.empty()) {
        const bool ok =
            write_report(std::cout, target.format, title, report, controls_for_stdout(), s);
        if (!ok && s.ok()) {
            end_if_reader_gone(STDOUT_FILENO);
            tools::report(cmd, "cannot write the report to standard output");
        }
        if (!s.ok()) tools::report(cmd, "cannot read the report back: " + s.text);
        return ok;
    }
    std::ofstream out(target.file, std::ios::binary | std::ios::trunc);
    if (!out) {
        tools::report(cmd, "cannot write '" + target.file + "': " + std::strerror(errno));
        return false;
    }
    const bool ok =
        write_report(out, target.format, title, report, controls_for_device(target.file), s);
    if (!ok && s.ok()) tools::report(cmd, "cannot write '" + target.file + "'");
    if (!s.ok()) tools::report(cmd, "cannot read the report back: " + s.text);
    return ok;
}

}  // namespace tools
