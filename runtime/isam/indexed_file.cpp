// IndexedFile on SQLite: the data file is the connection's main schema, key file n is attached
// as schema "kn", and the search index, when the layout has one, as the member after the last key.
//
// Invariants: the cursor is (key, mode, key bytes, position); reads seek from it with cached
// statements and never leave one stepping, so writes cannot disturb it. Entries fetched ahead of
// the cursor are a cache, valid only within one read transaction and until the next write or
// cursor change. Every write is one BEGIN IMMEDIATE transaction over main and all key schemas,
// and stamps every key file (and the search index) with the data file's new change counter.
#include "runtime/isam/indexed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/isam/bulk.h"
#include "runtime/isam/folder_lock.h"
#include "runtime/isam/install.h"
#include "runtime/isam/ordered_scan.h"
#include "runtime/isam/search_store.h"
#include "runtime/isam/store.h"

namespace rt {

using isam::Stmt;

namespace {

// The statements of one key, prepared on first use.
struct KeyStmts {
    Stmt first, last, ge, gt, le, lt;  // entry seeks
    Stmt dup;                          // another record with this value?
    Stmt ins, del;                     // maintenance in a write
};

// One key entry: key bytes and record position.
struct Entry {
    std::string k;
    std::int32_t pos = 0;
};

enum class At {
    None,     // no order set
    Start,    // next: first, previous: last
    Before,   // next: first >= (k,p), previous: last < (k,p)
    Exact,    // next: first >= (k,p), previous: last <= (k,p)
    OnEntry,  // next: first > (k,p), previous: last < (k,p)
};

// Why a write or a key rebuild is refused on a file opened read-only.
constexpr const char* kReadOnlyDetail =
    "opened read-only: the data file or its folder cannot be written";

// Which file a path names: device and inode; all 0 when there is none.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
FileId file_id(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

bool path_exists(const std::filesystem::path& p, int& err_no) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return true;
    err_no = errno;
    return false;
}

}  // namespace

struct IndexedFile::Impl {
    const FileLayout& layout;
    unsigned char* buf;
    std::filesystem::path dir;
    isam::Db db;
    bool read_only = false;
    bool keys_ok = false;
    std::vector<bool> attached;
    isam::DataMeta meta;
    Status status;
    FolderLock in_use;  // held shared while the files are open
    // The files opened, as [0] the data file and [k] member file k (key file k, then the search
    // index): their paths, and which file each path named then (to notice a file replaced under
    // this program).
    std::vector<std::filesystem::path> paths;
    std::vector<FileId> ids;
    int short_wait = 0;  // while opening: how long to wait for a lock (0: the usual wait)
    std::function<void()> wait_notice;

    int key = 0;
    At at = At::None;
    std::string kbytes;
    std::int32_t kpos = 0;
    std::int32_t current = 0;
    bool stepped_back = false;  // At::Before was reached by skip() from an entry read
    // The entries that follow the cursor in the direction last read, fetched in one seek so
    // that a run of reads steps through them without seeking again. It caches what the key
    // file holds, so it is forgotten whenever the cursor is set or the files may have changed
    // (a write, a rebuild, a new read transaction).
    static constexpr int kBatch = 16;
    std::vector<Entry> queue;
    std::size_t head = 0;
    bool queue_valid = false;
    bool queue_forward = true;
    bool queue_complete = false;  // nothing follows the last entry queued
    void forget() {
        queue_valid = false;
        queue.clear();
        head = 0;
    }
    std::unique_ptr<isam::OrderedScan> scan;  // the batch scan, when one runs
    std::vector<Entry> probe;                 // scratch for single seeks
    std::vector<unsigned char> scratch;

    std::vector<KeyStmts> ks;
    std::vector<Stmt> stamps;  // one per member file
    Stmt sel, ins, upd, del;
    isam::SearchWriter search_writer;
    Stmt begin_st, commit_st, version_st;
    std::int64_t seen_version = -1;  // main's data_version when the queue was last valid

    Impl(const FileLayout& l, void* b) : layout(l), buf(static_cast<unsigned char*>(b)) {}

    int nkeys() const { return static_cast<int>(layout.keys.size()); }
    // Key files, then the search index when the layout has one.
    int nmembers() const { return nkeys() + (layout.search != nullptr ? 1 : 0); }
    bool has_search() const { return layout.search != nullptr; }
    std::string search_schema() const { return schema(nkeys() + 1); }
    std::string schema(int k) const { return std::string("k").append(std::to_string(k)); }

    void set(Status s) { status = std::move(s); }
    void ok() { status = {}; }
    void fail(int number, std::string detail = {}) {
        status = isam::make_status(number, std::move(detail));
    }
    void fail_sqlite(int rc, std::string_view what = {}) {
        status = isam::sqlite_status(rc, db.get(), what);
    }

    void finalize_statements() {
        scan.reset();
        ks.clear();
        stamps.clear();
        search_writer.finalize();
        sel = Stmt();
        ins = Stmt();
        upd = Stmt();
        del = Stmt();
        begin_st = Stmt();
        commit_st = Stmt();
        version_st = Stmt();
        seen_version = -1;
    }

