// The state of one open indexed file, in parts. Internal to the indexed-file service.
//
// The data file is the connection's main schema; member m (key file m, then the search index)
// is attached as "k<m>" (member_schema()). The parts, each with its own invariants:
//   - KeyCursor (key_cursor.h): where the cursor stands and the entries read ahead;
//   - OpenedFiles (opened_files.h): which files were opened, to notice one replaced;
//   - the held-read registry (held_reads.h): a read transaction left open for later operations;
//   - RecordWriter (record_writer.h): the body of every write.
// What is left here ties them together: opening (opening.cpp), reading (reading.cpp) and the
// transaction around each write (writing.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bulk/record_scan.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/fileset/opened_files.h"
#include "runtime/isam/held_reads.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/isam/key_cursor.h"
#include "runtime/isam/record_writer.h"
#include "runtime/storage/data_file.h"
#include "runtime/storage/page_cache.h"
#include "runtime/storage/sqlite_db.h"

namespace rt {

struct IndexedFile::Impl final : isam::HeldRead {
    Impl(const FileLayout& l, void* b)
        : layout(l), buf(static_cast<unsigned char*>(b)), writer(l) {}
    ~Impl() { isam::held_reads::drop(this); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Why a write or a key rebuild is refused on a file opened read-only.
    static constexpr const char* kReadOnlyDetail =
        "opened read-only: the data file or its folder cannot be written";

    // --- What the file is ---
    const FileLayout& layout;           // the application's description of the file
    unsigned char* buf;                 // the shared record buffer reads fill and writes take
    std::filesystem::path dir;          // the folder of the set ("" for the current directory)
    std::function<void()> wait_notice;  // said before waiting for another program's change

    // --- What is open ---
    isam::Db db;                 // the connection: data file as main, members attached
    bool read_only = false;      // opened read-only (the file or its folder cannot be written)
    bool keys_ok = false;        // every member attached, valid and current
    std::vector<bool> attached;  // per member: attached to the connection
    isam::DataMeta meta;         // the data file's identity and counter as last read
    FolderLock in_use;           // the folder's in-use lock, held shared while open
    bool holds_in_use = true;    // whether open() takes it (a reader that never writes need not)
    OpenedFiles opened;          // which files the set's paths named when opened
    int short_wait = 0;          // while opening: how long to wait for a lock (0: the usual)
    Status status;               // the outcome of the last operation

    // --- Reading ---
    isam::KeyCursor cursor;
    std::vector<isam::KeySeeks> seeks;           // per key: its entry seeks
    std::int32_t current = 0;                    // the current record's position (0: none)
    std::unique_ptr<isam::RecordScan> scan;      // the batch scan, while one runs
    std::vector<isam::Entry> probe;              // scratch for single seeks
    std::vector<unsigned char> scratch;          // a record image being read
    isam::Stmt sel;                              // a record by position
    isam::Stmt begin_st, commit_st, version_st;  // the read transaction
    std::int64_t seen_version = -1;  // main's data_version when the read-ahead was last valid
    std::vector<isam::CacheSize> key_caches;  // per key: its page cache while a list runs

    // --- Writing ---
    isam::RecordWriter writer;

    int nkeys() const { return static_cast<int>(layout.keys.size()); }
    // Key files, then the search index when the layout has one.
    int nmembers() const { return nkeys() + (layout.search != nullptr ? 1 : 0); }
    bool has_search() const { return layout.search != nullptr; }
    std::string entries(int k) const { return isam::member_schema(k) + ".entries"; }

    void set(Status s) { status = std::move(s); }
    void ok() { status = {}; }
    void fail(int number, std::string detail = {}) {
        status = make_status(number, std::move(detail));
    }
    void fail_sqlite(int rc, std::string_view what = {}) {
        status = isam::sqlite_status(rc, db.get(), what);
    }
    // Takes a part's outcome; whether it succeeded.
    bool took(Status s) {
        status = std::move(s);
        return status.ok();
    }
    // A statement prepared on first use; false (and the error set) when it cannot be.
    // `sql` is a callable giving the text, so the text is only built the first time.
    template <typename Sql>
    bool prepare(isam::Stmt& st, Sql&& sql) {
        if (st.ok()) return true;
        st = isam::Stmt(db.get(), sql());
        if (!st.ok()) fail_sqlite(st.rc());
        return st.ok();
    }
    bool run(isam::Stmt& st);

    // Before a batch scan of key k with `fields`: ends the scan and the reads left open, and
    // puts the key value in the buffer into `from` when `from_value`. False (and the error
    // set) when the scan cannot start.
    bool scan_prepare(int key, bool from_value, const std::vector<int>& fields, std::string& from);

    // Checks the file is open with usable keys (and that key number k exists).
    bool ready();
    bool ready(int k);

    // --- reading.cpp ---
    // The read transaction of an operation (see IndexedFile::hold_reads()).
    bool read_begin();
    void read_end();
    void end_read() override { read_end(); }  // HeldRead: end a held read
    struct ReadTxn;
    bool read_record(std::int32_t pos, unsigned char* out);
    // Up to `limit` entries next() / previous() would read from the cursor; -1 on failure
    // (no_order(): no order set).
    int following(bool forward, std::vector<isam::Entry>& out, int limit);
    int no_order();
    void step(bool forward);
    bool anything(bool forward);
    void skip(int n);
    void get(std::int32_t pos);

    // --- writing.cpp ---
    bool begin(FolderLock& guard, bool needs_current);
    void rollback();
    bool commit();
    void add();
    void rewrite();
    void remove();

    // --- opening.cpp ---
    void finalize_statements();
    void close_files();
    void close();
    void detach_all();
    void attach_keys();
    bool open_data();
    void open_files();
    void note_files() { opened.note(layout, dir); }
    bool follow_replacements(bool writing, bool needs_current);
    bool hold_in_use();
    void open();
    void build_keys();
};

// An operation's read transaction. Before it begins, files replaced by another program are
// opened afresh; check that the file is still usable (ready()) after making one. With held reads
// on, it is left open (listed with the registry) instead of ended.
struct IndexedFile::Impl::ReadTxn {
    Impl& m;
    bool began;
    explicit ReadTxn(Impl& impl) : m(impl), began(impl.read_begin()) {}
    ~ReadTxn() {
        if (!began) return;
        if (isam::held_reads::on())
            isam::held_reads::keep(&m);
        else
            m.read_end();
    }
    ReadTxn(const ReadTxn&) = delete;
    ReadTxn& operator=(const ReadTxn&) = delete;
};

}  // namespace rt
