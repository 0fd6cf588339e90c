// The parallel ordered scan: readers claim chunks in order under one lock, read them apart, and
// the caller takes them in order.
#include "runtime/bulk/parallel_scan.h"

#include <system_error>

#include "runtime/bulk/scan_choice.h"
#include "runtime/storage/member_file.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// A reader's connection on the data file, the key file attached as "k", and its statements.
struct ParallelScan::Reader {
    Db db;
    Stmt bound, to_bound, to_end;
    Status status;  // why it could not be opened

    explicit Reader(const ParallelScan& s) {
        // Read-only and through the same VFS as the guide's own connections (Db::open); the key
        // file attached as the guide attaches it.
        const int rc = db.open(s.data_path_, true);
        if (rc != SQLITE_OK) {
            status = sqlite_status(rc, nullptr, s.data_path_);
            return;
        }
        status = attach_key_file(db.get(), s.key_path_, "k", true);
        if (!status.ok()) return;
        // A reader walks the key file's entries forward and comes back to few of its pages: a
        // small cache there keeps the readers' memory the same whatever the range's length.
        const int rc_cache = db.exec("PRAGMA k.cache_size=-" + std::to_string(kKeyCacheKib));
        if (rc_cache != SQLITE_OK) {
            status = sqlite_status(rc_cache, db.get());
            return;
        }
        const std::string end = s.past_.empty() ? "" : " AND k < ?3";
        bound =
            Stmt(db.get(), "SELECT k, pos FROM k." + s.table_ + " WHERE (k, pos) >= (?1, ?2)" +
                               end + " ORDER BY k, pos LIMIT 1 OFFSET " + std::to_string(kChunk));
        const std::string join = entry_join_sql(s.layout_, s.fields_, "k." + s.table_);
        const std::string order = " ORDER BY e.k, e.pos";
        to_bound =
            Stmt(db.get(), join + "(e.k, e.pos) >= (?1, ?2) AND (e.k, e.pos) < (?3, ?4)" + order);
        to_end = Stmt(db.get(), join + "(e.k, e.pos) >= (?1, ?2)" +
                                    (s.past_.empty() ? "" : " AND e.k < ?3") + order);
        for (const Stmt* st : {&bound, &to_bound, &to_end}) {
            if (!st->ok()) {
                status = sqlite_status(st->rc(), db.get());
                return;
            }
        }
    }
};

ParallelScan::ParallelScan(sqlite3* db, const FileLayout& layout, const std::string& entries,
                           std::vector<int> fields, std::string from, std::size_t same)
    : layout_(layout), fields_(std::move(fields)), past_(range_end(from, same)) {
    const std::size_t dot = entries.find('.');
    const std::string schema = entries.substr(0, dot);
    table_ = entries.substr(dot + 1);
    // The files this connection reads, by the names it opened them by.
    const char* data = sqlite3_db_filename(db, "main");
    const char* key = sqlite3_db_filename(db, schema.c_str());
    data_path_ = data != nullptr ? data : "";
    key_path_ = key != nullptr ? key : "";
    // The first chunk starts at the first entry >= `from` (positions start at 1).
    bound_k_ = std::move(from);
    bound_pos_ = 0;
    for (int i = 0; i < kWindow; ++i)
        window_.push_back(std::make_unique<Chunk>(Chunk{ChunkRows(layout_, fields_, kChunk), {}}));
    try {
        for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
        if (workers_.empty()) {
            // No reader: the scan's one chunk is the failure.
            window_[0]->status = make_status(err::kIoError, std::string("no thread: ") + e.what());
            window_[0]->ready = true;
            end_ = 1;
        }
    }
}

ParallelScan::~ParallelScan() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    claimable_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void ParallelScan::work() {
    Reader r(*this);
    std::uint64_t index = 0;
    std::string from_k, to_k;
    std::int64_t from_pos = 0, to_pos = 0;
    for (;;) {
        bool last = false;
        Status failed;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!claim(r, lock, index, from_k, from_pos, to_k, to_pos, last, failed)) return;
        }
        Chunk& c = *window_[index % kWindow];
        c.rows.clear();
        c.status = failed;
        if (failed.ok()) read_chunk(r, c, from_k, from_pos, to_k, to_pos, last);
        finish(index, c);
    }
}

bool ParallelScan::claim(Reader& r, std::unique_lock<std::mutex>& lock, std::uint64_t& index,
                         std::string& from_k, std::int64_t& from_pos, std::string& to_k,
                         std::int64_t& to_pos, bool& last, Status& status) {
    claimable_.wait(lock,
                    [&] { return stopping_ || claimed_ >= end_ || claimed_ < taken_ + kWindow; });
    if (stopping_ || claimed_ >= end_) return false;
    index = claimed_++;
    from_k = bound_k_;
    from_pos = bound_pos_;
    if (!r.status.ok()) {
        status = r.status;
        end_ = index + 1;
        return true;
    }
    // The next chunk's start: kChunk entries on, found in the key file alone. None: this chunk
    // goes to the range's end and is the last.
    r.bound.bind_blob(1, from_k).bind(2, from_pos);
    if (!past_.empty()) r.bound.bind_blob(3, past_);
    const int rc = r.bound.step();
    if (rc == SQLITE_ROW) {
        to_k.assign(r.bound.blob(0));
        to_pos = r.bound.int64(1);
        bound_k_ = to_k;
        bound_pos_ = to_pos;
    } else if (rc == SQLITE_DONE) {
        last = true;
        end_ = index + 1;
    } else {
        status = sqlite_status(rc, r.db.get());
        end_ = index + 1;
    }
    r.bound.reset();  // ends the walk's read transaction
    return true;
}

void ParallelScan::read_chunk(Reader& r, Chunk& c, const std::string& from_k, std::int64_t from_pos,
                              const std::string& to_k, std::int64_t to_pos, bool last) {
    Stmt& st = last ? r.to_end : r.to_bound;
    st.bind_blob(1, from_k).bind(2, from_pos);
    if (!last) {
        st.bind_blob(3, to_k).bind(4, to_pos);
    } else if (!past_.empty()) {
        st.bind_blob(3, past_);
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (stopping_.load(std::memory_order_relaxed)) break;
        // The record's position is the entry's; none (0) when the record is missing.
        const auto pos = static_cast<std::int32_t>(st.int64(1));
        if (pos == 0) {
            c.status = make_status(err::kRebuildKeys, "key entry without its record");
            break;
        }
        c.rows.add(st, pos);
    }
    st.reset();  // ends the chunk's read transaction
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) c.status = sqlite_status(rc, r.db.get());
}

void ParallelScan::finish(std::uint64_t index, Chunk& c) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c.ready = true;
        // Nothing after a failure is read: the caller ends there.
        if (!c.status.ok() && index + 1 < end_) end_ = index + 1;
    }
    ready_.notify_one();
}

int ParallelScan::next(unsigned char* record, std::int32_t& pos, Status& status) {
    for (;;) {
        if (over_) return 0;
        if (current_ == nullptr) {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return taken_ >= end_ || window_[taken_ % kWindow]->ready; });
            if (taken_ >= end_) {
                over_ = true;
                return 0;
            }
            current_ = window_[taken_ % kWindow].get();
        }
        if (!current_->rows.taken()) {
            current_->rows.take(record, pos);
            return 1;
        }
        if (!current_->status.ok()) {
            status = current_->status;
            over_ = true;
            return -1;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_->ready = false;
            ++taken_;
        }
        current_ = nullptr;
        claimable_.notify_all();
    }
}

}  // namespace rt::isam