    // Each operation that reads runs in a read transaction of its own (ReadTxn), begun at its
    // first read and ended when it returns: the key entry and its record come from one state
    // of the files, and no lock is left while the program waits for the user, so another
    // program's writes go through. The entries fetched ahead stay valid from one operation to
    // the next as long as no other program has written the data file (its data_version is
    // unchanged; every write changes the data file, and a key file is replaced only whole).
    bool read_begin() {
        if (!db || sqlite3_get_autocommit(db.get()) == 0) return false;
        if (!follow_replacements(false, false) || !db) return false;
        if (!prepare(begin_st, [] { return std::string("BEGIN"); }) || !run(begin_st)) return false;
        if (prepare(version_st, [] { return std::string("PRAGMA main.data_version"); }) &&
            version_st.step() == SQLITE_ROW) {
            const std::int64_t v = version_st.int64(0);
            if (v != seen_version) forget();
            seen_version = v;
        } else {
            forget();
        }
        version_st.reset();
        return true;
    }
    void read_end() {
        if (!db || sqlite3_get_autocommit(db.get()) != 0) return;
        if (!prepare(commit_st, [] { return std::string("COMMIT"); }) || !run(commit_st))
            db.exec("ROLLBACK");  // a read transaction has nothing to lose
    }
    // An operation's read transaction. Before it begins, files replaced by another program are
    // opened afresh; check that the file is still usable (ready()) after making one.
    struct ReadTxn {
        Impl& m;
        bool began;
        explicit ReadTxn(Impl& impl) : m(impl), began(impl.read_begin()) {}
        ~ReadTxn() {
            if (!began) return;
            if (hold)
                m.keep_read();
            else
                m.read_end();
        }
        ReadTxn(const ReadTxn&) = delete;
        ReadTxn& operator=(const ReadTxn&) = delete;
    };

