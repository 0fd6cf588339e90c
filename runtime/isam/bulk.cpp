// Whole-file create, export iteration, check and rebuild, on the service's own storage code.
#include "runtime/isam/bulk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "runtime/isam/damage.h"
#include "runtime/isam/entry_digest.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/isam/install.h"
#include "runtime/isam/key_build.h"
#include "runtime/isam/search_store.h"
#include "runtime/isam/store.h"

namespace rt {

using isam::Db;
using isam::Stmt;

namespace fs = std::filesystem;

std::filesystem::path data_file_path(const FileLayout& layout, const std::filesystem::path& dir) {
    return dir / layout.dos_name;
}

std::filesystem::path key_file_path(const FileLayout& layout, const std::filesystem::path& dir,
                                    int key) {
    std::string base = layout.dos_name;
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    char ext[8];
    std::snprintf(ext, sizeof ext, ".K%02d", key);
    return dir / (base + ext);
}

std::filesystem::path search_file_path(const FileLayout& layout, const std::filesystem::path& dir) {
    std::string base = layout.dos_name;
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return dir / (base + ".S01");
}

std::vector<std::filesystem::path> member_file_paths(const FileLayout& layout,
                                                     const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (int k = 1; k <= static_cast<int>(layout.keys.size()); ++k)
        out.push_back(key_file_path(layout, dir, k));
    if (layout.search != nullptr) out.push_back(search_file_path(layout, dir));
    return out;
}

namespace {

bool file_exists(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

std::int64_t new_data_id() {
    std::random_device rd;
    std::uint64_t v =
        (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    auto id = static_cast<std::int64_t>(v >> 1);
    return id == 0 ? 1 : id;
}

// The tag of each record written, kept only where tag minus position changes (for the lines of
// a CSV: after a bad row, an empty line or a row over several lines), in a temporary database
// of its own: the memory stays bounded however irregular the input.
class TagMap {
  public:
    TagMap() = default;
    TagMap(const TagMap&) = delete;
    TagMap& operator=(const TagMap&) = delete;
    ~TagMap() {
        ins_ = Stmt();
        get_ = Stmt();
        if (db_ != nullptr) sqlite3_close_v2(db_);
    }
    // Records `tag` for position `pos`; positions come in increasing order.
    Status note(std::int64_t pos, std::int64_t tag) {
        if (tag - pos == offset_) return {};
        offset_ = tag - pos;
        if (db_ == nullptr) {
            // An empty name: a private file SQLite removes when it is closed.
            int rc = sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db_,
                                  "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                  "CREATE TABLE offsets(pos INTEGER PRIMARY KEY, offset INTEGER);"
                                  "BEGIN",
                                  nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return isam::sqlite_status(rc, db_, "line map");
            ins_ = Stmt(db_, "INSERT INTO offsets VALUES(?1, ?2)");
            get_ =
                Stmt(db_, "SELECT offset FROM offsets WHERE pos <= ?1 ORDER BY pos DESC LIMIT 1");
            if (!ins_.ok() || !get_.ok()) return isam::sqlite_status(SQLITE_ERROR, db_, "line map");
        }
        ins_.bind(1, pos).bind(2, offset_);
        int rc = ins_.step();
        ins_.reset();
        return rc == SQLITE_DONE ? Status{} : isam::sqlite_status(rc, db_, "line map");
    }
    std::int64_t tag_of(std::int64_t pos) {
        if (db_ == nullptr) return pos;
        get_.bind(1, pos);
        const std::int64_t offset = get_.step() == SQLITE_ROW ? get_.int64(0) : 0;
        get_.reset();
        return pos + offset;
    }

  private:
    sqlite3* db_ = nullptr;
    Stmt ins_, get_;
    std::int64_t offset_ = 0;
};

// Writes the data file at `path` (absent before) with the records, in one transaction, noting
// each record's tag in `tags`.
Status write_data_file(const FileLayout& layout, const fs::path& path,
                       const TaggedRecordSource& source, TagMap& tags) {
    Db db;
    int rc = db.open(path.string(), false, true);
    if (rc != SQLITE_OK) return isam::sqlite_status(rc, nullptr, path.filename().string());
    // Not in use until it is renamed into place: no journal needed, synced once at the end.
    rc = db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    if (rc != SQLITE_OK) return isam::sqlite_status(rc, db.get(), path.filename().string());
    Status s = isam::create_data_schema(db.get(), layout, new_data_id());
    if (!s.ok()) return s;
    Stmt ins(db.get(), isam::insert_sql(layout));
    if (!ins.ok()) return isam::sqlite_status(ins.rc(), db.get());
    std::string record(layout.record_size, ' ');
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    std::int64_t tag = 0;
    while (source(bytes, tag)) {
        isam::bind_fields(ins, layout, bytes);
        rc = ins.step();
        ins.reset();
        if (rc != SQLITE_DONE) return isam::sqlite_status(rc, db.get(), path.filename().string());
        s = tags.note(sqlite3_last_insert_rowid(db.get()), tag);
        if (!s.ok()) return s;
    }
    ins = Stmt();
    s = isam::add_triggers(db.get());
    if (!s.ok()) return s;
    rc = db.exec("COMMIT");
    if (rc != SQLITE_OK) return isam::sqlite_status(rc, db.get(), path.filename().string());
    return {};
}

// Writes the key files from the data file at `data`, a few keys at once. With `report`, every
// duplicate in a unique key is reported (with the tags of both records and the later record)
// and the first one, in key order, is the failure; without, the first one found ends the build.
Status write_key_files(const FileLayout& layout, const fs::path& data, isam::KeyFileSet& keys,
                       TagMap& tags, const DuplicateReport& report) {
    Db db;
    int rc = db.open(data.string(), true);
    if (rc != SQLITE_OK) return isam::sqlite_status(rc, nullptr, data.filename().string());
    isam::DataMeta meta;
    Status s = isam::read_data_meta(db.get(), layout, meta);
    if (!s.ok()) return s;
    Stmt get(db.get(), isam::select_sql(layout) + " WHERE pos=?1");
    if (!get.ok()) return isam::sqlite_status(get.rc(), db.get());
    std::mutex reporting;  // the keys are built by several threads
    std::vector<Status> first(layout.keys.size());
    std::string record(layout.record_size, ' ');
    keys.index_from(data, meta);
    return keys.finish([&](isam::KeyFileBuilder& b) {
        const int key = b.key();
        isam::DuplicateSink sink;
        if (report) {
            sink = [&, key](const isam::Duplicate& d) {
                std::lock_guard<std::mutex> lock(reporting);
                get.bind(1, d.pos);
                auto* bytes = reinterpret_cast<unsigned char*>(record.data());
                if (get.step() == SQLITE_ROW) isam::load_fields(get, layout, bytes, 1);
                get.reset();
                report(key, tags.tag_of(d.first_pos), tags.tag_of(d.pos), bytes);
                Status& f = first[static_cast<std::size_t>(key - 1)];
                if (f.ok()) f = isam::duplicate_status(layout, key, d);
                return true;
            };
        }
        Status r = b.finish_from_data(data, meta, sink);
        return r.ok() ? first[static_cast<std::size_t>(key - 1)] : r;
    });
}

// Opens the data file for reading; writable when the files allow, so that a transaction left
// by an interrupted program is rolled back first.
Status open_for_reading(Db& db, const FileLayout& layout, const fs::path& dir, isam::DataMeta& meta,
                        bool* read_only = nullptr) {
    fs::path p = data_file_path(layout, dir);
    if (!file_exists(p)) return isam::make_status(err::kFileNotFound, p.string());
    fs::path folder = dir.empty() ? fs::path(".") : dir;
    bool ro = ::access(p.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
    if (read_only != nullptr) *read_only = ro;
    return isam::open_data_file(db, layout, p, ro, meta);
}

}  // namespace

std::vector<std::filesystem::path> file_set(const FileLayout& layout,
                                            const std::filesystem::path& dir) {
    std::vector<fs::path> out{data_file_path(layout, dir)};
    for (fs::path& m : member_file_paths(layout, dir)) out.push_back(std::move(m));
    return out;
}

void remove_staged(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::string& stage_suffix) {
    for (const fs::path& f : file_set(layout, dir)) {
        fs::path staged = staged_path(f, stage_suffix);
        std::error_code ec;
        fs::remove(staged, ec);
        fs::remove(staged += "-journal", ec);
    }
}

Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const TaggedRecordSource& records, const CreateOptions& options) {
    const std::string suffix =
        options.stage_suffix.empty() ? std::string(kCreateStage) : options.stage_suffix;
    if (!options.replace && file_exists(data_file_path(layout, dir)))
        return isam::make_status(err::kFileExists, data_file_path(layout, dir).string());
    remove_staged(layout, dir, suffix);
    const fs::path data = staged_path(data_file_path(layout, dir), suffix);
    Status s;
    {
        isam::KeyFileSet keys(layout, dir, suffix);
        TagMap tags;
        s = keys.create();
        if (s.ok()) s = write_data_file(layout, data, records, tags);
        if (s.ok()) s = write_key_files(layout, data, keys, tags, options.on_duplicate);
        if (s.ok()) s = keys.install();
    }
    if (s.ok()) s = isam::sync_path(data);
    if (s.ok() && options.stage_suffix.empty()) {
        const FileLayout* const one[] = {&layout};
        s = install_staged(one, dir, suffix);
    }
    if (!s.ok()) remove_staged(layout, dir, suffix);
    return s;
}

Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const RecordSource& records, const CreateOptions& options) {
    return create_file(layout, dir, TaggedRecordSource([&](void* record, std::int64_t& tag) {
                           ++tag;  // the record's position
                           return records(record);
                       }),
                       options);
}

Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::vector<std::string>& records, const CreateOptions& options) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].size() != layout.record_size)
            return isam::make_status(err::kInvalidDataFile,
                                     "record " + std::to_string(i + 1) + " has " +
                                         std::to_string(records[i].size()) + " bytes, not " +
                                         std::to_string(layout.record_size));
    }
    std::size_t next = 0;
    auto source = [&](void* out) {
        if (next == records.size()) return false;
        std::memcpy(out, records[next++].data(), layout.record_size);
        return true;
    };
    return create_file(layout, dir, RecordSource(source), options);
}

