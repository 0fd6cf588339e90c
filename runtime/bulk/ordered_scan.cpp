// The ordered scan: chunks of (entry, record fields) rows, each read to its end and reset.
#include "runtime/bulk/ordered_scan.h"

namespace rt::isam {

OrderedScan::OrderedScan(sqlite3* db, const FileLayout& layout, const std::string& entries,
                         std::vector<int> fields, std::string from, std::size_t same,
                         bool large_cache)
    : db_(db),
      layout_(layout),
      fields_(std::move(fields)),
      last_k_(std::move(from)),
      prefix_(last_k_.substr(0, same)),
      rows_(layout_, fields_, kChunk) {
    // In key order nearly every record is on another page of the data file: a larger page
    // cache for the scan's length saves a fifth of its reads, in a bound that does not grow
    // with the guide. The file's own setting comes back when the scan ends; the key files'
    // caches (a list's, say) stay as they were. A small range comes back to a page seldom: there
    // the caller leaves the cache as it is (scan_choice.h).
    if (large_cache) cache_.set(db_, "main", kCacheKib);
    // LEFT JOIN, so that an entry without its record is seen, not skipped. A chunk starts at
    // the last entry's key value (a range SQLite seeks to and needs no test per row); the
    // entries of that value already read are passed over here. Only when a whole chunk is such
    // entries (a value held by more records than a chunk) does the next one start after
    // (key bytes, position), a test SQLite makes on every row.
    const std::string from_entries = entry_join_sql(layout_, fields_, entries);
    const std::string order = " ORDER BY e.k, e.pos LIMIT ?3";
    at_value_ = Stmt(db_, from_entries + "e.k >= ?1" + order);
    after_entry_ = Stmt(db_, from_entries + "(e.k, e.pos) > (?1, ?2)" + order);
}

bool OrderedScan::fill(Status& status, bool after_entry) {
    rows_.clear();
    Stmt& st = after_entry ? after_entry_ : at_value_;
    if (!st.ok()) {
        status = sqlite_status(st.rc(), db_);
        return false;
    }
    st.bind_blob(1, last_k_).bind(2, last_pos_).bind(3, kChunk);
    bool passing = started_ && !after_entry;  // over the entries already read
    int rows = 0, rc;
    bool beyond = false;  // an entry past the range was read: the scan ends before it
    while ((rc = st.step()) == SQLITE_ROW) {
        ++rows;
        if (!st.blob(0).starts_with(prefix_)) {
            beyond = true;
            break;
        }
        // The record's position is the entry's; none (0, as positions start at 1) when the
        // record is missing.
        const auto pos = static_cast<std::int32_t>(st.int64(1));
        if (passing) {
            if (st.blob(0) == last_k_ && pos <= last_pos_) continue;
            passing = false;
        }
        if (pos == 0) {
            failure_ = make_status(err::kRebuildKeys, "key entry without its record");
            break;
        }
        rows_.add(st, pos);
        if (rows == kChunk) last_k_.assign(st.blob(0));
    }
    st.reset();  // ends the statement's read transaction
    // A failure comes after the rows read before it.
    if (failure_.ok() && !beyond && rc != SQLITE_DONE) failure_ = sqlite_status(rc, db_);
    if (!failure_.ok()) {
        complete_ = true;
        return true;
    }
    started_ = true;
    complete_ = beyond || rows < kChunk;
    if (rows_.size() > 0) last_pos_ = rows_.last_pos();
    if (!complete_ && rows_.size() == 0) return fill(status, true);
    return true;
}

int OrderedScan::next(unsigned char* record, std::int32_t& pos, Status& status) {
    while (rows_.taken()) {
        if (!failure_.ok()) {
            status = failure_;
            return -1;
        }
        if (complete_) return 0;
        if (!fill(status, false)) return -1;
    }
    rows_.take(record, pos);
    return 1;
}

}  // namespace rt::isam