    // Held reads (see hold_reads()): whether they are on, and the files whose read transaction
    // is left open, for the calling thread.
    static thread_local bool hold;
    static thread_local std::vector<Impl*> held;
    void keep_read() {
        if (std::find(held.begin(), held.end(), this) == held.end()) held.push_back(this);
    }
    void drop_held() { std::erase(held, this); }
    static void end_held() {
        for (Impl* m : held) m->read_end();
        held.clear();
    }
    ~Impl() { drop_held(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Closes the files; the in-use lock stays (see close()).
    void close_files() {
        ids.clear();
        forget();
        read_end();
        drop_held();
        finalize_statements();
        db.close();
        attached.clear();
        keys_ok = false;
        read_only = false;
        at = At::None;
        key = 0;
        current = 0;
    }
    void close() {
        close_files();
        in_use.release();
    }

    // A statement prepared on first use; false (and the error set) when it cannot be.
    // `sql` is a callable giving the text, so the text is only built the first time.
    template <typename Sql>
    bool prepare(Stmt& st, Sql&& sql) {
        if (st.ok()) return true;
        st = Stmt(db.get(), sql());
        if (!st.ok()) fail_sqlite(st.rc());
        return st.ok();
    }

    // Checks the file is open with usable keys.
    bool ready() {
        if (!db) return fail(err::kFileNotOpen), false;
        if (!keys_ok) return fail(err::kRebuildKeys), false;
        return true;
    }
    // The same, and that key number k exists.
    bool ready(int k) {
        if (!ready()) return false;
        if (k < 1 || k > nkeys()) return fail(err::kBadKeyNumber), false;
        return true;
    }

    std::string entries(int k) const { return schema(k) + ".entries"; }

    // Seeks up to `limit` entries of key `k` in one direction into `out`; kind: 0 first, 1 last,
    // 2 >=, 3 >, 4 <=, 5 < (bytes, pos). Returns the number found, or -1 with the error set.
    int seek(int k, int kind, std::string_view bytes, std::int32_t pos, std::vector<Entry>& out,
             int limit) {
        static const char* const where[] = {"",
                                            "",
                                            "WHERE (k,pos) >= (?1,?2) ",
                                            "WHERE (k,pos) > (?1,?2) ",
                                            "WHERE (k,pos) <= (?1,?2) ",
                                            "WHERE (k,pos) < (?1,?2) "};
        bool forward = kind == 0 || kind == 2 || kind == 3;
        KeyStmts& s = ks[k - 1];
        Stmt* slots[] = {&s.first, &s.last, &s.ge, &s.gt, &s.le, &s.lt};
        Stmt& st = *slots[kind];
        if (!prepare(st, [&] {
                return "SELECT k, pos FROM " + entries(k) + " " + where[kind] +
                       (forward ? "ORDER BY k, pos" : "ORDER BY k DESC, pos DESC") + " LIMIT ?3";
            }))
            return -1;
        if (kind >= 2) st.bind_blob(1, bytes).bind(2, pos);
        st.bind(3, limit);
        out.resize(static_cast<std::size_t>(limit));
        int n = 0, rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            out[n].k.assign(st.blob(0));
            out[n].pos = static_cast<std::int32_t>(st.int64(1));
            ++n;
        }
        st.reset();
        out.resize(static_cast<std::size_t>(n));
        if (rc != SQLITE_DONE) return fail_sqlite(rc), -1;
        ok();
        return n;
    }

    // The entry next() / previous() would read from the cursor.
    // Up to `limit` entries next() / previous() would read from the cursor; -1 on failure.
    int following(bool forward, std::vector<Entry>& out, int limit) {
        int kind;
        switch (at) {
            case At::Start:
                kind = forward ? 0 : 1;
                break;
            case At::Before:
                kind = forward ? 2 : 5;
                break;
            case At::Exact:
                kind = forward ? 2 : 4;
                break;
            case At::OnEntry:
                kind = forward ? 3 : 5;
                break;
            case At::None:
            default:
                fail(err::kBadKeyNumber, "no key order set");
                return -1;
        }
        return seek(key, kind, kbytes, kpos, out, limit);
    }

    // Reads record `pos` into `out`; false with 35 when there is none.
    bool read_record(std::int32_t pos, unsigned char* out) {
        if (!prepare(sel, [&] { return isam::select_sql(layout) + " WHERE pos=?1"; })) return false;
        sel.bind(1, pos);
        int rc = sel.step();
        bool found = rc == SQLITE_ROW;
        if (found) {
            isam::load_fields(sel, layout, out, 1);
            ok();
        } else if (rc == SQLITE_DONE) {
            fail(err::kRecordNotFound);
        } else {
            fail_sqlite(rc);
        }
        sel.reset();
        return found;
    }

    void step(bool forward) {
        if (!ready()) return;
        ReadTxn txn(*this);
        if (!ready()) return;
        bool queued = queue_valid && queue_forward == forward;
        if (!queued || head == queue.size()) {
            if (queued && queue_complete) return fail(err::kRecordNotAvailable);
            forget();
            int n = following(forward, queue, kBatch);
            if (n < 0) return;
            if (n == 0) return fail(err::kRecordNotAvailable);
            queue_valid = true;
            queue_forward = forward;
            queue_complete = n < kBatch;
        }
        const Entry& e = queue[head];
        scratch.resize(layout.record_size);
        if (!read_record(e.pos, scratch.data())) {
            if (status.number == err::kRecordNotFound)
                fail(err::kRebuildKeys, "key entry without its record");
            forget();
            return;
        }
        std::memcpy(buf, scratch.data(), scratch.size());
        at = At::OnEntry;
        kbytes = e.k;
        kpos = e.pos;
        current = kpos;
        ++head;
    }

    bool anything(bool forward) {
        if (!ready()) return true;
        if (at == At::None) return fail(err::kBadKeyNumber, "no key order set"), true;
        ReadTxn txn(*this);
        if (!ready() || at == At::None) return true;
        ok();
        if (queue_valid && queue_forward == forward) {
            if (head < queue.size()) return false;
            if (queue_complete) return true;
        }
        return following(forward, probe, 1) <= 0;  // a failure also answers "nothing more"
    }

    // --- Writes ---
    // Starts a write. `guard` receives the change lock, shared, for the write's length: no
    // rebuild or install of another program can replace a file between the check that the
    // files are still those in the folder and the commit. `needs_current`: the write acts on the
    // record last read, which a replaced data file no longer holds.
    bool begin(FolderLock& guard, bool needs_current) {
        if (!ready()) return false;
        if (read_only) return fail(err::kAccessDenied, kReadOnlyDetail), false;
        end_held();  // a read of this program on the same files would keep the write from its
                     // commit
        read_end();
        if (!follow_replacements(true, needs_current) || !ready()) return false;
        Status s = guard.try_lock(dir, FolderLockKind::Change, LockMode::Shared);
        if (s.number == err::kFileLocked)
            return fail(err::kFileLocked, "another program is rebuilding or replacing the files"),
                   false;
        if (!s.ok()) return set(s), false;
        if (moved(true))  // replaced just now: the next write opens the new files
            return fail(err::kFileLocked, "another program replaced the files just now"), false;
        forget();  // the write may add or remove entries beyond the cursor
        int rc = db.exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return fail_sqlite(rc), false;
        return true;
    }

    void rollback() {
        if (sqlite3_get_autocommit(db.get()) == 0) db.exec("ROLLBACK");
    }

    bool commit() {
        int rc = db.exec("COMMIT");
        if (rc != SQLITE_OK) {
            fail_sqlite(rc);
            rollback();
            return false;
        }
        ok();
        return true;
    }

    bool run(Stmt& st) {
        int rc = st.step();
        st.reset();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail_sqlite(rc), false;
        return true;
    }

    // True when another record than `pos` holds `bytes` in key k (error set to 40).
    bool duplicate(int k, const std::string& bytes, std::int32_t pos, bool& failed) {
        Stmt& st = ks[k - 1].dup;
        failed = !prepare(st, [&] {
            return "SELECT pos FROM " + entries(k) + " WHERE k=?1 AND pos<>?2 LIMIT 1";
        });
        if (failed) return false;
        st.bind_blob(1, bytes).bind(2, pos);
        int rc = st.step();
        std::int32_t other = rc == SQLITE_ROW ? static_cast<std::int32_t>(st.int64(0)) : 0;
        st.reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fail_sqlite(rc);
            failed = true;
            return false;
        }
        if (rc == SQLITE_ROW) {
            fail(err::kDuplicateKey, layout.keys[k - 1].name + ": record " + std::to_string(other) +
                                         " holds " + isam::describe_key(layout, k, bytes));
        }
        return rc == SQLITE_ROW;
    }

