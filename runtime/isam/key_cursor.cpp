// The cursor's seeks and its read-ahead queue.
#include "runtime/isam/key_cursor.h"

namespace rt::isam {

namespace {

// Each seek's condition and direction, in the order of Seek.
struct SeekKind {
    const char* where;
    bool forward;
};
constexpr std::array<SeekKind, 6> kSeekKinds{{
    {"", true},                            // First
    {"", false},                           // Last
    {"WHERE (k,pos) >= (?1,?2) ", true},   // AtLeast
    {"WHERE (k,pos) > (?1,?2) ", true},    // After
    {"WHERE (k,pos) <= (?1,?2) ", false},  // AtMost
    {"WHERE (k,pos) < (?1,?2) ", false},   // Below
}};

bool has_place(Seek kind) {
    return kind != Seek::First && kind != Seek::Last;
}

}  // namespace

int KeySeeks::seek(sqlite3* db, const std::string& entries, Seek kind, std::string_view bytes,
                   std::int32_t pos, std::vector<Entry>& out, int limit, Status& status) {
    const SeekKind& s = kSeekKinds[static_cast<std::size_t>(kind)];
    Stmt& st = statements_[static_cast<std::size_t>(kind)];
    if (!st.ok()) {
        st = Stmt(db, "SELECT k, pos FROM " + entries + " " + s.where +
                          (s.forward ? "ORDER BY k, pos" : "ORDER BY k DESC, pos DESC") +
                          " LIMIT ?3");
        if (!st.ok()) {
            status = sqlite_status(st.rc(), db);
            return -1;
        }
    }
    if (has_place(kind)) st.bind_blob(1, bytes).bind(2, pos);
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
    if (rc != SQLITE_DONE) {
        status = sqlite_status(rc, db);
        return -1;
    }
    status = {};
    return n;
}

bool seek_from(At at, bool forward, Seek& kind) {
    switch (at) {
        case At::Start:
            kind = forward ? Seek::First : Seek::Last;
            return true;
        case At::Before:
            kind = forward ? Seek::AtLeast : Seek::Below;
            return true;
        case At::Exact:
            kind = forward ? Seek::AtLeast : Seek::AtMost;
            return true;
        case At::OnEntry:
            kind = forward ? Seek::After : Seek::Below;
            return true;
        case At::None:
            break;
    }
    return false;
}

void KeyCursor::set(int new_key, At new_at, std::string bytes, std::int32_t pos) {
    forget();
    stepped_back = false;
    key = new_key;
    at = new_at;
    kbytes = std::move(bytes);
    kpos = pos;
}

void KeyCursor::stand_on(const Entry& e) {
    at = At::OnEntry;
    kbytes = e.k;
    kpos = e.pos;
}

void KeyCursor::forget() {
    valid_ = false;
    queue_.clear();
    head_ = 0;
}

void KeyCursor::reset() {
    at = At::None;
    key = 0;
}

int KeyCursor::following(sqlite3* db, KeySeeks& seeks, const std::string& entries, bool forward,
                         std::vector<Entry>& out, int limit, Status& status) const {
    Seek kind;
    if (!seek_from(at, forward, kind)) {
        status = make_status(err::kBadKeyNumber, "no key order set");
        return -1;
    }
    return seeks.seek(db, entries, kind, kbytes, kpos, out, limit, status);
}

int KeyCursor::fill(sqlite3* db, KeySeeks& seeks, const std::string& entries, bool forward,
                    Status& status) {
    forget();
    const int n = following(db, seeks, entries, forward, queue_, kBatch, status);
    if (n <= 0) return n;
    valid_ = true;
    forward_ = forward;
    complete_ = n < kBatch;
    return n;
}

}  // namespace rt::isam
