// The ordered scan's parallel form, for a large range of a file whose records are not stored in
// key order: the same records in the same order, the chunks read side by side.
//
// There nearly every record is a page read of its own, and one connection waits for them one
// after another; a few connections reading different chunks at once wait for theirs together.
// The chunks' bounds come from the key file alone (every kChunk-th entry's key bytes and
// position, an index walk that reads no record); each chunk [bound i, bound i + 1) is read by
// one of kWorkers threads through a read-only connection of its own on the data file with the
// key file attached, and handed to the caller strictly in order through a window of kWindow
// chunks, the most ever held (memory bounded and flat).
//
// Invariants: each chunk is read in a read transaction of its own, ended before it is handed
// over; a worker that finds the window full waits holding none, so no read transaction is held
// while the caller waits longer than a chunk's read. Chunks bounded by entries rather than
// counted go on correctly past whatever changed meanwhile. A failure of any worker (an entry
// without its record: 46) is the caller's after the records before it. Ending the scan early
// stops the workers at their next row and joins them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bulk/chunk_rows.h"
#include "runtime/bulk/record_scan.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace rt::isam {

class ParallelScan final : public RecordScan {
  public:
    static constexpr int kChunk = 1024;
    // Three readers, as the sorted scan's sorter has three helpers: a zone of the demo guide
    // then takes half the time of one connection at 10^6 and 0.4 of it at 10^7; each more
    // reader saves less and takes another processor of a shared machine for the listing's
    // length (docs/performance.md). Twice as many chunks in the window as readers, so that each
    // has one to read while the caller takes the others'.
    static constexpr int kWorkers = 3;
    static constexpr int kWindow = 2 * kWorkers;
    // The smallest range worth it: below a few chunks, opening the readers' connections costs
    // more than reading side by side saves.
    static constexpr std::int64_t kFrom = 4 * kChunk;
    // Each reader's page cache for the key file (its data file's is the default).
    static constexpr int kKeyCacheKib = 256;

    // What OrderedScan takes (db: the connection whose files are read; `entries`: "schema.table"
    // of the key file attached there), without the larger page cache: each reader keeps the
    // default cache of its own connection.
    ParallelScan(sqlite3* db, const FileLayout& layout, const std::string& entries,
                 std::vector<int> fields, std::string from, std::size_t same = 0);
    ~ParallelScan() override;  // stops and joins the readers
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    int next(unsigned char* record, std::int32_t& pos, Status& status) override;

  private:
    struct Reader;
    struct Chunk {
        ChunkRows rows;
        Status status;  // after the rows, a failure
        bool ready = false;
    };
    // A reader's thread: claims the next chunk and reads it, while there is one.
    void work();
    // Under the lock: the next chunk's index and bounds, found through `r`; false when there is
    // none left or the scan is stopping.
    bool claim(Reader& r, std::unique_lock<std::mutex>& lock, std::uint64_t& index,
               std::string& from_k, std::int64_t& from_pos, std::string& to_k, std::int64_t& to_pos,
               bool& last, Status& status);
    void read_chunk(Reader& r, Chunk& c, const std::string& from_k, std::int64_t from_pos,
                    const std::string& to_k, std::int64_t to_pos, bool last);
    void finish(std::uint64_t index, Chunk& c);

    const FileLayout& layout_;
    const std::vector<int> fields_;
    std::string data_path_, key_path_, table_;
    std::string past_;  // the first key bytes past the range; empty: to the end

    std::mutex mutex_;
    std::condition_variable claimable_, ready_;
    std::vector<std::unique_ptr<Chunk>> window_;  // chunk i in window_[i % kWindow]
    std::uint64_t claimed_ = 0;                   // chunks claimed
    std::uint64_t taken_ = 0;                     // the chunk the caller takes rows from
    std::uint64_t end_ = UINT64_MAX;              // the number of chunks, once known
    std::string bound_k_;                         // where the next chunk claimed starts
    std::int64_t bound_pos_ = 0;
    std::atomic<bool> stopping_{false};  // the caller let go: the readers end at once
    Chunk* current_ = nullptr;           // window_'s chunk taken_, once ready
    bool over_ = false;                  // the caller was given the end or a failure
    std::vector<std::thread> workers_;
};

}  // namespace rt::isam
