// The ordered scan: chunks of (entry, record fields) rows, each read to its end and reset.
#include "runtime/bulk/ordered_scan.h"

#include <cstring>

#include "runtime/bulk/column_loading.h"

namespace rt::isam {

OrderedScan::OrderedScan(sqlite3* db, const FileLayout& layout, const std::string& entries,
                         std::vector<int> fields, std::string from, std::size_t same,
                         bool large_cache)
    : db_(db),
      layout_(layout),
      fields_(std::move(fields)),
      last_k_(std::move(from)),
      prefix_(last_k_.substr(0, same)) {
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
    std::string cols = "SELECT e.k, r.pos";
    for (int f : fields_)
        cols += ", r." + sql_ident(layout_.fields[static_cast<std::size_t>(f)].name);
    const std::string from_entries =
        cols + " FROM " + entries + " e LEFT JOIN main.records r ON r.pos = e.pos WHERE ";
    const std::string order = " ORDER BY e.k, e.pos LIMIT ?3";
    at_value_ = Stmt(db_, from_entries + "e.k >= ?1" + order);
    after_entry_ = Stmt(db_, from_entries + "(e.k, e.pos) > (?1, ?2)" + order);
    rows_.resize(static_cast<std::size_t>(kChunk) * layout_.record_size);
    pos_.resize(kChunk);
}

bool OrderedScan::fill(Status& status, bool after_entry) {
    count_ = head_ = 0;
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
            st.reset();
            status = make_status(err::kRebuildKeys, "key entry without its record");
            return false;
        }
        load_columns(layout_, fields_, st, 2, rows_.data() + count_ * layout_.record_size,
                     scratch_);
        pos_[count_++] = pos;
        if (rows == kChunk) last_k_.assign(st.blob(0));
    }
    st.reset();  // ends the statement's read transaction
    if (!beyond && rc != SQLITE_DONE) {
        status = sqlite_status(rc, db_);
        return false;
    }
    started_ = true;
    complete_ = beyond || rows < kChunk;
    if (count_ > 0) last_pos_ = pos_[count_ - 1];
    if (!complete_ && count_ == 0) return fill(status, true);
    return true;
}

int OrderedScan::next(unsigned char* record, std::int32_t& pos, Status& status) {
    if (head_ == count_) {
        if (complete_) return 0;
        if (!fill(status, false)) return -1;
        if (count_ == 0) return 0;
    }
    const unsigned char* row = rows_.data() + head_ * layout_.record_size;
    for (int f : fields_) {
        const FieldDesc& d = layout_.fields[static_cast<std::size_t>(f)];
        std::memcpy(record + d.offset, row + d.offset, d.size);
    }
    pos = pos_[head_++];
    return 1;
}

}  // namespace rt::isam
