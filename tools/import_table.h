// One CSV table of an import, read once as a stream and built into staged files as it is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/data_files.h"
#include "tools/problem_log.h"
#include "tools/record_csv.h"

namespace tools {

struct StagedTable {
    bool ok = false;          // every row good and the staged files complete
    std::size_t records = 0;  // the records written
};

// Reads the CSV file `csv` for `layout` as `read` says and builds its data and key files under the
// staging suffix. Every bad row goes to `problems` as "<csv>:<line>: <reason>", in line order, the
// rows that break a unique key among them (found by the key files' sort); only the reasons the log
// can show are kept, so memory stays bounded however many rows are bad. Then, or on any other
// failure (reported), the table is not ok and its staged files are removed.
StagedTable stage_table(std::string_view cmd, const rt::FileLayout& layout, const std::string& csv,
                        const Staging& staging, ProblemLog& problems, const ReadOptions& read = {});

// Says each text a table cut to its field's length ("<csv>:<line>: NOMBRES: cut to ..."), then
// how many more were cut when not all were kept.
void report_cuts(const TableReader& reader, const std::string& csv);

}  // namespace tools
