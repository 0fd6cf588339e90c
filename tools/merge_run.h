// What update and diff share: the merge of two sides run with the report's texts, and the
// report written to its output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/options.h"
#include "tools/update_report.h"
#include "update/merge.h"

namespace tools {

// The merge of the guide's layout: call signs, their key and the licence number.
upd::MergeFields guide_merge_fields();
// The report's text of a field: as export writes it.
std::string report_text(std::size_t field, const char* record);

// Where the report goes: --report F (checked not to be a file of the folder `dir`, when one is
// given) or standard output, in --format (text by default). nullopt after a usage error
// (reported, `exit_code` set).
struct ReportTarget {
    ReportFormat format = ReportFormat::Text;
    std::string file;  // empty: standard output
};
std::optional<ReportTarget> report_target(std::string_view cmd, const Options& opts,
                                          int& exit_code);

// Writes the report; false (reported) when it could not be written.
bool write_report_to(std::string_view cmd, const ReportTarget& target, const std::string& title,
                     upd::Report& report);

}  // namespace tools
