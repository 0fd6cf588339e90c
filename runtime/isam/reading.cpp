// Reads of an indexed file: the read transaction of each operation, the cursor's steps and
// skips, and records by position.
//
// Each operation that reads runs in a read transaction of its own (ReadTxn), begun at its first
// read and ended when it returns: the key entry and its record come from one state of the files,
// and no lock is left while the program waits for the user, so another program's writes go
// through. The entries fetched ahead stay valid from one operation to the next as long as no
// other program has written the data file (its data_version is unchanged; every write changes
// the data file, and a key file is replaced only whole).
#include <cstring>

#include "runtime/isam/file_impl.h"
#include "runtime/storage/record_columns.h"

namespace rt {

using isam::Stmt;

bool IndexedFile::Impl::run(Stmt& st) {
    const int rc = st.step();
    st.reset();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail_sqlite(rc), false;
    return true;
}

bool IndexedFile::Impl::ready() {
    if (!db) return fail(err::kFileNotOpen), false;
    if (!keys_ok) return fail(err::kRebuildKeys), false;
    return true;
}

bool IndexedFile::Impl::ready(int k) {
    if (!ready()) return false;
    if (k < 1 || k > nkeys()) return fail(err::kBadKeyNumber), false;
    return true;
}

int IndexedFile::Impl::no_order() {
    fail(err::kBadKeyNumber, "no key order set");
    return -1;
}

int IndexedFile::Impl::following(bool forward, std::vector<isam::Entry>& out, int limit) {
    if (cursor.at == isam::At::None) return no_order();
    return cursor.following(db.get(), seeks[cursor.key - 1], entries(cursor.key), forward, out,
                            limit, status);
}

bool IndexedFile::Impl::read_begin() {
    if (!db || sqlite3_get_autocommit(db.get()) == 0) return false;
    if (!follow_replacements(false, false) || !db) return false;
    if (!prepare(begin_st, [] { return std::string("BEGIN"); }) || !run(begin_st)) return false;
    if (prepare(version_st, [] { return std::string("PRAGMA main.data_version"); }) &&
        version_st.step() == SQLITE_ROW) {
        const std::int64_t v = version_st.int64(0);
        if (v != seen_version) cursor.forget();
        seen_version = v;
    } else {
        cursor.forget();
    }
    version_st.reset();
    return true;
}

void IndexedFile::Impl::read_end() {
    if (!db || sqlite3_get_autocommit(db.get()) != 0) return;
    if (!prepare(commit_st, [] { return std::string("COMMIT"); }) || !run(commit_st))
        db.exec("ROLLBACK");  // a read transaction has nothing to lose
}

bool IndexedFile::Impl::read_record(std::int32_t pos, unsigned char* out) {
    if (!prepare(sel, [&] { return isam::select_sql(layout) + " WHERE pos=?1"; })) return false;
    sel.bind(1, pos);
    const int rc = sel.step();
    const bool found = rc == SQLITE_ROW;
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

void IndexedFile::Impl::step(bool forward) {
    if (!ready()) return;
    ReadTxn txn(*this);
    if (!ready()) return;
    if (!cursor.queued(forward) || !cursor.has_next()) {
        if (cursor.queued(forward) && cursor.exhausted()) return fail(err::kRecordNotAvailable);
        cursor.forget();
        const int n = cursor.at == isam::At::None
                          ? no_order()
                          : cursor.fill(db.get(), seeks[cursor.key - 1], entries(cursor.key),
                                        forward, status);
        if (n < 0) return;
        if (n == 0) return fail(err::kRecordNotAvailable);
    }
    const isam::Entry& e = cursor.next();
    scratch.resize(layout.record_size);
    if (!read_record(e.pos, scratch.data())) {
        if (status.number == err::kRecordNotFound)
            fail(err::kRebuildKeys, "key entry without its record");
        cursor.forget();
        return;
    }
    std::memcpy(buf, scratch.data(), scratch.size());
    cursor.stand_on(e);
    current = cursor.kpos;
    cursor.advance();
}

bool IndexedFile::Impl::anything(bool forward) {
    if (!ready()) return true;
    if (cursor.at == isam::At::None) return fail(err::kBadKeyNumber, "no key order set"), true;
    ReadTxn txn(*this);
    if (!ready() || cursor.at == isam::At::None) return true;
    ok();
    if (cursor.queued(forward)) {
        if (cursor.has_next()) return false;
        if (cursor.exhausted()) return true;
    }
    return following(forward, probe, 1) <= 0;  // a failure also answers "nothing more"
}

void IndexedFile::Impl::skip(int n) {
    if (!ready()) return;
    ok();
    ReadTxn txn(*this);
    cursor.forget();
    for (; n < 0; ++n) {
        if (cursor.at == isam::At::OnEntry) {
            cursor.at = isam::At::Before;  // next() gives the entry last read again
            cursor.stepped_back = true;
            continue;
        }
        // Further back only from where an earlier skip left the cursor; a cursor just set has
        // no entry last read.
        if (cursor.at != isam::At::Before || !cursor.stepped_back) return;
        if (seeks[cursor.key - 1].seek(db.get(), entries(cursor.key), isam::Seek::Below,
                                       cursor.kbytes, cursor.kpos, probe, 1, status) <= 0)
            return;
        cursor.at = isam::At::Before;
        cursor.kbytes = probe[0].k;
        cursor.kpos = probe[0].pos;
    }
    for (; n > 0; --n) {
        if (following(true, probe, 1) <= 0) return;
        cursor.stand_on(probe[0]);
    }
}

void IndexedFile::Impl::get(std::int32_t pos) {
    if (!db) return fail(err::kFileNotOpen);
    ReadTxn txn(*this);
    if (pos == 0) {
        current = 0;
        return ok();
    }
    std::vector<unsigned char> rec(layout.record_size);
    if (pos < 0 || !read_record(pos, rec.data())) {
        if (pos < 0) fail(err::kRecordNotFound);
        current = 0;
        return;
    }
    std::memcpy(buf, rec.data(), rec.size());
    current = pos;
}

}  // namespace rt
