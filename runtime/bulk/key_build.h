// Building key files in bounded memory. Internal to the storage rooms.
//
// Entries reach a key file only through SQLite's sorter (ORDER BY), which keeps a few megabytes
// in memory and spills the rest to temporary files, so a key of any size is built in the same
// memory. Entries come from the data file, the key bytes computed by an SQL function over the
// component columns: one scan and one sort per key, as SQLite builds an index. (A new data
// file's entries could be handed over as its records are written, but keeping them aside until
// the sort costs more than reading the file back from the page cache.) Invariant: a key file is
// complete, in (key bytes, position) order and synced before anyone renames it into place.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/data_file.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// Registers key_bytes(key, component columns...) on a connection: the key bytes of key `key`
// (1-based) of `layout` for those column values, exactly as key_bytes() gives them for the
// record that load_fields() would fill; NULL when every component is blank.
Status register_key_function(sqlite3* db, const FileLayout& layout);
// SELECT of key `key`'s entries (key bytes, position) from `schema`.records in (key bytes,
// position) order, blank entries (NULL key bytes) first. Needs the function above.
std::string data_entries_sql(const FileLayout& layout, int key, const std::string& schema);

// One entry of a unique key that holds a value already held by an entry before it.
struct Duplicate {
    std::string key;             // the key bytes both hold
    std::int64_t first_pos = 0;  // the first record holding the value
    std::int64_t pos = 0;        // this record
};
// Called for each duplicate, in key order; returns whether to go on looking for more.
using DuplicateSink = std::function<bool(const Duplicate&)>;
// Error 40 naming the two records of a duplicate: "KEY_X: records 3 and 7 both hold 'A'".
Status duplicate_status(const FileLayout& layout, int key, const Duplicate& d);

// Reads sorted (key bytes, position) rows from `st` and calls `visit` with each non-blank one;
// for a unique key, `dup` with each duplicate first (stopping when it returns false).
// Returns the first reading failure, or 40 for the first duplicate when `dup` stopped.
Status for_each_sorted_entry(
    Stmt& st, sqlite3* db, const FileLayout& layout, int key, const DuplicateSink& dup,
    const std::function<Status(std::string_view k, std::int64_t pos)>& visit);

// One key file in the making at a path of its own, never the key file in use.
class KeyFileBuilder {
  public:
    KeyFileBuilder(const FileLayout& layout, int key) : layout_(layout), key_(key) {}
    KeyFileBuilder(const KeyFileBuilder&) = delete;
    KeyFileBuilder& operator=(const KeyFileBuilder&) = delete;

    int key() const { return key_; }
    // Creates an empty key file at `path`, replacing any file there.
    Status create(const std::filesystem::path& path);
    // Writes the entries of the data file at `data_path`, which the caller keeps from changing
    // (an open read transaction) and whose meta values are `meta`; then syncs and closes.
    Status finish_from_data(const std::filesystem::path& data_path, const DataMeta& meta,
                            const DuplicateSink& dup);

  private:
    // Fills the entries from the SELECT `source` of (key bytes or NULL, position) in order
    // (none when empty), looks for duplicates, stamps the file with `meta`, syncs and closes.
    Status write_sorted(const std::string& source, const DataMeta& meta, const DuplicateSink& dup);
    // For a unique key: `dup` with each duplicate among the entries written; 40 for the first
    // one when `dup` stops.
    Status find_duplicates(const DuplicateSink& dup);
    Status failed(int rc);

    const FileLayout& layout_;
    int key_;
    std::filesystem::path path_;
    Db db_;
};

// Every member file of one data file in the making (its key files and, when the layout has one,
// its search index): each written under a temporary name of its own (temp_path_for), then
// renamed to its name followed by `name_suffix` once all are complete.
class KeyFileSet {
  public:
    KeyFileSet(const FileLayout& layout, std::filesystem::path dir, std::string name_suffix);
    ~KeyFileSet() { discard(); }
    KeyFileSet(const KeyFileSet&) = delete;
    KeyFileSet& operator=(const KeyFileSet&) = delete;

    // The data file the search index is built from, at finish(): read-only, kept from changing
    // by the caller, its meta values `meta`. Needed when the layout has a search.
    void index_from(std::filesystem::path data_path, const DataMeta& meta);
    // Creates every key file, empty.
    Status create();
    // Runs `finish` on every builder and builds the search index (started first: it takes
    // longest), a few files at once, each in a thread of its own; returns the first failure in
    // key order (the index last).
    Status finish(const std::function<Status(KeyFileBuilder&)>& finish);
    // Renames the complete files into place and syncs the folder; afterwards nothing is
    // discarded.
    Status install();
    // Removes the files not yet installed.
    void discard();

  private:
    const FileLayout& layout_;
    std::filesystem::path dir_;
    std::string suffix_;
    std::vector<std::filesystem::path> temps_;
    std::vector<std::unique_ptr<KeyFileBuilder>> builders_;
    std::filesystem::path index_temp_;  // empty without a search
    std::filesystem::path index_data_;
    DataMeta index_meta_;
    bool installed_ = false;
};

// Re-creates every member file (key files and search index) of the data file open on `db`
// (schema main, nothing attached): files are named as member_file_paths gives them + name_suffix,
// each written aside under a temporary name of its own (temp_path_for) and renamed into place once
// all are complete; 40 (nothing renamed) on a duplicate in a unique key. Memory stays bounded: the
// entries are sorted by SQLite's sorter, which spills to temporary files.
Status build_key_files(sqlite3* db, const FileLayout& layout, const std::filesystem::path& dir,
                       const std::string& name_suffix);

}  // namespace rt::isam