Status install_staged(std::span<const FileLayout* const> layouts, const std::filesystem::path& dir,
                      const std::string& stage_suffix) {
    std::vector<StagedFile> files;
    for (const FileLayout* layout : layouts) {
        // Key files first, the data file last, as the earlier one-by-one renames had them.
        const std::vector<fs::path> set = file_set(*layout, dir);
        for (std::size_t i = 1; i <= set.size(); ++i) {
            const fs::path& f = set[i % set.size()];
            files.push_back({staged_path(f, stage_suffix), replace_target(f)});
        }
    }
    return install_files(dir, files);
}

namespace {

// Opens the data file for a whole-file pass; `layout`: the one the pass reads through (the fields
// named, at their places in the record).
Status open_pass(Db& db, const FileLayout& full, const fs::path& dir, Fields fields,
                 FileLayout& layout) {
    isam::DataMeta meta;
    Status s = open_for_reading(db, full, dir, meta);
    if (!s.ok()) return s;
    layout = fields.empty() ? full : isam::part_layout(full, [&](std::size_t, const FieldDesc& f) {
        return std::find(fields.begin(), fields.end(), f.name) != fields.end();
    });
    return {};
}

// A record image with every field blank or zero: the image a pass of some fields loads into.
std::string blank_record(const FileLayout& layout) {
    std::string record(layout.record_size, ' ');
    for (const FieldDesc& f : layout.fields)
        if (f.type != FieldType::Text)
            isam::load_int_field(f, 0, reinterpret_cast<unsigned char*>(record.data()));
    return record;
}

}  // namespace

