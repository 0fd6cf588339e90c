// The report of update and diff, written as text for people or as CSV or JSON for programs.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "runtime/storage/status.h"
#include "tools/record_csv.h"
#include "update/report.h"

namespace tools {

enum class ReportFormat { Text, Csv, Json };

// "text", "csv", "json"; nullopt for any other.
std::optional<ReportFormat> parse_report_format(std::string_view name);

// Writes `report` (its lines sorted already) under `title`. False when its lines cannot be read
// back (`status` set) or the output fails (the stream's state).
bool write_report(std::ostream& out, ReportFormat format, const std::string& title,
                  upd::Report& report, Controls controls, rt::Status& status);

}  // namespace tools
