// The body of a write: a record added, rewritten or removed in the data file with its entries in
// every key file and its row in the search index. Internal to the indexed-file service.
//
// Invariants: every call runs inside a write transaction its caller began with start(), over
// the data file (schema main) and its members (key file k as "k<k>", the search index after the
// last key), and the caller commits only when the call succeeded, rolling back otherwise. A write
// changes, of the members, only those whose entries it changes: each of them is stamped with the
// data file's new change counter, and the data file notes that counter as the member's last
// change (data_file.h), so members and data agree after any commit, and a member the write left
// alone costs the commit nothing. A unique key's value is never put on two records: the write is
// refused (40) first.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"
#include "runtime/storage/status.h"
#include "runtime/textindex/index_file.h"

namespace rt::isam {

// The schema member `m` (1-based: key files, then the search index) is attached as.
std::string member_schema(int m);

class RecordWriter {
  public:
    explicit RecordWriter(const FileLayout& layout) : layout_(layout) {}
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The first statement of every write, just after BEGIN: takes the data file's write lock
    // before any file of the set is read, so that writers queue on the data file and take the
    // members' locks in turn, never one waiting for another's. When the notes of the members'
    // last changes are missing or out of date (data_file.h), every member reflects the present
    // counter: that counter becomes every member's last change.
    Status start(sqlite3* db);
    // Adds `record`; its new position in `pos`.
    Status add(sqlite3* db, const unsigned char* record, std::int32_t& pos);
    // Rewrites the record at `pos`, which held `old`, with `record`.
    Status rewrite(sqlite3* db, std::int32_t pos, const unsigned char* old,
                   const unsigned char* record);
    // Removes the record at `pos`, which held `old`.
    Status remove(sqlite3* db, std::int32_t pos, const unsigned char* old);
    // Finalizes every statement (before the connection closes or members are detached).
    void finalize();

  private:
    // The key bytes of every key of a record, and whether it has an entry in each.
    struct Keys {
        std::vector<std::string> bytes;
        std::vector<bool> present;
    };
    Keys keys_of(const unsigned char* record) const;
    // Refuses (40) a write that would put a unique key's value of `nk` on a second record;
    // `old`: the keys the record at `pos` held before (none for an add).
    Status unique_ok(sqlite3* db, const Keys& nk, std::int32_t pos, const Keys* old);
    Status entry(sqlite3* db, int key, bool insert, const std::string& bytes, std::int32_t pos);
    // Stamps each member the write changed (touched_) with the new counter, in it and in the
    // data file's notes, and notes the write itself.
    Status stamp_counters(sqlite3* db);
    int nkeys() const { return static_cast<int>(layout_.keys.size()); }
    int nmembers() const;

    // The statements of one key, prepared on first use.
    struct KeyStatements {
        Stmt dup;       // another record with this value?
        Stmt ins, del;  // its entry added, removed
    };

    const FileLayout& layout_;
    std::vector<KeyStatements> keys_;  // one per key
    std::vector<Stmt> stamps_;         // one per member: its counter set to the data file's
    std::vector<Stmt> marks_;          // one per member: the data file's note of its last change
    std::vector<bool> touched_;        // the members the write in progress changed
    Stmt start_, written_;
    Stmt ins_, upd_, del_;  // the record itself
    SearchWriter search_;   // the search index's row
};

}  // namespace rt::isam
