// The data file: its schema, its meta values and opening it. Internal to the storage rooms.
//
// The data file is an SQLite database: table `records` (`pos` the record position, one typed
// column per field), table `meta` (the layout's signature, the file's identity and a change
// counter that triggers raise on every insert, update and delete). Its member files carry the
// identity and the counter they reflect, which is how a stale member is told from a sound one.
//
// A write changes only the members whose entries it changes. For each member the meta table
// keeps the counter of the last write that changed it (`changed.<m>`, m counting the key files
// from 1, then the search index): a member is in step when it reflects that change or a later
// one, and no change later than the data file's. A member without the row (a set made before,
// or one no write has passed over since it was built) must reflect the present counter.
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

    // Whether member `m`, stamped with `stamped`, holds what the data file implies.
    bool in_step(int m, std::int64_t stamped) const;
};
// The meta value holding the counter of the last write that changed member `m`.
std::string changed_name(int m);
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
