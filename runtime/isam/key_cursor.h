// The cursor of an indexed file: where it stands in a key's order, and the entries fetched ahead
// of it. Internal to the indexed-file service.
//
// Invariants: the cursor is (key, place, key bytes, position), never a statement left stepping,
// so writes cannot disturb it. The queue caches entries that follow the cursor in the direction
// last read, fetched in one seek so that a run of reads steps through them without seeking
// again; it is valid only while the files are unchanged, so it is forgotten whenever the cursor
// is set, a write begins, or another program may have written (a new read transaction that finds
// the data file's version changed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/sqlite_db.h"
#include "runtime/storage/status.h"

namespace rt::isam {

// One key entry: key bytes and record position.
struct Entry {
    std::string k;
    std::int32_t pos = 0;
};

// Where the cursor stands.
enum class At {
    None,     // no order set
    Start,    // next: first, previous: last
    Before,   // next: first >= (k,p), previous: last < (k,p)
    Exact,    // next: first >= (k,p), previous: last <= (k,p)
    OnEntry,  // next: first > (k,p), previous: last < (k,p)
};

// The seeks of a key file's entries, each one statement.
enum class Seek {
    First,    // from the first entry on
    Last,     // from the last entry back
    AtLeast,  // entries >= (k,p), forward
    After,    // entries > (k,p), forward
    AtMost,   // entries <= (k,p), backward
    Below,    // entries < (k,p), backward
};

// The entry seeks of one key file (a table "kN.entries"), prepared on first use.
class KeySeeks {
  public:
    // Up to `limit` entries of `entries` from `bytes`/`pos` as `kind` says, into `out`. Returns
    // the number found, or -1 with `status` set.
    int seek(sqlite3* db, const std::string& entries, Seek kind, std::string_view bytes,
             std::int32_t pos, std::vector<Entry>& out, int limit, Status& status);

  private:
    std::array<Stmt, 6> statements_;  // one per Seek, in its order
};

// The seek that next() (forward) or previous() reads from a cursor standing at `at`; false for
// At::None.
bool seek_from(At at, bool forward, Seek& kind);

class KeyCursor {
  public:
    // The read-ahead: how many entries one seek fetches.
    static constexpr int kBatch = 16;

    int key = 0;                // the key whose order the cursor follows (0: none)
    At at = At::None;           // where it stands
    std::string kbytes;         // the key bytes it stands at
    std::int32_t kpos = 0;      // and the position
    bool stepped_back = false;  // At::Before was reached by a skip back from an entry read

    // Sets the cursor (forgetting the queue and any skip back).
    void set(int new_key, At new_at, std::string bytes, std::int32_t pos);
    // Stands on `e`, the entry just read.
    void stand_on(const Entry& e);
    // Forgets the entries fetched ahead.
    void forget();
    // No order set.
    void reset();

    // The queue, for a run of reads in direction `forward`: whether it holds an entry to read
    // next (`next()`), is known to hold nothing more (`exhausted()`), or must be filled.
    bool queued(bool forward) const { return valid_ && forward_ == forward; }
    bool has_next() const { return head_ < queue_.size(); }
    bool exhausted() const { return complete_; }
    const Entry& next() const { return queue_[head_]; }
    void advance() { ++head_; }
    // Up to `limit` entries that next() (`forward`) or previous() would read from the cursor,
    // into `out` (the queue untouched): the number found, or -1 with `status` set.
    int following(sqlite3* db, KeySeeks& seeks, const std::string& entries, bool forward,
                  std::vector<Entry>& out, int limit, Status& status) const;
    // Fills the queue with the entries that follow the cursor in direction `forward`: the
    // number found (0: none), or -1 with `status` set.
    int fill(sqlite3* db, KeySeeks& seeks, const std::string& entries, bool forward,
             Status& status);

  private:
    std::vector<Entry> queue_;
    std::size_t head_ = 0;
    bool valid_ = false;
    bool forward_ = true;
    bool complete_ = false;  // nothing follows the last entry queued
};

}  // namespace rt::isam