    bool entry(int k, bool insert, const std::string& bytes, std::int32_t pos) {
        Stmt& st = insert ? ks[k - 1].ins : ks[k - 1].del;
        if (!prepare(st, [&] {
                return insert ? "INSERT INTO " + entries(k) + " VALUES(?1, ?2)"
                              : "DELETE FROM " + entries(k) + " WHERE k=?1 AND pos=?2";
            }))
            return false;
        st.bind_blob(1, bytes).bind(2, pos);
        return run(st);
    }

    bool stamp_counters() {
        stamps.resize(static_cast<std::size_t>(nmembers()));
        for (int k = 1; k <= nmembers(); ++k) {
            Stmt& st = stamps[k - 1];
            if (!prepare(st, [&] {
                    return "UPDATE " + schema(k) +
                           ".keymeta SET counter=(SELECT value FROM main.meta WHERE "
                           "name='counter')";
                }))
                return false;
            if (!run(st)) return false;
        }
        return true;
    }

    // Takes the outcome of a change of the search index.
    bool searched(const Status& s) {
        if (!s.ok()) set(s);
        return s.ok();
    }

    struct Keys {
        std::vector<std::string> bytes;
        std::vector<bool> present;
    };
    Keys keys_of(const unsigned char* rec) const {
        Keys out;
        out.bytes.resize(nkeys());
        out.present.resize(nkeys());
        for (int k = 1; k <= nkeys(); ++k)
            out.present[k - 1] = isam::key_bytes(layout, k, rec, out.bytes[k - 1]);
        return out;
    }

    // Refuses a write that would put a unique key's value on two records.
    bool unique_ok(const Keys& nk, std::int32_t pos, const Keys* old) {
        for (int k = 1; k <= nkeys(); ++k) {
            if (!layout.keys[k - 1].unique || !nk.present[k - 1]) continue;
            if (old != nullptr && old->present[k - 1] && old->bytes[k - 1] == nk.bytes[k - 1])
                continue;
            bool failed = false;
            if (duplicate(k, nk.bytes[k - 1], pos, failed) || failed) return false;
        }
        return true;
    }

    void add() {
        FolderLock guard;
        if (!begin(guard, false)) return;
        Keys nk = keys_of(buf);
        bool done =
            unique_ok(nk, 0, nullptr) && prepare(ins, [&] { return isam::insert_sql(layout); });
        std::int64_t pos = 0;
        if (done) {
            isam::bind_fields(ins, layout, buf);
            done = run(ins);
            pos = sqlite3_last_insert_rowid(db.get());
            if (done && (pos <= 0 || pos > std::numeric_limits<std::int32_t>::max())) {
                fail(err::kIoError, "record positions exhausted");
                done = false;
            }
        }
        for (int k = 1; done && k <= nkeys(); ++k)
            if (nk.present[k - 1])
                done = entry(k, true, nk.bytes[k - 1], static_cast<std::int32_t>(pos));
        if (done && has_search())
            done = searched(search_writer.insert(db.get(), layout, search_schema(),
                                                 static_cast<std::int32_t>(pos), buf));
        done = done && stamp_counters() && commit();
        if (!done) return rollback();
        current = static_cast<std::int32_t>(pos);
    }

    void rewrite() {
        if (!ready()) return;
        if (current == 0) return fail(err::kNoCurrentRecord);
        FolderLock guard;
        if (!begin(guard, true)) return;
        std::vector<unsigned char> old(layout.record_size);
        bool done = read_record(current, old.data());
        Keys ok_ = keys_of(old.data());
        Keys nk = keys_of(buf);
        done = done && unique_ok(nk, current, &ok_) &&
               prepare(upd, [&] { return isam::update_sql(layout); });
        if (done) {
            isam::bind_fields(upd, layout, buf);
            upd.bind(static_cast<int>(layout.fields.size() + 1), current);
            done = run(upd);
        }
        for (int k = 1; done && k <= nkeys(); ++k) {
            bool same =
                ok_.present[k - 1] == nk.present[k - 1] && ok_.bytes[k - 1] == nk.bytes[k - 1];
            if (same) continue;
            if (ok_.present[k - 1]) done = entry(k, false, ok_.bytes[k - 1], current);
            if (done && nk.present[k - 1]) done = entry(k, true, nk.bytes[k - 1], current);
        }
        if (done && has_search())
            done = searched(
                search_writer.replace(db.get(), layout, search_schema(), current, old.data(), buf));
        done = done && stamp_counters() && commit();
        if (!done) rollback();
    }

