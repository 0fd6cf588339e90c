// The scan's choice: the range's entries counted up to a quarter of the records.
#include "runtime/bulk/scan_choice.h"

#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

bool sort_is_quicker(sqlite3* db, const std::string& entries, const std::string& from,
                     std::size_t same) {
    if (from.empty()) return true;  // every entry of the key
    Stmt last(db, "SELECT max(pos) FROM main.records");
    if (!last.ok() || last.step() != SQLITE_ROW) return false;
    const std::int64_t records = last.int64(0);  // as many as there are, or a few more
    last.reset();
    if (records == 0) return false;
    // The first key bytes past the range: the prefix with its last byte that can grow grown,
    // what follows it dropped; none when every byte is 0xFF (the range goes to the end).
    std::string past = from.substr(0, same);
    while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
    if (!past.empty()) past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    Stmt count(db, "SELECT count(*) FROM (SELECT 1 FROM " + entries + " WHERE k >= ?1" +
                       (past.empty() ? "" : " AND k < ?2") + " LIMIT ?3)");
    if (!count.ok()) return false;
    const std::int64_t enough = records / 4 + 1;
    count.bind_blob(1, from).bind(3, enough);
    if (!past.empty()) count.bind_blob(2, past);
    const bool quicker = count.step() == SQLITE_ROW && count.int64(0) >= enough;
    count.reset();  // ends the read transaction
    return quicker;
}

}  // namespace rt::isam
