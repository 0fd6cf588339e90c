// Damage in data and key files: what SQLite's own integrity check finds, a file whose length
// is no whole number of pages or falls short of what its header records (a lost tail reads back
// as zeros, so values change without a structural fault), and in a data file every record read
// back and checked against the layout.
//
// Each function reads only; the files are attached to `db` (schema "main" is the data file).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// The most reasons any one of the functions below gives; the last then says how many more.
constexpr std::size_t kDamageReasons = 10;

// Why the file attached as `schema` (found at `path`) is damaged; empty when it is sound.
std::vector<std::string> file_damage(sqlite3* db, const std::string& schema,
                                     const std::filesystem::path& path);

// Every record of the data file read in full: a record that cannot be read, or a value that is
// not of its field's kind (text that does not fit, a number out of its field's range, a day
// number that is no date). Empty when every record reads back sound.
std::vector<std::string> record_damage(sqlite3* db, const FileLayout& layout);

}  // namespace rt::isam
