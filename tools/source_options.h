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

    // How `path` is read (the map only for the guide's layout). False, with the reason reported,
    // when the file cannot be opened.
    bool reading(std::string_view cmd, const std::string& path, const rt::FileLayout& layout,
                 ReadOptions& out);
};

// Reads the options from `opts`: a usage error (reported; `exit_code` set) gives nullopt, and so
// does a map that cannot be read or has faults (each reported; kExitDataProblem).
std::optional<SourceOptions> source_options(std::string_view cmd, const Options& opts,
                                            int& exit_code);

}  // namespace tools
