// The options with which import, update and diff read other people's files: --delimiter,
// --encoding, --map and --cut-long, and the reading they make of one file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/layout.h"
#include "tools/options.h"
#include "tools/record_csv.h"

namespace tools {

struct SourceOptions {
    std::optional<char> delimiter;  // none: found from each file's header line
    Encoding encoding = Encoding::Utf8;
    std::optional<upd::ColumnMap> map;
    bool cut_long = false;

    // How a table of `layout` is read (the map only for the guide's); without --delimiter, the
    // delimiter is found from the file's header line as it is read.
    ReadOptions reading(const rt::FileLayout& layout);
};

// Reads the options from `opts`: a usage error (reported; `exit_code` set) gives nullopt, and so
// does a map that cannot be read or has faults (each reported; kExitDataProblem).
std::optional<SourceOptions> source_options(std::string_view cmd, const Options& opts,
                                            int& exit_code);

}  // namespace tools
