// Whole-file passes over the data file: every record in position order, in the order of a
// key of the caller's, and counting them.
#include <algorithm>

#include "runtime/bulk/bulk.h"
#include "runtime/bulk/data_reading.h"
#include "runtime/storage/record_columns.h"

namespace rt {

using isam::Db;
using isam::open_for_reading;
using isam::Stmt;

namespace fs = std::filesystem;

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

}  // namespace rt