    void remove() {
        if (!ready()) return;
        if (current == 0) return fail(err::kNoCurrentRecord);
        FolderLock guard;
        if (!begin(guard, true)) return;
        std::vector<unsigned char> old(layout.record_size);
        bool done = read_record(current, old.data()) && prepare(del, [] {
                        return std::string("DELETE FROM main.records WHERE pos=?1");
                    });
        Keys ok_ = keys_of(old.data());
        if (done) {
            del.bind(1, current);
            done = run(del);
        }
        for (int k = 1; done && k <= nkeys(); ++k)
            if (ok_.present[k - 1]) done = entry(k, false, ok_.bytes[k - 1], current);
        if (done && has_search())
            done = searched(
                search_writer.remove(db.get(), layout, search_schema(), current, old.data()));
        done = done && stamp_counters() && commit();
        if (!done) return rollback();
        current = 0;
    }

    // --- Opening ---
    void detach_all() {
        read_end();
        finalize_statements();
        for (int k = 1; k <= static_cast<int>(attached.size()); ++k) {
            if (attached[k - 1]) db.exec("DETACH " + schema(k));
        }
        attached.assign(nmembers(), false);
    }

    // Attaches every member file (the key files, then the search index), then inspects them all
    // and reads the data file's counter in one read transaction, so that a write of another
    // program between the reads cannot make the keys look stale. Sets keys_ok or the worst
    // problem (38 over 46).
    void attach_keys() {
        detach_all();
        ks.clear();
        ks.resize(nkeys());
        int worst = 0;
        std::string detail;
        auto note = [&](int number, const std::filesystem::path& p, const std::string& why) {
            if (number == err::kInvalidKeyFile && worst != err::kInvalidKeyFile) {
                worst = number;
                detail = p.filename().string() + ": " + why;
            } else if (number == err::kRebuildKeys && worst == 0) {
                worst = number;
                detail = p.filename().string() + ": " + why;
            }
        };
        const std::vector<std::filesystem::path> members = member_file_paths(layout, dir);
        for (int k = 1; k <= nmembers(); ++k) {
            const std::filesystem::path& p = members[k - 1];
            int e = 0;
            if (!path_exists(p, e)) {
                note(err::kRebuildKeys, p, "missing");
                continue;
            }
            Status s = isam::attach_key_file(db.get(), p, schema(k), read_only);
            if (s.ok()) {
                attached[k - 1] = true;
            } else if (s.number == err::kIoError || s.number == err::kInvalidDataFile ||
                       s.number == err::kDamagedFile) {
                note(err::kInvalidKeyFile, p, s.detail);
            } else {
                set(s);  // locked, unreadable folder and the like: not the key file's fault
                return;
            }
        }
        int rc = db.exec("BEGIN");
        if (rc != SQLITE_OK) return fail_sqlite(rc);
        Status s = isam::read_data_meta(db.get(), layout, meta);
        for (int k = 1; s.ok() && k <= nmembers(); ++k) {
            if (!attached[k - 1]) continue;
            std::string why;
            const isam::KeyFileState state =
                k > nkeys() ? isam::inspect_search_file(db.get(), schema(k), layout, meta, why)
                            : isam::inspect_key_file(db.get(), schema(k), layout, k, meta, why);
            if (state == isam::KeyFileState::Invalid)
                note(err::kInvalidKeyFile, members[k - 1], why);
            else if (state == isam::KeyFileState::Stale)
                note(err::kRebuildKeys, members[k - 1], why);
        }
        read_end();
        if (!s.ok()) return set(s);
        keys_ok = worst == 0;
        if (worst != 0)
            fail(worst, detail);
        else
            ok();
    }

