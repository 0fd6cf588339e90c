// Key-order reading of a data file, through its key file or sorted on a thread of its own, and
// the caller's records sorted in a private temporary database: the two sides of a merge in key
// order, each in bounded memory.
#include "runtime/bulk/key_order.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/bulk/data_reading.h"
#include "runtime/bulk/ordered_scan.h"
#include "runtime/bulk/scan_choice.h"
#include "runtime/bulk/sorted_scan.h"
#include "runtime/fileset/file_set.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/member_file.h"
#include "runtime/storage/sqlite_db.h"

namespace rt {

std::string key_value(const FileLayout& layout, int key, const void* record) {
    std::string out;
    if (!isam::key_bytes(layout, key, static_cast<const unsigned char*>(record), out)) out.clear();
    return out;
}

struct KeyOrderReader::Impl {
    isam::Db db;
    std::unique_ptr<isam::RecordScan> scan;
    // The sort's first step, which reads and sorts every record, run on a thread of its own
    // from open() on; the first next() waits for it and gives the record it found.
    std::thread sorting;
    isam::SortedScan* sort = nullptr;
    std::atomic<bool> sorted{false};
    std::vector<unsigned char> first;
    int first_got = -2;  // -2: none held
    Status first_status;
    ~Impl() {
        if (!sorting.joinable()) return;
        // Let go of before its first record (the caller failed elsewhere): the sort is ended
        // rather than waited for. An interrupt before the sort's statement runs does nothing,
        // so it is given until the sort has ended.
        while (!sorted.load()) {
            sort->interrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sorting.join();
    }
};

KeyOrderReader::KeyOrderReader() = default;
KeyOrderReader::~KeyOrderReader() = default;

Status KeyOrderReader::open(const FileLayout& layout, const std::filesystem::path& dir, int key) {
    impl_ = std::make_unique<Impl>();
    isam::DataMeta meta;
    bool ro = false;
    Status s = isam::open_for_reading(impl_->db, layout, dir, meta, &ro);
    if (!s.ok()) return s;
    const std::filesystem::path k = key_file_path(layout, dir, key);
    if (!isam::file_exists(k)) return make_status(err::kRebuildKeys, k.filename().string());
    s = isam::attach_key_file(impl_->db.get(), k, "k", true);
    if (!s.ok()) return s;
    std::string why;
    const isam::KeyFileState state =
        isam::inspect_key_file(impl_->db.get(), "k", layout, key, meta, why);
    if (state != isam::KeyFileState::Ok)
        return make_status(err::kRebuildKeys, k.filename().string() + ": " + why);
    isam::Stmt count(impl_->db.get(), "SELECT count(*) FROM main.records");
    if (!count.ok() || count.step() != SQLITE_ROW)
        return isam::sqlite_status(count.rc(), impl_->db.get());
    records_ = count.int64(0);
    isam::Stmt entries(impl_->db.get(), "SELECT count(*) FROM k.entries");
    if (!entries.ok() || entries.step() != SQLITE_ROW)
        return isam::sqlite_status(entries.rc(), impl_->db.get());
    entries_ = entries.int64(0);
    std::vector<int> fields(layout.fields.size());
    std::iota(fields.begin(), fields.end(), 0);
    // Where the records are stored in key order, the key file reads the data file in sequence;
    // where they are not, it reads a page for nearly every record, and reading in file order and
    // sorting is quicker, the more so as the sort runs while the caller does other work.
    if (isam::quicker_scan(impl_->db.get(), layout, key, "k.entries", std::string(), 0) !=
        isam::ScanWay::Sort) {
        impl_->scan = std::make_unique<isam::OrderedScan>(impl_->db.get(), layout, "k.entries",
                                                          std::move(fields), std::string());
        return {};
    }
    auto sort = std::make_unique<isam::SortedScan>(impl_->db.get(), layout, key, std::move(fields),
                                                   std::string(), 0);
    impl_->sort = sort.get();
    impl_->scan = std::move(sort);
    impl_->first.assign(layout.record_size, ' ');
    const auto first_step = [m = impl_.get()] {
        std::int32_t pos = 0;
        m->first_got = m->scan->next(m->first.data(), pos, m->first_status);
        m->sorted.store(true);
    };
    try {
        impl_->sorting = std::thread(first_step);
    } catch (const std::system_error&) {
        first_step();  // no thread to be had: the sort runs now
    }
    return {};
}

int KeyOrderReader::next(void* record, Status& status) {
    Impl& m = *impl_;
    if (m.sorting.joinable()) m.sorting.join();
    if (m.first_got != -2) {
        const int got = m.first_got;
        m.first_got = -2;
        if (got == 1) std::memcpy(record, m.first.data(), m.first.size());
        if (got == -1) status = m.first_status;
        return got;
    }
    std::int32_t pos = 0;
    return m.scan->next(static_cast<unsigned char*>(record), pos, status);
}

struct ScratchSort::Impl {
    isam::Db db;
    isam::Stmt insert, read;
    bool done = false;
    ~Impl() {
        insert = {};
        read = {};
    }
    Status failed(int rc) const { return isam::sqlite_status(rc, db.get(), "temporary sort file"); }
};

ScratchSort::ScratchSort() = default;
ScratchSort::~ScratchSort() = default;

namespace {

// A small page cache and the sorter's spills on disk: the memory stays that of the cache however
// many records are kept. Nothing needs to survive a crash, so nothing is journalled or synced.
constexpr const char* kScratchSetup =
    "PRAGMA cache_size=-4096; PRAGMA temp_store=FILE; PRAGMA journal_mode=OFF;"
    "PRAGMA synchronous=OFF; CREATE TABLE t(k BLOB NOT NULL, n INTEGER NOT NULL, b BLOB);"
    "BEGIN";

}  // namespace

Status ScratchSort::add(std::string_view key, std::int64_t number, std::string_view bytes) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
        int rc = impl_->db.open_private();
        if (rc == SQLITE_OK) rc = impl_->db.exec(kScratchSetup);
        if (rc != SQLITE_OK) return impl_->failed(rc);
        impl_->insert = isam::Stmt(impl_->db.get(), "INSERT INTO t VALUES (?1, ?2, ?3)");
        if (!impl_->insert.ok()) return impl_->failed(impl_->insert.rc());
    }
    if (impl_->read.ok())
        return make_status(err::kIoError, "temporary sort file: added after sorting");
    impl_->insert.bind_blob(1, key).bind(2, number).bind_blob(3, bytes);
    const int rc = impl_->insert.step();
    impl_->insert.reset();
    if (rc != SQLITE_DONE) return impl_->failed(rc);
    ++size_;
    return {};
}

Status ScratchSort::sort() {
    if (!impl_) return {};
    impl_->insert = {};
    int rc = impl_->db.exec("COMMIT");
    if (rc != SQLITE_OK) return impl_->failed(rc);
    impl_->read = isam::Stmt(impl_->db.get(), "SELECT k, n, b FROM t ORDER BY k, n");
    if (!impl_->read.ok()) return impl_->failed(impl_->read.rc());
    return {};
}

int ScratchSort::next(std::string& key, std::int64_t& number, std::string& bytes, Status& status) {
    if (!impl_ || impl_->done) return 0;
    const int rc = impl_->read.step();
    if (rc == SQLITE_DONE) {
        impl_->done = true;  // stepped again, the statement would start over
        return 0;
    }
    if (rc != SQLITE_ROW) {
        status = impl_->failed(rc);
        return -1;
    }
    key.assign(impl_->read.blob(0));
    number = impl_->read.int64(1);
    bytes.assign(impl_->read.blob(2));
    return 1;
}

}  // namespace rt
