// Key files written from SQLite's sorter: bounded memory at any size of guide.
#include "runtime/bulk/key_build.h"

#include <algorithm>
#include <system_error>

#include "runtime/bulk/bulk.h"
#include "runtime/bulk/damage.h"
#include "runtime/bulk/data_reading.h"
#include "runtime/fileset/file_set.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/fileset/install.h"
#include "runtime/storage/file_sync.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/parallel.h"
#include "runtime/storage/record_columns.h"
#include "runtime/textindex/index_file.h"

namespace rt::isam {
namespace {

// Memory SQLite's sorter keeps before it spills a sorted run to a temporary file (and the key
// file's own page cache): the sorter takes the page cache size of the connection's main file.
constexpr int kSortMemoryKiB = 8192;

// What key_bytes() needs for one connection: a scratch record image and a conversion buffer.
struct KeyFunction {
    const FileLayout* layout;
    std::string record;
    std::string scratch;
    std::string out;
};

void key_bytes_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* fn = static_cast<KeyFunction*>(sqlite3_user_data(ctx));
    const FileLayout& layout = *fn->layout;
    const sqlite3_int64 key = sqlite3_value_int64(argv[0]);
    if (key < 1 || key > static_cast<sqlite3_int64>(layout.keys.size()) ||
        argc != static_cast<int>(layout.keys[key - 1].components.size()) + 1) {
        sqlite3_result_error(ctx, "key_bytes: no such key or wrong number of columns", -1);
        return;
    }
    auto* record = reinterpret_cast<unsigned char*>(fn->record.data());
    int arg = 1;
    for (int c : layout.keys[key - 1].components) {
        const FieldDesc& f = layout.fields[c];
        sqlite3_value* v = argv[arg++];
        if (f.type == FieldType::Text) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int n = sqlite3_value_bytes(v);
            load_text_field(f, p == nullptr ? std::string_view() : std::string_view(p, n), record,
                            fn->scratch);
        } else {
            load_int_field(f, sqlite3_value_int64(v), record);
        }
    }
    if (!key_bytes(layout, static_cast<int>(key), record, fn->out)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_blob64(ctx, fn->out.data(), fn->out.size(), SQLITE_TRANSIENT);
}

}  // namespace

Status register_key_function(sqlite3* db, const FileLayout& layout) {
    auto* fn = new KeyFunction{&layout, std::string(layout.record_size, ' '), {}, {}};
    // Owned by the connection from here on, even when registering fails.
    int rc = sqlite3_create_function_v2(db, "key_bytes", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, fn,
                                        key_bytes_function, nullptr, nullptr,
                                        [](void* p) { delete static_cast<KeyFunction*>(p); });
    return sqlite_status(rc, db, "key_bytes");
}

std::string data_entries_sql(const FileLayout& layout, int key, const std::string& schema) {
    std::string args = std::to_string(key);
    for (int c : layout.keys[key - 1].components)
        args.append(",").append(sql_ident(layout.fields[c].name));
    return "SELECT key_bytes(" + args + ") AS k, pos FROM " + sql_ident(schema) +
           ".records ORDER BY k, pos";
}

Status duplicate_status(const FileLayout& layout, int key, const Duplicate& d) {
    return make_status(err::kDuplicateKey, layout.keys[key - 1].name + ": records " +
                                               std::to_string(d.first_pos) + " and " +
                                               std::to_string(d.pos) + " both hold " +
                                               describe_key(layout, key, d.key));
}

Status for_each_sorted_entry(
    Stmt& st, sqlite3* db, const FileLayout& layout, int key, const DuplicateSink& dup,
    const std::function<Status(std::string_view k, std::int64_t pos)>& visit) {
    const bool unique = layout.keys[key - 1].unique;
    Duplicate d;  // d.key, first_pos and first_tag: the first entry of the current value
    bool have_first = false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (st.is_null(0)) continue;  // a blank entry: not in the key
        const std::string_view k = st.blob(0);
        const std::int64_t pos = st.int64(1);
        if (have_first && k == d.key) {
            if (unique) {
                d.pos = pos;
                if (!dup || !dup(d)) return duplicate_status(layout, key, d);
            }
        } else {
            d.key.assign(k);
            d.first_pos = pos;
            have_first = true;
        }
        Status s = visit(k, pos);
        if (!s.ok()) return s;
    }
    return rc == SQLITE_DONE ? Status{} : sqlite_status(rc, db);
}