Status for_each_record(const FileLayout& full, const std::filesystem::path& dir,
                       const std::function<bool(std::int32_t pos, const void* record)>& visit,
                       Fields fields) {
    Db db;
    FileLayout layout;
    if (Status s = open_pass(db, full, dir, fields, layout); !s.ok()) return s;
    Stmt st(db.get(), isam::select_sql(layout) + " ORDER BY pos");
    if (!st.ok()) return isam::sqlite_status(st.rc(), db.get());
    std::string record = blank_record(full);
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        isam::load_fields(st, layout, bytes, 1);
        if (!visit(static_cast<std::int32_t>(st.int64(0)), bytes)) return {};
    }
    return rc == SQLITE_DONE ? Status{} : isam::sqlite_status(rc, db.get());
}

namespace {

// sort_key(every field...): the caller's sort key of the record those columns hold, as a blob
// (NULL when empty).
struct SortKeyFunction {
    const FileLayout* layout;
    const SortKey* key;
    std::string record, scratch;
};

void sort_key_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* fn = static_cast<SortKeyFunction*>(sqlite3_user_data(ctx));
    const FileLayout& layout = *fn->layout;
    if (argc != static_cast<int>(layout.fields.size())) {
        sqlite3_result_error(ctx, "sort_key: wrong number of columns", -1);
        return;
    }
    auto* record = reinterpret_cast<unsigned char*>(fn->record.data());
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDesc& f = layout.fields[i];
        if (f.type == FieldType::Text) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            const int n = sqlite3_value_bytes(argv[i]);
            isam::load_text_field(f, p == nullptr ? std::string_view() : std::string_view(p, n),
                                  record, fn->scratch);
        } else {
            isam::load_int_field(f, sqlite3_value_int64(argv[i]), record);
        }
    }
    const std::string key = (*fn->key)(record);
    if (key.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_blob64(ctx, key.data(), key.size(), SQLITE_TRANSIENT);
}

}  // namespace

