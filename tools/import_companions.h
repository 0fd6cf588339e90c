// The data files an import adds so that guiaradio opens the folder: the program needs all three,
// so a guide imported without statistics or a date gets an empty statistics file and a date file
// with no date, where those files are not in the folder already.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"

namespace tools {

struct Companion {
    const rt::FileLayout* layout;
    std::vector<std::string> records;  // record images: none, or the one date record
    std::string note;                  // what was created, for standard error
};

// The companions of an import into `dir` that brings the given tables. None unless the folder
// will hold a guide (imported now or there already); then ESTADIST.DAT and FECHA.DAT, each when
// it is neither imported nor present.
std::vector<Companion> import_companions(const std::filesystem::path& dir, bool guide, bool stats,
                                         bool date);

// The companion that makes the file of `layout`, or nullptr.
const Companion* companion_of(const std::vector<Companion>& companions,
                              const rt::FileLayout& layout);

}  // namespace tools
