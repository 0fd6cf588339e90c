// A list for update and diff: a CSV file of operators read once, as a stream, and sorted aside
// by call sign (update/sides.h), its bad rows, blank call signs and repeated call signs reported.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/problem_log.h"
#include "tools/source_options.h"
#include "update/sides.h"

namespace tools {

struct ReadList {
    std::unique_ptr<upd::ListSide> side;  // null when the file could not be read at all
    std::size_t rows = 0;                 // the good rows
};

// Reads `csv` as `source` says into a side sorted by call sign. Every fault goes to `problems`
// as "<csv>:<line>: <reason>"; the call signs the list holds twice are found as the side is
// read (each later row then named with the first one's line). A list that carries no call sign
// is refused as a whole.
// The index of the field `name` of `layout` (its number of fields when there is none).
std::size_t field_index(const rt::FileLayout& layout, std::string_view name);

ReadList read_list(std::string_view cmd, const std::string& csv, SourceOptions& source,
                   ProblemLog& problems);

}  // namespace tools
