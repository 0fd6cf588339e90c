// The records of a data file in file order, with their key bytes, as a table of another
// connection: the sorted scan's source. Internal to the storage rooms.
//
// The table `record_feed` (k BLOB, pos INTEGER, then the fields asked for, by their names) is
// read from the data file's connection in chunks of records in position order, each chunk one
// statement reset at its end, so the data file is locked only while a chunk is read, never
// between two chunks or after the last. k is the key bytes of one key, exactly as key_bytes()
// gives them; the records the key file holds no entry for (all components blank) are left out,
// and so are those outside the range asked for.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"
#include "runtime/storage/status.h"

namespace rt::isam {

class RecordFeed {
  public:
    // Key `key`'s bytes, for the records whose key bytes are >= `from` and begin with `from`'s
    // first `same` bytes; `fields` (indices into the layout's fields) as columns.
    RecordFeed(sqlite3* data_db, const FileLayout& layout, int key, std::vector<int> fields,
               std::string from, std::size_t same);
    RecordFeed(const RecordFeed&) = delete;
    RecordFeed& operator=(const RecordFeed&) = delete;

    // Makes `record_feed` a table of `db` (not the data file's connection), for as long as
    // this feed lives.
    Status add_to(sqlite3* db);
    // The first failure reading the data file (ok when there was none).
    const Status& status() const { return status_; }

    // The virtual table's parts (record_feed.cpp).
    struct Table;
    struct Cursor;
    const std::string& table_sql() const { return table_sql_; }
    std::size_t record_size() const { return layout_.record_size; }
    // Reads the first (start) or the next record in range into the cursor's statement: false
    // at the end or on a failure (status_ set).
    bool start(Cursor& c);
    bool advance(Cursor& c);

  private:
    static constexpr int kChunk = 8192;
    sqlite3* data_db_;
    const FileLayout& layout_;
    int key_;
    std::vector<int> fields_;      // the columns after k and pos
    std::vector<int> components_;  // the key's fields, read after them
    std::string from_;
    std::size_t same_;
    std::string table_sql_, chunk_sql_;
    Status status_;
};

}  // namespace rt::isam
