// The member files of a data file's set (its key files and search index), as a connection on
// the data file sees them once attached. Internal to the storage rooms.
//
// Each member holds a table `keymeta` (its definition, the data file's identity and the change
// counter it reflects) beside its own tables. A member is only ever written aside and renamed
// into place when complete, so a member in place is whole; it is usable when its definition is
// this layout's and it reflects this data file at a counter the data file accepts for it
// (DataMeta::in_step).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/storage/data_file.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

enum class KeyFileState { Ok, Missing, Stale, Invalid };
// Inspects member `member` (1-based: the key files, then the search index) attached as `schema`:
// its keymeta table must hold `definition`, and `probe_sql` (which reads the member's tables)
// must prepare; then Stale when it reflects another data file or a change counter not in step. A
// member holding one of the `former` definitions (one an earlier version of the program made) is
// Stale too: rebuilt, not refused.
KeyFileState inspect_member(sqlite3* db, const std::string& schema, int member,
                            const std::string& definition, const std::string& probe_sql,
                            const DataMeta& meta, std::string& detail,
                            const std::vector<std::string>& former = {});
// Inspects key file `key` attached as schema `schema`: Invalid when it is not a key file of
// this key, Stale when it reflects another data file or another change counter.
KeyFileState inspect_key_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                              int key, const DataMeta& meta, std::string& detail);
// ATTACHes an existing member file as `schema` (never creating it) and sets its journal settings.
Status attach_key_file(sqlite3* db, const std::filesystem::path& path, const std::string& schema,
                       bool read_only);

}  // namespace rt::isam
