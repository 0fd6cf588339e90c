// An ordered scan for batch work: the records of one key in key order, read in chunks by one
// statement that joins the key file's entries to the records and takes only the fields asked for.
//
// Its order is the key's because it reads the key file's own entries in (key bytes, position)
// order. The sorted scan (sorted_scan.h) gives the same records in the same order without the
// key file, sorting the records read in file order on the same key bytes and position; the
// listings take whichever reads the range the quicker (scan_choice.h).
//
// Invariants: no statement is left stepping between calls, so the scan holds no read
// transaction (and no lock) while its caller works or waits; each chunk starts after the last
// entry of the one before, so the scan goes on correctly past whatever changed meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bulk/chunk_rows.h"
#include "runtime/bulk/record_scan.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/page_cache.h"
#include "runtime/storage/sqlite_db.h"
#include "runtime/storage/status.h"

namespace rt::isam {

class OrderedScan final : public RecordScan {
  public:
    static constexpr int kChunk = 1024;               // rows read by one statement
    static constexpr std::int64_t kCacheKib = 16384;  // the data file's larger page cache

    // Entries of `entries` (a key file's table, "k7.entries") from the first whose key bytes
    // are >= `from` (empty: from the first entry), to the last that begins with `from`'s first
    // `same` bytes, with `fields` (indices into the layout's fields) read from the data file's
    // records. With `large_cache`, the data file's page cache is enlarged for the scan's length.
    OrderedScan(sqlite3* db, const FileLayout& layout, const std::string& entries,
                std::vector<int> fields, std::string from, std::size_t same = 0,
                bool large_cache = true);

    // Puts the next record's fields into `record` (the others are left as they are) and its
    // position into `pos`: 1. At the end: 0. On a failure: -1 with `status` set (46 for an
    // entry whose record is missing), once the records before the failing entry are given.
    int next(unsigned char* record, std::int32_t& pos, Status& status) override;

    // Gives the data file back its page cache (cache_).
    ~OrderedScan() override = default;
    OrderedScan(const OrderedScan&) = delete;
    OrderedScan& operator=(const OrderedScan&) = delete;

  private:
    // Reads the next chunk: from the last entry's key value, or with `after_entry` strictly
    // after the last entry.
    bool fill(Status& status, bool after_entry);

    sqlite3* db_;
    const FileLayout& layout_;
    std::vector<int> fields_;
    Stmt at_value_, after_entry_;
    std::string last_k_;
    std::string prefix_;  // what every key of the range begins with
    std::int32_t last_pos_ = 0;
    bool started_ = false;   // a chunk has been read
    bool complete_ = false;  // nothing follows the last chunk
    ChunkRows rows_;
    Status failure_;   // met after the rows read: given once they are taken
    CacheSize cache_;  // the data file's page cache, enlarged for the scan's length
};

}  // namespace rt::isam