    // Opens the data file (nothing is open before).
    bool open_data() {
        attached.assign(nmembers(), false);
        std::filesystem::path p = data_file_path(layout, dir);
        int e = 0;
        if (!path_exists(p, e)) {
            fail(e == ENOENT || e == ENOTDIR ? err::kFileNotFound : err::kIoError,
                 p.string() + ": " + std::strerror(e));
            return false;
        }
        std::filesystem::path folder = dir.empty() ? std::filesystem::path(".") : dir;
        read_only = ::access(p.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
        Status s = isam::open_data_file(db, layout, p, read_only, meta, short_wait);
        if (s.ok()) return ok(), true;
        set(s);
        return false;
    }

    // Opens the data and key files; the caller holds the change lock. On failure (other than
    // stale keys) nothing stays open.
    //
    // Attaching reads each key file while SQLite may hold the data file: a writer of another
    // program committing at that moment waits for this one on one file while this one waits for
    // it on another. Opening therefore waits only briefly and, when it meets a lock, lets go of
    // everything and starts again, so the writer goes first; the usual wait holds again once
    // the files are open.
    void open_files() {
        constexpr int kShortWaitMs = 50;
        constexpr int kAttempts = 100;  // some 5 seconds of writes by others
        for (int attempt = 1;; ++attempt) {
            short_wait = kShortWaitMs;
            const bool opened = open_data();
            short_wait = 0;
            if (!opened && (status.number != err::kFileLocked || attempt == kAttempts)) return;
            if (!opened) continue;
            sqlite3_busy_timeout(db.get(), kShortWaitMs);
            attach_keys();
            if (db) sqlite3_busy_timeout(db.get(), isam::kBusyWaitMs);
            if (status.number == 0 || status.number == err::kRebuildKeys) return note_files();
            Status s = status;
            close_files();
            set(s);
            if (s.number != err::kFileLocked || attempt == kAttempts) return;
        }
    }

    // Remembers which files the paths name now (the files just opened, under the change lock).
    void note_files() {
        paths.assign(1, data_file_path(layout, dir));
        for (auto& member : member_file_paths(layout, dir)) paths.push_back(std::move(member));
        ids.clear();
        for (const auto& p : paths) ids.push_back(file_id(p));
    }

    // Whether the data file, or a member file (every one, or the current key's), is no longer
    // the file its path names.
    bool moved(bool all_keys) const {
        if (ids.empty()) return false;
        if (file_id(paths[0]) != ids[0]) return true;
        for (int k = 1; k < static_cast<int>(ids.size()); ++k)
            if ((all_keys || k == key) && file_id(paths[k]) != ids[k]) return true;
        return false;
    }

    // Notices files that another program replaced since they were opened (a rebuild, an
    // import, a copy moved into place) and opens the files afresh, rebuilding the keys only if
    // they are stale; the cursor stays where it was. While another program is still changing the
    // files, reads go on in the files opened before. False, with the status saying what
    // happened, when the operation must not go on: a write while the files are being changed,
    // or a change of the record read before when the data file itself was replaced.
    bool follow_replacements(bool writing, bool needs_current) {
        if (!moved(writing)) return true;
        FolderLock change;
        Status s = change.try_lock(dir, FolderLockKind::Change, LockMode::Shared);
        if (s.number == err::kFileLocked) {
            if (!writing) return true;
            return fail(err::kFileLocked, "another program is rebuilding or replacing the files"),
                   false;
        }
        if (!s.ok()) return set(s), false;
        const bool data_moved = file_id(paths[0]) != ids[0];
        if (data_moved && file_id(paths[0]) == FileId{}) {
            if (!writing) return true;  // gone from the folder: go on reading what is open
            return fail(err::kFileReplaced, layout.dos_name + " is no longer in the folder"), false;
        }
        const int saved_key = key;
        const At saved_at = at;
        const std::string saved_bytes = kbytes;
        const std::int32_t saved_pos = kpos, saved_current = current;
        const bool saved_back = stepped_back;
        close_files();
        open_files();
        if (status.number == err::kRebuildKeys) {
            change.release();  // build_keys() takes it exclusive
            build_keys();
        }
        if (!db || status.number != 0) return false;  // the new files' problem, in the status
        key = saved_key;
        at = saved_at;
        kbytes = saved_bytes;
        kpos = saved_pos;
        stepped_back = saved_back;
        current = data_moved ? 0 : saved_current;
        if (data_moved && needs_current)
            return fail(err::kFileReplaced, layout.dos_name +
                                                " was replaced by another program; the record "
                                                "read before is not in the new file"),
                   false;
        return true;
    }

    // Takes the in-use lock unless it is held already.
    bool hold_in_use() {
        if (in_use.held()) return true;
        Status s = in_use.try_lock(dir, FolderLockKind::InUse, LockMode::Shared);
        if (!s.ok()) set(s);
        return s.ok();
    }

    void open() {
        close();
        FolderLock change;
        Status s;
        // Another program rebuilding or installing files: wait for it, saying so, before
        // looking for an install or rebuild cut short (whose leftovers its work resembles).
        if (std::filesystem::exists(folder_lock_path(dir, FolderLockKind::Change))) {
            s = change.lock(dir, FolderLockKind::Change, LockMode::Shared, wait_notice);
            if (!s.ok()) return set(s);
            change.release();
        }
        // An install or rebuild cut short is finished or undone before anything is opened, so
        // that no half-installed set is ever read.
        const FileLayout* const own[] = {&layout};
        Status recovered = recover_folder(dir, own);
        if (!recovered.ok()) return set(recovered);
        // A missing data file is reported before the lock files are made: nothing is created.
        std::filesystem::path p = data_file_path(layout, dir);
        int e = 0;
        if (!path_exists(p, e))
            return fail(e == ENOENT || e == ENOTDIR ? err::kFileNotFound : err::kIoError,
                        p.string() + ": " + std::strerror(e));
        // The change lock, shared: no rebuild or install of another program is under way while
        // the files are opened, so no half-done change is ever opened.
        s = change.lock(dir, FolderLockKind::Change, LockMode::Shared, wait_notice);
        if (!s.ok()) return set(s);
        if (!hold_in_use()) return;
        open_files();
        if (!db) in_use.release();
    }

    void build_keys() {
        bool waited = false;
        FolderLock change;
        Status s = change.lock(dir, FolderLockKind::Change, LockMode::Exclusive, [&] {
            waited = true;
            if (wait_notice) wait_notice();
        });
        if (!s.ok()) return set(s);
        if (!hold_in_use()) return;
        if (waited || !db) {
            // Another program may have rebuilt the keys while this one waited: open the files
            // as they are now, and build nothing when their keys are sound.
            close_files();
            if (!open_data()) return in_use.release();
            if (waited) {
                attach_keys();
                if (keys_ok) return;
            }
        }
        if (read_only) return fail(err::kAccessDenied, kReadOnlyDetail);
        detach_all();
        keys_ok = false;
        forget();
        s = isam::build_key_files(db.get(), layout, dir, "");
        if (s.ok()) {
            // Counter and identity as the files were built from.
            s = isam::read_data_meta(db.get(), layout, meta);
        }
        Status built = s;
        attach_keys();
        if (!built.ok()) set(built);
        at = At::None;
    }
};

thread_local bool IndexedFile::Impl::hold = false;
thread_local std::vector<IndexedFile::Impl*> IndexedFile::Impl::held;

void IndexedFile::hold_reads(bool on) {
    Impl::hold = on;
    if (!on) Impl::end_held();
}

void IndexedFile::end_held_reads() {
    Impl::end_held();
}

IndexedFile::IndexedFile(const FileLayout& layout, void* buffer)
    : impl_(std::make_unique<Impl>(layout, buffer)) {}
IndexedFile::~IndexedFile() = default;

const FileLayout& IndexedFile::layout() const {
    return impl_->layout;
}
const std::string& IndexedFile::name() const {
    return impl_->layout.dos_name;
}
void IndexedFile::set_directory(const std::filesystem::path& dir) {
    impl_->dir = dir;
}
const std::filesystem::path& IndexedFile::directory() const {
    return impl_->dir;
}

std::vector<std::filesystem::path> IndexedFile::files() const {
    const Impl& m = *impl_;
    std::vector<std::filesystem::path> out{data_file_path(m.layout, m.dir)};
    for (auto& member : member_file_paths(m.layout, m.dir)) out.push_back(std::move(member));
    return out;
}

void IndexedFile::open() {
    impl_->open();
}
void IndexedFile::build_keys() {
    impl_->build_keys();
}
void IndexedFile::set_wait_notice(std::function<void()> notice) {
    impl_->wait_notice = std::move(notice);
}
void IndexedFile::close() {
    impl_->close();
    impl_->ok();
}
bool IndexedFile::is_open() const {
    return static_cast<bool>(impl_->db);
}

int IndexedFile::error_number() const {
    return impl_->status.number;
}
const std::string& IndexedFile::error_text() const {
    return impl_->status.text;
}
const std::string& IndexedFile::error_detail() const {
    return impl_->status.detail;
}

void IndexedFile::set_start(int key) {
    if (!impl_->ready(key)) return;
    impl_->forget();
    impl_->stepped_back = false;
    impl_->key = key;
    impl_->at = At::Start;
    impl_->kbytes.clear();
    impl_->kpos = 0;
    impl_->ok();
}

void IndexedFile::set_at_value(int key) {
    if (!impl_->ready(key)) return;
    impl_->forget();
    impl_->stepped_back = false;
    impl_->key = key;
    impl_->at = At::Before;
    isam::key_bytes(impl_->layout, key, impl_->buf, impl_->kbytes);
    impl_->kpos = 0;
    impl_->ok();
}

void IndexedFile::set_at_value_pos(int key, std::int32_t pos) {
    if (!impl_->ready(key)) return;
    impl_->forget();
    impl_->stepped_back = false;
    impl_->key = key;
    impl_->at = At::Exact;
    isam::key_bytes(impl_->layout, key, impl_->buf, impl_->kbytes);
    impl_->kpos = pos;
    impl_->ok();
}

void IndexedFile::next() {
    impl_->step(true);
}
void IndexedFile::previous() {
    impl_->step(false);
}
void IndexedFile::scan_start(int key, bool from_value, std::vector<int> fields) {
    Impl& m = *impl_;
    m.scan.reset();
    if (!m.ready(key)) return;
    for (int f : fields) {
        if (f < 0 || f >= static_cast<int>(m.layout.fields.size()))
            return m.fail(err::kBadKeyNumber, "no such field");
    }
    m.forget();
    Impl::end_held();  // a listing may run long without waiting: it holds no read of any file
    m.read_end();
    std::string from;
    if (from_value) isam::key_bytes(m.layout, key, m.buf, from);
    m.scan = std::make_unique<isam::OrderedScan>(m.db.get(), m.layout, m.entries(key),
                                                 std::move(fields), std::move(from));
    m.ok();
}

bool IndexedFile::scan_next() {
    Impl& m = *impl_;
    if (!m.scan) return m.fail(err::kRecordNotAvailable, "no scan started"), false;
    std::int32_t pos = 0;
    const int got = m.scan->next(m.buf, pos, m.status);
    if (got <= 0) {
        m.scan.reset();
        if (got == 0) m.fail(err::kRecordNotAvailable);
        return false;
    }
    m.current = pos;
    m.ok();
    return true;
}

bool IndexedFile::eof() {
    return impl_->anything(true);
}
bool IndexedFile::bof() {
    return impl_->anything(false);
}

void IndexedFile::skip(int n) {
    Impl& m = *impl_;
    if (!m.ready()) return;
    m.ok();
    Impl::ReadTxn txn(m);
    m.forget();
    for (; n < 0; ++n) {
        if (m.at == At::OnEntry) {
            m.at = At::Before;  // next() gives the entry last read again
            m.stepped_back = true;
            continue;
        }
        // Further back only from where an earlier skip left the cursor; a cursor just set has
        // no entry last read.
        if (m.at != At::Before || !m.stepped_back) return;
        if (m.seek(m.key, 5, m.kbytes, m.kpos, m.probe, 1) <= 0) return;
        m.at = At::Before;
        m.kbytes = m.probe[0].k;
        m.kpos = m.probe[0].pos;
    }
    for (; n > 0; --n) {
        if (m.following(true, m.probe, 1) <= 0) return;
        m.at = At::OnEntry;
        m.kbytes = m.probe[0].k;
        m.kpos = m.probe[0].pos;
    }
}

void IndexedFile::get(std::int32_t pos) {
    Impl& m = *impl_;
    if (!m.db) return m.fail(err::kFileNotOpen);
    Impl::ReadTxn txn(m);
    if (pos == 0) {
        m.current = 0;
        return m.ok();
    }
    std::vector<unsigned char> rec(m.layout.record_size);
    if (pos < 0 || !m.read_record(pos, rec.data())) {
        if (pos < 0) m.fail(err::kRecordNotFound);
        m.current = 0;
        return;
    }
    std::memcpy(m.buf, rec.data(), rec.size());
    m.current = pos;
}

std::int32_t IndexedFile::position() const {
    return impl_->current;
}

void IndexedFile::clear(int direction) {
    Impl& m = *impl_;
    for (const FieldDesc& f : m.layout.fields) {
        unsigned char* p = m.buf + f.offset;
        if (f.type == FieldType::Text) {
            std::memset(p, direction < 0 ? 0x00 : direction > 0 ? 0xFF : ' ', f.size);
        } else {
            // Little-endian minimum (0x00.. 0x80), zero, or maximum (0xFF.. 0x7F).
            std::memset(p, direction < 0 ? 0x00 : direction > 0 ? 0xFF : 0x00, f.size);
            if (direction < 0) p[f.size - 1] = 0x80;
            if (direction > 0) p[f.size - 1] = 0x7F;
        }
    }
    m.ok();
}

void IndexedFile::add() {
    impl_->add();
}
void IndexedFile::rewrite() {
    impl_->rewrite();
}
void IndexedFile::remove() {
    impl_->remove();
}

void IndexedFile::cache_on(int key, double share) {
    Impl& m = *impl_;
    if (!m.ready(key)) return;
    struct stat st {};
    std::int64_t file_kib = 0;
    if (::stat(key_file_path(m.layout, m.dir, key).c_str(), &st) == 0)
        file_kib = st.st_size / 1024 + 64;
    long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    double mem_kib = pages > 0 && page > 0 ? static_cast<double>(pages) * page / 1024 : 1 << 20;
    auto allowed = static_cast<std::int64_t>(std::clamp(share, 0.0, 1.0) * mem_kib);
    std::int64_t kib = std::max<std::int64_t>(2000, std::min(file_kib, allowed));
    // The cache fills as the list reads: reading the whole index up front would make opening a
    // list cost time and memory in proportion to the guide.
    int rc = m.db.exec("PRAGMA " + m.schema(key) + ".cache_size=-" + std::to_string(kib));
    if (rc != SQLITE_OK) return m.fail_sqlite(rc);
    m.ok();
}

void IndexedFile::cache_off(int key) {
    Impl& m = *impl_;
    if (!m.ready(key)) return;
    int rc = m.db.exec("PRAGMA " + m.schema(key) + ".cache_size=-2000");
    if (rc != SQLITE_OK) return m.fail_sqlite(rc);
    sqlite3_db_release_memory(m.db.get());
    m.ok();
}

std::int64_t IndexedFile::cache_bytes() const {
    if (!impl_->db) return 0;
    int cur = 0, hi = 0;
    sqlite3_db_status(impl_->db.get(), SQLITE_DBSTATUS_CACHE_USED, &cur, &hi, 0);
    return cur;
}

std::int64_t IndexedFile::record_count() {
    Impl& m = *impl_;
    if (!m.db) return m.fail(err::kFileNotOpen), 0;
    Impl::ReadTxn txn(m);
    Stmt st(m.db.get(), "SELECT count(*) FROM main.records");
    int rc = st.ok() ? st.step() : st.rc();
    if (rc != SQLITE_ROW) return m.fail_sqlite(rc), 0;
    m.ok();
    return st.int64(0);
}

void IndexedFile::search_read(
    const std::function<Status(sqlite3* db, const std::string& schema)>& read) {
    Impl& m = *impl_;
    if (!m.ready()) return;
    if (!m.has_search()) return m.fail(err::kBadKeyNumber, "no search index");
    m.read_begin();
    m.set(read(m.db.get(), m.search_schema()));
}

std::string describe_failure(const IndexedFile& file) {
    std::error_code ec;
    std::filesystem::path folder = file.directory().empty()
                                       ? std::filesystem::current_path(ec)
                                       : std::filesystem::absolute(file.directory(), ec);
    folder = folder.lexically_normal();
    if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    std::string text = file.name() + " in " + folder.string();
    if (!file.error_detail().empty()) text += ": " + file.error_detail();
    return text;
}

}  // namespace rt