Status KeyFileBuilder::failed(int rc) {
    return sqlite_status(rc, db_.get(), path_.filename().string());
}

Status KeyFileBuilder::create(const std::filesystem::path& path) {
    path_ = path;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    int rc = db_.open(path.string(), false, true);
    if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, path.filename().string());
    // The file is not in use until it is renamed into place, so it needs no journal: a failure
    // leaves a temporary file that is removed. The sorter spills to files, never to memory.
    rc = db_.exec(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=FILE;"
        "PRAGMA cache_size=-" +
        std::to_string(kSortMemoryKiB) +
        ";"
        "CREATE TABLE entries(k BLOB NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY(k, pos))"
        " WITHOUT ROWID;"
        "CREATE TABLE keymeta(definition TEXT NOT NULL, data_id INTEGER NOT NULL,"
        " counter INTEGER NOT NULL);");
    return rc == SQLITE_OK ? Status{} : failed(rc);
}

Status KeyFileBuilder::finish_from_data(const std::filesystem::path& data_path,
                                        const DataMeta& meta, const DuplicateSink& dup) {
    Stmt attach(db_.get(), "ATTACH ?1 AS d");
    if (!attach.ok()) return failed(attach.rc());
    attach.bind_text(1, file_uri(data_path.string(), "ro"));
    int rc = attach.step();
    if (rc != SQLITE_DONE) return sqlite_status(rc, db_.get(), data_path.filename().string());
    attach = Stmt();
    Status s = register_key_function(db_.get(), layout_);
    if (!s.ok()) return s;
    rc = db_.exec("BEGIN");
    if (rc != SQLITE_OK) return failed(rc);
    return write_sorted(data_entries_sql(layout_, key_, "d"), meta, dup);
}

Status KeyFileBuilder::write_sorted(const std::string& source, const DataMeta& meta,
                                    const DuplicateSink& dup) {
    sqlite3* db = db_.get();
    if (!source.empty()) {
        // One statement from the sorter into the file: rows arrive in order, so each lands after
        // the last without a search from the root. OR IGNORE drops the blank entries (NULL key
        // bytes refused by NOT NULL); (key bytes, position) cannot repeat.
        int rc = db_.exec("INSERT OR IGNORE INTO main.entries " + source);
        if (rc != SQLITE_OK) return failed(rc);
        Status s = find_duplicates(dup);
        if (!s.ok()) return s;
    }
    {
        Stmt m(db, "INSERT INTO main.keymeta VALUES(?1, ?2, ?3)");
        if (!m.ok()) return failed(m.rc());
        m.bind_text(1, key_definition(layout_, key_)).bind(2, meta.data_id).bind(3, meta.counter);
        int rc = m.step();
        if (rc != SQLITE_DONE) return failed(rc);
    }
    int rc = db_.exec("COMMIT");
    if (rc != SQLITE_OK) return failed(rc);
    db_.close();
    return sync_path(path_);
}

Status KeyFileBuilder::find_duplicates(const DuplicateSink& dup) {
    if (!layout_.keys[key_ - 1].unique) return {};
    sqlite3* db = db_.get();
    Stmt st(db, "SELECT k, pos FROM main.entries ORDER BY k, pos");
    if (!st.ok()) return failed(st.rc());
    return for_each_sorted_entry(
        st, db, layout_, key_, [&](const Duplicate& d) { return dup && dup(d); },
        [](std::string_view, std::int64_t) { return Status{}; });
}

namespace {

// Writes the search index at `path` from the data file at `data`, read in one read transaction.
Status build_index(const FileLayout& layout, const std::filesystem::path& path,
                   const std::filesystem::path& data, const DataMeta& meta) {
    if (data.empty()) return make_status(err::kIoError, "search index: no data file to read");
    Db reader;
    int rc = reader.open(data.string(), true);
    if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, data.filename().string());
    rc = reader.exec("BEGIN");
    if (rc != SQLITE_OK) return sqlite_status(rc, reader.get(), data.filename().string());
    Status s = write_search_file(path, reader.get(), layout, meta);
    reader.exec("COMMIT");
    return s;
}

}  // namespace

