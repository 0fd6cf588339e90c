// The sorted scan: the record feed through one ORDER BY in a private database.
#include "runtime/bulk/sorted_scan.h"

#include <algorithm>
#include <thread>

#include "runtime/bulk/column_loading.h"

namespace rt::isam {

int open_sorter(Db& db) {
    constexpr int kSortRunKiB = 4096;
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = cores <= 1 ? 0 : static_cast<int>(std::min(3u, cores - 1));
    int rc = db.open_private();
    if (rc == SQLITE_OK)
        rc = db.exec("PRAGMA temp_store=FILE; PRAGMA cache_size=-" + std::to_string(kSortRunKiB) +
                     "; PRAGMA threads=" + std::to_string(threads));
    return rc;
}

SortedScan::SortedScan(sqlite3* db, const FileLayout& layout, int key, std::vector<int> fields,
                       std::string from, std::size_t same)
    : layout_(layout),
      fields_(std::move(fields)),
      feed_(db, layout, key, fields_, std::move(from), same) {
    const int rc = open_sorter(sorter_);
    if (rc != SQLITE_OK) {
        setup_ = sqlite_status(rc, sorter_.get(), "sort");
        return;
    }
    setup_ = feed_.add_to(sorter_.get());
    if (!setup_.ok()) return;
    std::string cols;
    for (int f : fields_)
        cols += ", " + sql_ident(layout_.fields[static_cast<std::size_t>(f)].name);
    sorted_ = Stmt(sorter_.get(), "SELECT k, pos" + cols + " FROM record_feed ORDER BY k, pos");
    if (!sorted_.ok()) setup_ = sqlite_status(sorted_.rc(), sorter_.get(), "sort");
}

int SortedScan::next(unsigned char* record, std::int32_t& pos, Status& status) {
    if (!setup_.ok()) {
        status = setup_;
        return -1;
    }
    if (done_) return 0;
    // The first step reads every record in range and sorts them.
    const int rc = sorted_.step();
    if (rc == SQLITE_ROW) {
        load_columns(layout_, fields_, sorted_, 2, record, scratch_);
        pos = static_cast<std::int32_t>(sorted_.int64(1));
        return 1;
    }
    done_ = true;
    sorted_.reset();
    if (rc == SQLITE_DONE) return 0;
    // A failed read of the data file says so, rather than the sort's word for it.
    status = feed_.status().ok() ? sqlite_status(rc, sorter_.get(), "sort") : feed_.status();
    return -1;
}

void SortedScan::interrupt() {
    if (sorter_) sqlite3_interrupt(sorter_.get());
}

}  // namespace rt::isam