Status for_each_record_sorted(
    const FileLayout& full, const std::filesystem::path& dir, const SortKey& sort_key,
    const std::function<bool(std::string_view key, std::int32_t pos, const void* record)>& visit,
    Fields fields) {
    Db db;
    FileLayout layout;
    if (Status s = open_pass(db, full, dir, fields, layout); !s.ok()) return s;
    auto* fn = new SortKeyFunction{&layout, &sort_key, blank_record(full), {}};
    int rc = sqlite3_create_function_v2(db.get(), "sort_key", -1, SQLITE_UTF8, fn,
                                        sort_key_function, nullptr, nullptr,
                                        [](void* p) { delete static_cast<SortKeyFunction*>(p); });
    if (rc != SQLITE_OK) return isam::sqlite_status(rc, db.get(), "sort_key");
    std::string cols;
    for (const FieldDesc& f : layout.fields)
        cols.append(cols.empty() ? "" : ",") += isam::sql_ident(f.name);
    // The record (the fields read) goes through the sorter with its key, so each is read once.
    Stmt st(db.get(), "SELECT sort_key(" + cols + ") AS k, " + isam::select_sql(layout).substr(7) +
                          " ORDER BY k, pos");
    if (!st.ok()) return isam::sqlite_status(st.rc(), db.get());
    std::string record = blank_record(full);
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    while ((rc = st.step()) == SQLITE_ROW) {
        if (st.is_null(0)) continue;
        isam::load_fields(st, layout, bytes, 2);
        if (!visit(st.blob(0), static_cast<std::int32_t>(st.int64(1)), bytes)) return {};
    }
    return rc == SQLITE_DONE ? Status{} : isam::sqlite_status(rc, db.get());
}

Status count_records(const FileLayout& layout, const std::filesystem::path& dir,
                     std::int64_t& count) {
    count = 0;
    Db db;
    isam::DataMeta meta;
    Status s = open_for_reading(db, layout, dir, meta);
    if (!s.ok()) return s;
    Stmt st(db.get(), "SELECT count(*) FROM main.records");
    if (!st.ok()) return isam::sqlite_status(st.rc(), db.get());
    const int rc = st.step();
    if (rc != SQLITE_ROW) return isam::sqlite_status(rc, db.get());
    count = st.int64(0);
    return {};
}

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

}  // namespace