KeyFileSet::KeyFileSet(const FileLayout& layout, std::filesystem::path dir, std::string name_suffix)
    : layout_(layout), dir_(std::move(dir)), suffix_(std::move(name_suffix)) {
    for (int key = 1; key <= static_cast<int>(layout.keys.size()); ++key) {
        // Beside the file a link points to, so that the link stays and the rename stays within
        // one file system.
        temps_.push_back(temp_path_for(staged_path(key_file_path(layout, dir_, key), suffix_)));
        builders_.push_back(std::make_unique<KeyFileBuilder>(layout, key));
    }
    if (layout.search != nullptr) {
        index_temp_ = temp_path_for(staged_path(search_file_path(layout, dir_), suffix_));
    }
}

void KeyFileSet::index_from(std::filesystem::path data_path, const DataMeta& meta) {
    index_data_ = std::move(data_path);
    index_meta_ = meta;
}

Status KeyFileSet::create() {
    for (std::size_t i = 0; i < builders_.size(); ++i) {
        Status s = builders_[i]->create(temps_[i]);
        if (!s.ok()) return s;
    }
    return {};
}

Status KeyFileSet::finish(const std::function<Status(KeyFileBuilder&)>& finish) {
    const std::size_t keys = builders_.size();
    const std::size_t n = keys + (index_temp_.empty() ? 0 : 1);
    std::vector<Status> results(n);
    // Each key sorts in its own bounded memory, so a few run at once. The search index takes
    // longest by far, so it is started first and the keys share the other threads beside it.
    const std::size_t first_key = n - keys;
    run_in_parallel(n, [&](std::size_t i) {
        results[i] = i >= first_key ? finish(*builders_[i - first_key])
                                    : build_index(layout_, index_temp_, index_data_, index_meta_);
    });
    if (first_key != 0) std::rotate(results.begin(), results.begin() + 1, results.end());
    for (const Status& r : results)
        if (!r.ok()) return r;  // the first failing key in declaration order
    return {};
}

Status KeyFileSet::install() {
    std::vector<std::filesystem::path> folders{dir_.empty() ? std::filesystem::path(".") : dir_};
    auto put = [&](const std::filesystem::path& temp, const std::filesystem::path& name) {
        const std::filesystem::path target = staged_path(name, suffix_);
        if (target.parent_path() != dir_) folders.push_back(target.parent_path());
        return replace_file(temp, target);
    };
    for (std::size_t i = 0; i < temps_.size(); ++i) {
        Status s = put(temps_[i], key_file_path(layout_, dir_, static_cast<int>(i + 1)));
        if (!s.ok()) return s;
    }
    if (!index_temp_.empty()) {
        Status s = put(index_temp_, search_file_path(layout_, dir_));
        if (!s.ok()) return s;
    }
    installed_ = true;
    for (const std::filesystem::path& folder : folders) {
        Status s = sync_path(folder);
        if (!s.ok()) return s;
    }
    return {};
}

void KeyFileSet::discard() {
    if (installed_) return;
    std::error_code ec;
    for (const auto& t : temps_) std::filesystem::remove(t, ec);
    if (!index_temp_.empty()) std::filesystem::remove(index_temp_, ec);
}

Status build_key_files(sqlite3* db, const FileLayout& layout, const std::filesystem::path& dir,
                       const std::string& name_suffix) {
    // This connection holds a read transaction throughout, so no other program can change the
    // data file while the keys are read: every key file reflects the same state.
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_status(rc, db);
    DataMeta meta;
    Status s = read_data_meta(db, layout, meta);
    // Each key is built through a connection of its own, reading the data file read-only.
    const std::filesystem::path data_path = sqlite3_db_filename(db, "main");
    KeyFileSet files(layout, dir, name_suffix);
    files.index_from(data_path, meta);
    if (s.ok()) s = files.create();
    if (s.ok()) {
        s = files.finish(
            [&](KeyFileBuilder& b) { return b.finish_from_data(data_path, meta, nullptr); });
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (s.ok()) s = files.install();
    return s;
}

}  // namespace rt::isam

namespace rt {

Status rebuild_keys(const FileLayout& layout, const std::filesystem::path& dir) {
    isam::Db db;
    isam::DataMeta meta;
    Status s = isam::open_for_reading(db, layout, dir, meta);
    if (!s.ok()) return s;
    // Keys built from a damaged data file would carry its damage on as if it were sound.
    const std::vector<std::string> damage =
        isam::file_damage(db.get(), "main", data_file_path(layout, dir));
    if (!damage.empty()) return make_status(err::kDamagedFile, damage.front());
    return isam::build_key_files(db.get(), layout, dir, "");
}

}  // namespace rt
