// Order-independent digests of key entries.
#include "runtime/bulk/entry_digest.h"

#include <cstring>

#include "runtime/storage/keys.h"
#include "runtime/storage/record_columns.h"

namespace rt::isam {
namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// A 64-bit hash of (key bytes, position): every 8 bytes mixed into the state in turn.
std::uint64_t entry_hash(std::string_view k, std::int64_t pos) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ (static_cast<std::uint64_t>(k.size()) << 48);
    for (std::size_t at = 0; at < k.size(); at += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, k.data() + at, std::min<std::size_t>(8, k.size() - at));
        h = mix(h ^ w);
    }
    return mix(h ^ static_cast<std::uint64_t>(pos));
}

}  // namespace

void EntryDigest::add(std::string_view k, std::int64_t pos) {
    const std::uint64_t h = entry_hash(k, pos);
    ++count;
    a += h;
    b += mix(h + 0x6a09e667f3bcc909ULL);
}

Status data_digests(sqlite3* db, const FileLayout& layout, std::vector<EntryDigest>& out) {
    // Only the fields some key is made of are read, into a scratch record image.
    const FileLayout part = key_fields_layout(layout);
    Stmt st(db, select_sql(part));
    if (!st.ok()) return sqlite_status(st.rc(), db, "data file");
    out.assign(layout.keys.size(), EntryDigest{});
    std::vector<unsigned char> record(layout.record_size, ' ');
    std::string bytes;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        load_fields(st, part, record.data(), 1);
        const std::int64_t pos = st.int64(0);
        for (std::size_t k = 0; k < layout.keys.size(); ++k)
            if (key_bytes(layout, static_cast<int>(k + 1), record.data(), bytes))
                out[k].add(bytes, pos);
    }
    return rc == SQLITE_DONE ? Status{} : sqlite_status(rc, db, "data file");
}

Status scan_key_file(sqlite3* db, const FileLayout& layout, int key, const std::string& schema,
                     FileScan& out) {
    Stmt st(db, "SELECT k, pos FROM " + sql_ident(schema) + ".entries ORDER BY k, pos");
    if (!st.ok()) return sqlite_status(st.rc(), db, schema);
    const bool unique = layout.keys[key - 1].unique;
    std::string last;
    std::int64_t last_pos = 0;
    bool any = false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::string_view k = st.blob(0);
        const std::int64_t pos = st.int64(1);
        out.digest.add(k, pos);
        if (any) {
            const int c = std::string_view(last).compare(k);
            if (c > 0 || (c == 0 && last_pos >= pos)) out.in_order = false;
            if (c == 0 && unique && !out.repeated) out.repeated = Duplicate{last, last_pos, pos};
        }
        last.assign(k);
        last_pos = pos;
        any = true;
    }
    return rc == SQLITE_DONE ? Status{} : sqlite_status(rc, db, schema);
}

}  // namespace rt::isam