namespace {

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
std::vector<std::string> compare_trigrams(const fs::path& data, bool ro, const fs::path& p) {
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

// How many of the check's passes run at once: each is one scan through a connection of its own
// with a small page cache, so more of them than the key builds' four cost no memory to speak of.
constexpr std::size_t kCheckPasses = 6;

}  // namespace

CheckResult check_file(const FileLayout& layout, const std::filesystem::path& dir) {
    CheckResult out;
    Db db;
    isam::DataMeta meta;
    bool ro = true;
    out.status = open_for_reading(db, layout, dir, meta, &ro);
    if (!out.status.ok()) return out;
    // A member's part of an interrupted write is rolled back first, through this connection,
    // which can write when the files allow, before the members are read through connections of
    // their own.
    const std::vector<fs::path> members = member_file_paths(layout, dir);
    if (!ro) {
        for (const fs::path& p : members) {
            if (!file_exists(p) || !isam::attach_key_file(db.get(), p, "m", false).ok()) continue;
            db.exec("SELECT count(*) FROM m.sqlite_schema");
            db.exec("DETACH m");
        }
    }
    // A read transaction throughout keeps every writer out, so each member is compared with the
    // same data.
    int rc = db.exec("BEGIN");
    if (rc == SQLITE_OK)
        out.status = isam::read_data_meta(db.get(), layout, meta);
    else
        out.status = isam::sqlite_status(rc, db.get());
    if (!out.status.ok()) return out;
    // Every pass reads at once, each through a connection of its own: the data file's structure,
    // its records, the digests of the entries it implies, and each member on its own. The
    // search index's trigram table against its rows needs nothing of the data and takes longest
    // of all: it has a thread of its own from the start, and counts only when the rest of the
    // index's check finds it sound and valid. What the members show beside the data counts only
    // when the data turn out sound; a key file whose scan does not match the data's digest is
    // then compared with them entry by entry.
    const fs::path data = data_file_path(layout, dir);
    std::vector<std::string> trigrams;
    std::jthread trigram_check;  // joined before its result is read, or on the way out
    if (layout.search != nullptr)
        trigram_check =
            std::jthread([&] { trigrams = compare_trigrams(data, ro, members.back()); });
    std::vector<std::string> structure, records;
    std::vector<isam::EntryDigest> want;
    bool digested = false;
    std::vector<MemberReport> reports(members.size());
    // The passes longest first: the search index (the last member), the records, the digests,
    // the data file's structure, then the key files in order.
    std::vector<std::function<void()>> passes;
    if (layout.search != nullptr) {
        passes.emplace_back([&] {
            reports.back() = check_member(layout, data, ro, meta, static_cast<int>(members.size()),
                                          members.back());
        });
    }
    passes.emplace_back([&] {
        Db reader;
        if (const int rc = reader.open(data.string(), true); rc == SQLITE_OK)
            records = isam::record_damage(reader.get(), layout);
        else
            records.push_back("records unreadable: " + std::string(sqlite3_errstr(rc)));
    });
    passes.emplace_back([&] {
        Db reader;
        digested = reader.open(data.string(), true) == SQLITE_OK &&
                   isam::data_digests(reader.get(), layout, want).ok();
    });
    passes.emplace_back([&] {
        for (std::string& why : isam::file_damage(db.get(), "main", data))
            structure.push_back("damaged: " + why);
    });
    for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        passes.emplace_back([&, i] {
            reports[i] = check_member(layout, data, ro, meta, static_cast<int>(i + 1), members[i]);
        });
    }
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
                            digested ? &want[i] : nullptr, reports[i]);
        }
    }
    if (trigram_check.joinable()) trigram_check.join();
    if (layout.search != nullptr && reports.back().reached_comparison)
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

Status rebuild_keys(const FileLayout& layout, const std::filesystem::path& dir) {
    Db db;
    isam::DataMeta meta;
    Status s = open_for_reading(db, layout, dir, meta);
    if (!s.ok()) return s;
    // Keys built from a damaged data file would carry its damage on as if it were sound.
    const std::vector<std::string> damage =
        isam::file_damage(db.get(), "main", data_file_path(layout, dir));
    if (!damage.empty()) return isam::make_status(err::kDamagedFile, damage.front());
    return isam::build_key_files(db.get(), layout, dir, "");
}

}  // namespace rt
