// The scan's choice: the range's entries counted up to a quarter of the records, and a sample
// of the key's order against the file's.
#include "runtime/bulk/scan_choice.h"

#include <cstdint>
#include <thread>
#include <vector>

#include "runtime/bulk/column_loading.h"
#include "runtime/bulk/ordered_scan.h"
#include "runtime/bulk/parallel_scan.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

namespace {

// The entries in range, counted up to `enough`.
std::int64_t range_entries(sqlite3* db, const std::string& entries, const std::string& from,
                           std::size_t same, std::int64_t enough) {
    const std::string past = range_end(from, same);
    Stmt count(db, "SELECT count(*) FROM (SELECT 1 FROM " + entries + " WHERE k >= ?1" +
                       (past.empty() ? "" : " AND k < ?2") + " LIMIT ?3)");
    if (!count.ok()) return 0;
    count.bind_blob(1, from).bind(3, enough);
    if (!past.empty()) count.bind_blob(2, past);
    const std::int64_t n = count.step() == SQLITE_ROW ? count.int64(0) : 0;
    count.reset();  // ends the read transaction
    return n;
}

// Whether the scan's larger page cache holds at least a twentieth of the data file's pages.
bool cache_covers_a_twentieth(sqlite3* db) {
    Stmt size(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
    if (!size.ok() || size.step() != SQLITE_ROW) return false;
    const std::int64_t bytes = size.int64(0);
    size.reset();
    return OrderedScan::kCacheKib * 1024 * 20 >= bytes;
}

}  // namespace

std::string range_end(const std::string& from, std::size_t same) {
    // The prefix with its last byte that can grow grown, what follows it dropped.
    std::string past = from.substr(0, same);
    while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
    if (!past.empty()) past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    return past;
}

bool stored_in_key_order(sqlite3* db, const FileLayout& layout, int key, const std::string& entries,
                         std::int64_t last_pos) {
    // 32 records spread over the file, and the 8 entries after each: a step to a record at most
    // 64 positions further on reads a page already read or the next one.
    constexpr int kSamples = 32, kFollowing = 8, kNear = 64;
    const std::vector<int>& components = layout.keys[static_cast<std::size_t>(key - 1)].components;
    std::string cols;
    for (int f : components)
        cols += ", " + sql_ident(layout.fields[static_cast<std::size_t>(f)].name);
    Stmt record(db,
                "SELECT pos" + cols + " FROM main.records WHERE pos >= ?1 ORDER BY pos LIMIT 1");
    Stmt after(db, "SELECT pos FROM " + entries +
                       " WHERE (k, pos) > (?1, ?2) ORDER BY k, pos LIMIT " +
                       std::to_string(kFollowing));
    if (!record.ok() || !after.ok()) return false;
    std::vector<unsigned char> image(layout.record_size, ' ');
    std::string k, scratch;
    int steps = 0, near = 0;
    for (int j = 0; j < kSamples; ++j) {
        record.bind(1, 1 + (last_pos - 1) * (2 * j + 1) / (2 * kSamples));
        if (record.step() != SQLITE_ROW) {
            record.reset();
            continue;
        }
        std::int64_t pos = record.int64(0);
        load_columns(layout, components, record, 1, image.data(), scratch);
        record.reset();
        if (!key_bytes(layout, key, image.data(), k)) continue;  // no entry
        after.bind_blob(1, k).bind(2, pos);
        while (after.step() == SQLITE_ROW) {
            const std::int64_t next = after.int64(0);
            ++steps;
            if (next > pos && next - pos <= kNear) ++near;
            pos = next;
        }
        after.reset();  // ends the read transaction
    }
    return steps > 0 && 2 * near >= steps;
}

ScanWay quicker_scan(sqlite3* db, const FileLayout& layout, int key, const std::string& entries,
                     const std::string& from, std::size_t same) {
    Stmt last(db, "SELECT max(pos) FROM main.records");
    if (!last.ok() || last.step() != SQLITE_ROW) return ScanWay::KeyFile;
    const std::int64_t records = last.int64(0);  // as many as there are, or a few more
    last.reset();
    if (records == 0) return ScanWay::KeyFile;
    const std::int64_t quarter = records / 4 + 1;
    // The whole key needs no count.
    const std::int64_t n = from.empty() ? records : range_entries(db, entries, from, same, quarter);
    if (n >= quarter && !stored_in_key_order(db, layout, key, entries, records))
        return ScanWay::Sort;
    if (from.empty()) return ScanWay::KeyFileCached;
    if (n * 20 >= records && cache_covers_a_twentieth(db)) return ScanWay::KeyFileCached;
    return n >= ParallelScan::kFrom && std::thread::hardware_concurrency() > 1
               ? ScanWay::KeyFileParallel
               : ScanWay::KeyFile;
}

}  // namespace rt::isam
