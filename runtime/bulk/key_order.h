// Whole-file work in key order: a data file's records read one at a time in the order of one of
// its keys, and records of the caller's kept aside and given back in the order of a key of the
// caller's. Both in bounded memory, for merging two files in key order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace rt {

// The key bytes of key `key` (1-based) of a record image, as the key files order them (texts
// with a-z upper-cased, compared byte by byte); empty when every component is blank.
std::string key_value(const FileLayout& layout, int key, const void* record);

// The records of one key of a data file in key order, read on demand. Records whose key is blank
// are not in the key and not given. Where the records are stored in key order, through the key
// file (the ordered scan of listings); where they are not, read in file order and sorted by
// SQLite's sorter (the sorted scan of listings), that sort started by open() on a thread of its
// own, so that it runs while the caller reads its other side; the first next() waits for it.
class KeyOrderReader {
  public:
    KeyOrderReader();
    ~KeyOrderReader();
    KeyOrderReader(const KeyOrderReader&) = delete;
    KeyOrderReader& operator=(const KeyOrderReader&) = delete;

    // Opens the data file of `layout` in `dir` and its key file `key`: 2 when the data file is
    // missing, 46 when the key file is missing or does not reflect the data file.
    Status open(const FileLayout& layout, const std::filesystem::path& dir, int key);
    // Fills `record` (every field) with the next record: 1; 0 at the end; -1 on a failure
    // (`status` set).
    int next(void* record, Status& status);
    // The number of records in the data file (those with a blank key included).
    std::int64_t records() const { return records_; }
    // The number of entries of the key (the records whose key is not blank).
    std::int64_t entries() const { return entries_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int64_t records_ = 0, entries_ = 0;
};

// Records of the caller's with a sort key and a number of the caller's (a line, say), kept in a
// private temporary database (deleted when closed; the sort spills to temporary files, a small
// page cache), and given back in the order of (sort key bytes, number).
class ScratchSort {
  public:
    ScratchSort();
    ~ScratchSort();
    ScratchSort(const ScratchSort&) = delete;
    ScratchSort& operator=(const ScratchSort&) = delete;

    Status add(std::string_view key, std::int64_t number, std::string_view bytes);
    // Ends the adding and starts the reading in order.
    Status sort();
    // The next entry in order: 1; 0 at the end; -1 on a failure (`status` set).
    int next(std::string& key, std::int64_t& number, std::string& bytes, Status& status);
    std::int64_t size() const { return size_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int64_t size_ = 0;
};

}  // namespace rt
