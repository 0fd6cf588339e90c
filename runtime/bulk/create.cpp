// Whole-file create: the data file written once from its records, its members built from it,
// all staged and installed as one step.
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

#include "runtime/bulk/bulk.h"
#include "runtime/bulk/data_reading.h"
#include "runtime/bulk/key_build.h"
#include "runtime/fileset/install.h"
#include "runtime/storage/data_file.h"
#include "runtime/storage/file_sync.h"
#include "runtime/storage/record_columns.h"

namespace rt {

using isam::Db;
using isam::file_exists;
using isam::Stmt;

namespace fs = std::filesystem;

namespace {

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

}  // namespace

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
        return make_status(err::kFileExists, data_file_path(layout, dir).string());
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
            return make_status(err::kInvalidDataFile, "record " + std::to_string(i + 1) + " has " +
                                                          std::to_string(records[i].size()) +
                                                          " bytes, not " +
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

}  // namespace rt
