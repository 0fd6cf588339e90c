// Opening a data file for a whole-file pass. Internal to the bulk room.
#pragma once

#include <filesystem>

#include "runtime/storage/data_file.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// Whether something is at `p` (stat() succeeds).
bool file_exists(const std::filesystem::path& p);

// Opens the data file of `layout` in `dir` for reading (2 when it is missing); writable when the
// files allow, so that a transaction left by an interrupted program is rolled back first.
// `read_only`, when given, tells which it is.
Status open_for_reading(Db& db, const FileLayout& layout, const std::filesystem::path& dir,
                        DataMeta& meta, bool* read_only = nullptr);

}  // namespace rt::isam
