// Check: a data file and every member of its set compared with what the data imply, in
// passes that run at once.
//
// Threads and connections: the check's own connection (`db` below) holds one read transaction
// from the start to the end, which keeps every writer out, so every pass sees the same data.
// Only the data file's structure pass reads through that connection; every other pass opens a
// connection of its own, and no connection is ever used by two threads. Each pass fills only
// its own result; the results are read once every pass has ended (run_in_parallel joins them,
// the trigram comparison's thread is joined before its result is read).
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "runtime/bulk/bulk.h"
#include "runtime/bulk/damage.h"
#include "runtime/bulk/data_reading.h"
#include "runtime/bulk/entry_digest.h"
#include "runtime/bulk/key_build.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/member_file.h"
#include "runtime/storage/parallel.h"
#include "runtime/textindex/index_file.h"

namespace rt {

using isam::Db;
using isam::file_exists;
using isam::open_for_reading;
using isam::Stmt;

namespace fs = std::filesystem;

namespace {

// Compares the entries of attached key file `schema` with those the data imply, in one ordered
// pass over both: the data's entries come sorted from SQLite's sorter, the file's in its order.
void compare_entries(sqlite3* db, const FileLayout& layout, int key, const std::string& schema,
                     const std::string& file, std::vector<std::string>& problems) {
    Stmt want(db, isam::data_entries_sql(layout, key, "main"));
    if (!want.ok()) {
        problems.push_back(file + ": cannot read the data file: " + sqlite3_errmsg(db));
        return;
    }
    Stmt have(db, "SELECT k, pos FROM " + schema + ".entries ORDER BY k, pos");
    if (!have.ok()) {
        problems.push_back(file + ": entries unreadable: " + sqlite3_errmsg(db));
        return;
    }
    const std::size_t first_problem = problems.size();
    const std::size_t limit = 10;
    std::size_t missing = 0, extra = 0;
    auto note = [&](std::size_t& count, const char* what, std::string_view k, std::int64_t pos) {
        if (++count <= limit)
            problems.push_back(file + ": " + what + " entry " + isam::describe_key(layout, key, k) +
                               " of record " + std::to_string(pos));
    };
    // The file's current entry.
    std::string hk;
    std::int64_t hpos = 0;
    bool unreadable = false;
    auto next_have = [&] {
        int rc = have.step();
        if (rc == SQLITE_ROW) {
            hk.assign(have.blob(0));
            hpos = have.int64(1);
            return true;
        }
        unreadable = rc != SQLITE_DONE;
        return false;
    };
    bool more = next_have();
    std::string broken;  // the first value the data hold twice in a unique key
    Status s = isam::for_each_sorted_entry(
        want, db, layout, key,
        [&](const isam::Duplicate& d) {
            if (broken.empty()) broken = isam::duplicate_status(layout, key, d).detail;
            return true;
        },
        [&](std::string_view k, std::int64_t pos) {
            // Entries of the file that sort before this one are extra.
            while (more) {
                const int c = std::string_view(hk).compare(k);
                if (c > 0 || (c == 0 && hpos >= pos)) break;
                note(extra, "extra", hk, hpos);
                more = next_have();
            }
            if (more && hk == k && hpos == pos)
                more = next_have();
            else
                note(missing, "missing", k, pos);
            return Status{};
        });
    if (!s.ok()) problems.push_back(file + ": cannot read the data file: " + s.detail);
    for (; more; more = next_have()) note(extra, "extra", hk, hpos);
    if (unreadable) problems.push_back(file + ": entries unreadable: " + sqlite3_errmsg(db));
    if (!broken.empty()) {
        problems.insert(problems.begin() + static_cast<std::ptrdiff_t>(first_problem),
                        file + ": the data break the unique key (" + broken + ")");
    }
    if (missing > limit)
        problems.push_back(file + ": " + std::to_string(missing) + " entries missing in all");
    if (extra > limit)
        problems.push_back(file + ": " + std::to_string(extra) + " extra entries in all");
}

// What one member file (key file or search index) shows: what is always said (missing,
// unreadable, damaged), and how it differs from the data, which counts only when the data file
// is sound.
struct MemberReport {
    std::vector<std::string> always, compared;
    bool reached_comparison = false;     // sound and valid: compared with the data
    std::optional<isam::FileScan> scan;  // a key file's entries, as one scan of it found them
};

// A connection of its own on the data file at `data` (writable when `ro` is false: the search
// index's own comparison runs as a write) with member `p` attached as `schema`.
Status open_member(Db& db, const FileLayout& layout, const fs::path& data, bool ro,
                   const fs::path& p, const std::string& schema) {
    const int rc = db.open(data.string(), ro);
    Status s = rc == SQLITE_OK ? isam::register_key_function(db.get(), layout)
                               : isam::sqlite_status(rc, nullptr, data.filename().string());
    if (s.ok()) s = isam::attach_key_file(db.get(), p, schema, ro);
    return s;
}

std::string member_schema(int m) {
    return std::string("k").append(std::to_string(m));
}

// Checks member `m` (1-based: the key files, then the search index) at `p` on its own, while the
// caller keeps the data from changing: its damage and validity, then for the search index its
// rows against the data, for a key file one scan of its entries (set against the data's by
// settle_key_file once those are known).
MemberReport check_member(const FileLayout& layout, const fs::path& data, bool ro,
                          const isam::DataMeta& meta, int m, const fs::path& p) {
    MemberReport r;
    const bool index = m > static_cast<int>(layout.keys.size());  // after the key files
    const std::string file = p.filename().string();
    if (!file_exists(p)) {
        r.always.push_back(file + ": missing");
        return r;
    }
    Db db;
    const std::string schema = member_schema(m);
    if (Status s = open_member(db, layout, data, ro, p, schema); !s.ok()) {
        r.always.push_back(file + ": cannot be read: " + s.detail);
        return r;
    }
    const std::vector<std::string> damage = isam::file_damage(db.get(), schema, p);
    for (const std::string& why : damage) r.always.push_back(file + ": damaged: " + why);
    if (!damage.empty()) return r;
    std::string why;
    auto state = index ? isam::inspect_search_file(db.get(), schema, layout, meta, why)
                       : isam::inspect_key_file(db.get(), schema, layout, m, meta, why);
    if (state == isam::KeyFileState::Invalid) {
        r.compared.push_back(
            file + ": not a valid " +
            (index ? std::string("search index") : "key file of " + layout.keys[m - 1].name) +
            ": " + why);
        return r;
    }
    if (state == isam::KeyFileState::Stale) r.compared.push_back(file + ": stale: " + why);
    r.reached_comparison = true;
    if (index) {
        isam::compare_search(db.get(), layout, schema, file, r.compared);
    } else if (isam::FileScan scan; isam::scan_key_file(db.get(), layout, m, schema, scan).ok()) {
        r.scan = std::move(scan);
    }
    return r;
}

// Key file `m` at `p` against the data, once the digest of the entries they imply is known
// (`want`; none when the data could not be read): a scan of the file that found its entries in
// order and with the same digest needs nothing more, bar a unique key's value held twice;
// otherwise compare_entries() names each difference.
void settle_key_file(const FileLayout& layout, const fs::path& data, bool ro, int m,
                     const fs::path& p, const isam::EntryDigest* want, MemberReport& r) {
    const std::string file = p.filename().string();
    if (want != nullptr && r.scan && r.scan->in_order && *want == r.scan->digest) {
        if (r.scan->repeated) {
            r.compared.push_back(file + ": the data break the unique key (" +
                                 isam::duplicate_status(layout, m, *r.scan->repeated).detail + ")");
        }
        return;
    }
    Db db;
    const std::string schema = member_schema(m);
    if (Status s = open_member(db, layout, data, ro, p, schema); !s.ok()) {
        r.compared.push_back(file + ": cannot be read: " + s.detail);
        return;
    }
    compare_entries(db.get(), layout, m, schema, file, r.compared);
}

// The search index at `p` compared with its own trigram table, through a connection of its own.
std::vector<std::string> trigram_pass(const fs::path& data, bool ro, const fs::path& p) {
    std::vector<std::string> out;
    const std::string file = p.filename().string();
    if (!file_exists(p)) return out;
    Db db;
    if (db.open(data.string(), ro) != SQLITE_OK ||
        !isam::attach_key_file(db.get(), p, "s", ro).ok())
        return out;  // the rest of the check says why it cannot be read
    isam::compare_trigrams(db.get(), "s", file, out);
    return out;
}

// Every record read back against its fields' kinds, through a connection of its own.
std::vector<std::string> records_pass(const FileLayout& layout, const fs::path& data) {
    Db reader;
    if (const int rc = reader.open(data.string(), true); rc != SQLITE_OK)
        return {"records unreadable: " + std::string(sqlite3_errstr(rc))};
    return isam::record_damage(reader.get(), layout);
}

// The digests of every key's entries as the data imply them, through a connection of its own;
// none when the data could not be read.
std::optional<std::vector<isam::EntryDigest>> digests_pass(const FileLayout& layout,
                                                           const fs::path& data) {
    Db reader;
    std::vector<isam::EntryDigest> want;
    if (reader.open(data.string(), true) != SQLITE_OK ||
        !isam::data_digests(reader.get(), layout, want).ok())
        return std::nullopt;
    return want;
}

// The data file's structure, through the check's own connection `db` (see above).
std::vector<std::string> structure_pass(sqlite3* db, const fs::path& data) {
    std::vector<std::string> out;
    for (std::string& why : isam::file_damage(db, "main", data)) out.push_back("damaged: " + why);
    return out;
}

// How many of the check's passes run at once: each is one scan through a connection of its own
// with a small page cache, so more of them than the key builds' four cost no memory to speak of.
constexpr std::size_t kCheckPasses = 6;

// Lets SQLite roll back a member's part of an interrupted write, through the check's own
// connection (writable when the files allow), before the members are read through connections
// of their own.
void settle_members(Db& db, const std::vector<fs::path>& members) {
    for (const fs::path& p : members) {
        if (!file_exists(p) || !isam::attach_key_file(db.get(), p, "m", false).ok()) continue;
        db.exec("SELECT count(*) FROM m.sqlite_schema");
        db.exec("DETACH m");
    }
}

}  // namespace

CheckResult check_file(const FileLayout& layout, const std::filesystem::path& dir) {
    CheckResult out;
    Db db;
    isam::DataMeta meta;
    bool ro = true;
    out.status = open_for_reading(db, layout, dir, meta, &ro);
    if (!out.status.ok()) return out;
    const std::vector<fs::path> members = member_file_paths(layout, dir);
    if (!ro) settle_members(db, members);
    // The read transaction that keeps every writer out until the end.
    int rc = db.exec("BEGIN");
    if (rc == SQLITE_OK)
        out.status = isam::read_data_meta(db.get(), layout, meta);
    else
        out.status = isam::sqlite_status(rc, db.get());
    if (!out.status.ok()) return out;
    // Every pass reads at once: the data file's structure, its records, the digests of the
    // entries it implies, and each member on its own. The search index's trigram table against
    // its rows needs nothing of the data and takes longest of all: it has a thread of its own
    // from the start, and counts only when the rest of the index's check finds it sound and
    // valid. What the members show beside the data counts only when the data turn out sound; a
    // key file whose scan does not match the data's digest is then compared with them entry by
    // entry.
    const fs::path data = data_file_path(layout, dir);
    const bool searched = layout.search != nullptr;
    std::vector<std::string> trigrams;
    std::jthread trigram_check;  // joined before its result is read, or on the way out
    if (searched)
        trigram_check = std::jthread([&] { trigrams = trigram_pass(data, ro, members.back()); });
    std::vector<std::string> structure, records;
    std::optional<std::vector<isam::EntryDigest>> want;
    std::vector<MemberReport> reports(members.size());
    auto member_pass = [&](std::size_t i) {
        return [&, i] {
            reports[i] = check_member(layout, data, ro, meta, static_cast<int>(i + 1), members[i]);
        };
    };
    // The passes longest first: the search index (the last member), the records, the digests,
    // the data file's structure, then the key files in order.
    std::vector<std::function<void()>> passes;
    if (searched) passes.emplace_back(member_pass(members.size() - 1));
    passes.emplace_back([&] { records = records_pass(layout, data); });
    passes.emplace_back([&] { want = digests_pass(layout, data); });
    passes.emplace_back([&] { structure = structure_pass(db.get(), data); });
    for (std::size_t i = 0; i < layout.keys.size(); ++i) passes.emplace_back(member_pass(i));
    isam::run_in_parallel(
        passes.size(), [&](std::size_t t) { passes[t](); }, kCheckPasses);
    // Keys compared with a damaged data file say nothing; the members' own damage still counts.
    std::vector<std::string> data_damage = std::move(structure);
    for (std::string& why : records) data_damage.push_back(std::move(why));
    const bool data_damaged = !data_damage.empty();
    if (!data_damaged) {
        for (std::size_t i = 0; i < layout.keys.size() && i < reports.size(); ++i) {
            if (!reports[i].reached_comparison) continue;
            settle_key_file(layout, data, ro, static_cast<int>(i + 1), members[i],
                            want ? &(*want)[i] : nullptr, reports[i]);
        }
    }
    if (trigram_check.joinable()) trigram_check.join();
    if (searched && reports.back().reached_comparison)
        for (std::string& p : trigrams) reports.back().compared.push_back(std::move(p));
    db.exec("COMMIT");
    // Damage first: keys compared with a damaged data file say nothing.
    out.problems = std::move(data_damage);
    for (MemberReport& r : reports) {
        for (std::string& p : r.always) out.problems.push_back(std::move(p));
        if (!data_damaged)
            for (std::string& p : r.compared) out.problems.push_back(std::move(p));
    }
    return out;
}

}  // namespace rt
