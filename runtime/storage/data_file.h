// The data file: its schema, its meta values and opening it. Internal to the storage rooms.
//
// The data file is an SQLite database: table `records` (`pos` the record position, one typed
// column per field), table `meta` (the layout's signature, the file's identity and a change
// counter that triggers raise on every insert, update and delete). Its member files carry the
// identity and the counter they reflect, which is how a stale member is told from a sound one.
//
// A write changes only the members whose entries it changes. For each member the meta table
// keeps the counter of the last write that changed it (`changed.<m>`, m counting the key files
// from 1, then the search index), and the counter after the last write that kept these notes
// (`written`): a member is in step when it reflects its last change or a later one, and no
// change later than the data file's. Without its note, or when the records changed since the
// last such write (a set made before, another program's change), a member must reflect the
// present counter, as before there were notes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

struct DataMeta {
    std::int64_t data_id = 0;  // chosen at creation; tells this data file from any other
    std::int64_t counter = 0;  // raised by the triggers on every insert, update and delete
    std::map<int, std::int64_t> changed;  // member -> counter of the last write that changed it
    std::int64_t written = -1;            // the counter after the last write that noted changes

    // Whether member `m`, stamped with `stamped`, holds what the data file implies.
    bool in_step(int m, std::int64_t stamped) const;
};
// The meta values: the counter of the last write that changed member `m`; the counter after the
// last write that kept these notes.
std::string changed_name(int m);
inline constexpr const char* kWrittenName = "written";
// Creates the tables in an empty database (no triggers yet: see add_triggers).
Status create_data_schema(sqlite3* db, const FileLayout& layout, std::int64_t data_id);
Status add_triggers(sqlite3* db);
// Reads the meta values of schema main and checks the layout signature (39 on a mismatch).
Status read_data_meta(sqlite3* db, const FileLayout& layout, DataMeta& meta);
// Opens an existing data file and checks it is one of this layout; journal settings verified.
// `wait_ms` other than 0 replaces the usual wait for another program's lock.
Status open_data_file(Db& db, const FileLayout& layout, const std::filesystem::path& path,
                      bool read_only, DataMeta& meta, int wait_ms = 0);

}  // namespace rt::isam
