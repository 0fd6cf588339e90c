// The search index file: schema, building, inspection, comparison and upkeep in writes.
#include "runtime/textindex/index_file.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/storage/commit_vfs.h"
#include "runtime/storage/file_sync.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/record_columns.h"
#include "runtime/textindex/common_words.h"
#include "runtime/textindex/row_batches.h"
#include "runtime/textindex/text_search.h"

namespace rt::isam {
namespace {

// The fields a row of the index is made from: the order key's components and the searched
// fields, each once, at their offsets in a full-size record image.
FileLayout index_fields(const FileLayout& layout) {
    FileLayout part;
    part.record_size = layout.record_size;
    std::vector<int> ids = layout.keys[layout.search->order_key - 1].components;
    for (int f : layout.search->fields)
        if (std::find(ids.begin(), ids.end(), f) == ids.end()) ids.push_back(f);
    for (int f : ids) part.fields.push_back(layout.fields[f]);
    return part;
}

std::string select_index_fields(const FileLayout& part) {
    std::string cols = "pos";
    for (const FieldDesc& f : part.fields) cols.append(",").append(sql_ident(f.name));
    return "SELECT " + cols + " FROM main.records ORDER BY pos";
}

// keymeta also holds the number of rows, so the whole guide is counted without reading it. The
// rows are kept in result order (order bytes, then position), so that a walk in that order reads
// the texts from consecutive pages, and found by position through `docs_pos`. The trigram table
// indexes each text followed by two blanks (the view `indexed`): every character of the text then
// starts a trigram, so the records holding a word of one or two characters are those holding a
// trigram it starts, which the vocabulary `vocab` lists. It keeps no sizes of its texts (nothing
// ranks the results). The table `common` (common_words.h) counts the words many records hold.
constexpr const char* kSchema =
    "CREATE TABLE docs(pos INTEGER NOT NULL, k BLOB NOT NULL, folded TEXT NOT NULL,"
    " PRIMARY KEY(k, pos)) WITHOUT ROWID;"
    "CREATE TABLE keymeta(definition TEXT NOT NULL, data_id INTEGER NOT NULL,"
    " counter INTEGER NOT NULL, records INTEGER NOT NULL);"
    "CREATE VIEW indexed(pos, folded) AS SELECT pos, folded || '  ' FROM docs;"
    "CREATE VIRTUAL TABLE fts USING fts5(folded, content='indexed', content_rowid='pos',"
    " tokenize='trigram case_sensitive 1', detail=full, columnsize=0);"
    "CREATE VIRTUAL TABLE vocab USING fts5vocab(fts, row);";

// What the build stages in a temporary database of its own: the rows in position order as they
// are read, then sorted into result order, from where they are copied into `docs` page by page.
constexpr const char* kStaging =
    "PRAGMA journal_mode=OFF;"
    "CREATE TABLE read_rows(pos INTEGER PRIMARY KEY, k BLOB NOT NULL, folded TEXT NOT NULL);"
    "CREATE TABLE sorted_rows(pos INTEGER NOT NULL, k BLOB NOT NULL, folded TEXT NOT NULL,"
    " PRIMARY KEY(k, pos)) WITHOUT ROWID;";

// Rows handed to the thread making the trigram entries at a time, and batches queued at most.
constexpr std::size_t kBatchRows = 2000;
constexpr std::size_t kQueuedBatches = 16;

// The format of the file, named in its definition from the second on (the first had no row
// count, no blanks after the texts and no vocabulary; the second kept its rows in position order
// with an order index holding the texts again, every word of every field, and the texts' sizes).
constexpr int kFormat = 3;

// The definition of an index of `format` folded by `fold`.
std::string definition(const FileLayout& layout, int format, const std::string& fold) {
    const SearchDesc& s = *layout.search;
    std::string d = "search;";
    if (format > 1) d += "format=" + std::to_string(format) + ";";
    d += "fold=" + fold + ";order=" + key_definition(layout, s.order_key);
    for (int f : s.fields) d.append(";").append(layout.fields[f].name);
    return d;
}

// The definitions earlier versions gave this layout's index: an earlier format, or a folding
// the layout used before.
std::vector<std::string> former_definitions(const FileLayout& layout) {
    std::vector<std::string> folds = layout.search->former_fold_names;
    folds.insert(folds.begin(), layout.search->fold_name);
    std::vector<std::string> out;
    for (int format = 1; format <= kFormat; ++format)
        for (const std::string& fold : folds)
            if (format != kFormat || fold != layout.search->fold_name)
                out.push_back(definition(layout, format, fold));
    return out;
}

}  // namespace

std::string search_definition(const FileLayout& layout) {
    return definition(layout, kFormat, layout.search->fold_name);
}

std::string folded_text(const FileLayout& layout, const unsigned char* record) {
    std::string all;  // every field folded, joined by a blank
    for (int f : layout.search->fields) {
        const FieldDesc& d = layout.fields[f];
        std::string_view text =
            trim_right({reinterpret_cast<const char*>(record + d.offset), d.size});
        if (text.empty()) continue;
        if (!all.empty()) all += ' ';
        all += layout.search->fold(text);
    }
    std::vector<std::string_view> words;
    for (std::string_view word : word_views(all))
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    std::string out;
    out.reserve(all.size());
    for (std::string_view w : words) {
        const bool inside = w.size() > 1 && std::any_of(words.begin(), words.end(), [&](auto o) {
                                return o.size() > w.size() && o.find(w) != std::string_view::npos;
                            });
        if (inside) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::string order_bytes(const FileLayout& layout, const unsigned char* record) {
    std::string out;
    key_bytes(layout, layout.search->order_key, record, out);
    return out;
}

KeyFileState inspect_search_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                                 const DataMeta& meta, std::string& detail) {
    const std::string s = sql_ident(schema);
    return inspect_member(
        db, schema, static_cast<int>(layout.keys.size()) + 1, search_definition(layout),
        "SELECT d.pos, d.k, d.folded, m.records, v.term, c.word, c.records FROM " + s +
            ".docs d, " + s + ".fts f, " + s + ".keymeta m, " + s + ".vocab v, " + s +
            ".common c WHERE f.rowid = d.pos LIMIT 0",
        meta, detail, former_definitions(layout));
}

namespace {

// Makes the trigram entries of the rows handed over, in position order as FTS5 wants its rows,
// inside the transaction open on `db`; gives up the queue on a failure.
Status make_trigrams(sqlite3* db, RowBatches& rows, const std::string& name) {
    Stmt ins(db, "INSERT INTO fts(rowid, folded) VALUES(?1, ?2)");
    if (!ins.ok()) {
        rows.abandon();
        return sqlite_status(ins.rc(), db, name);
    }
    RowBatches::Batch batch;
    while (rows.pop(batch)) {
        for (const IndexedRow& row : batch) {
            ins.bind(1, row.pos).bind_text(2, row.text);
            const int rc = ins.step();
            ins.reset();
            if (rc != SQLITE_DONE) {
                rows.abandon();
                return sqlite_status(rc, db, name);
            }
        }
    }
    return {};
}

// Reads every record of the data file open on `data_db` in position order into `read_rows` of
// `stage` and hands each row's text, as the trigram table indexes it, to `rows`; notes the texts
// in `common`; `records` counts them.
Status read_records(sqlite3* data_db, const FileLayout& layout, sqlite3* stage, RowBatches& rows,
                    CommonWords& common, std::int64_t& records, const std::string& name) {
    const FileLayout part = index_fields(layout);
    Stmt sel(data_db, select_index_fields(part));
    if (!sel.ok()) return sqlite_status(sel.rc(), data_db, "data file");
    Stmt ins(stage, "INSERT INTO read_rows VALUES(?1, ?2, ?3)");
    if (!ins.ok()) return sqlite_status(ins.rc(), stage, name);
    std::vector<unsigned char> record(layout.record_size, ' ');
    RowBatches::Batch batch;
    int rc;
    for (records = 0; (rc = sel.step()) == SQLITE_ROW; ++records) {
        load_fields(sel, part, record.data(), 1);
        std::string text = folded_text(layout, record.data());
        common.note(text);
        ins.bind(1, sel.int64(0))
            .bind_blob(2, order_bytes(layout, record.data()))
            .bind_text(3, text);
        const int irc = ins.step();
        ins.reset();
        if (irc != SQLITE_DONE) return sqlite_status(irc, stage, name);
        text += "  ";
        batch.push_back({sel.int64(0), std::move(text)});
        if (batch.size() == kBatchRows) {
            if (!rows.push(std::move(batch))) return {};  // the trigram side failed
            batch = {};
        }
    }
    if (rc != SQLITE_DONE) return sqlite_status(rc, data_db, "data file");
    if (!batch.empty()) rows.push(std::move(batch));
    return {};
}

}  // namespace

Status write_search_file(const std::filesystem::path& path, sqlite3* data_db,
                         const FileLayout& layout, const DataMeta& meta) {
    const std::string name = path.filename().string();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    Db db;
    int rc = db.open(path.string(), false, true);
    if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, name);
    // Not in use until renamed into place: no journal; synced once complete.
    rc = db.exec(std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") + kSchema +
                 kCommonSchema +
                 "BEGIN;"
                 "INSERT INTO fts(fts, rank) VALUES('automerge', 0);");
    if (rc != SQLITE_OK) return sqlite_status(rc, db.get(), name);
    Db stage;
    rc = stage.open_private();
    if (rc == SQLITE_OK) rc = stage.exec(std::string(kStaging) + "BEGIN;");
    if (rc != SQLITE_OK) return sqlite_status(rc, stage.get(), name);
    // The trigram entries, the longest part of the build, are made on a thread of their own from
    // the rows as they are read (one statement a row there, a little dearer than one statement
    // over the staged rows, but nothing else waits for them). Meanwhile this thread stages the
    // rows, counts the common words and then sorts the rows into result order.
    RowBatches rows(kQueuedBatches);
    Status trigrams;
    std::thread trigram_thread([&] { trigrams = make_trigrams(db.get(), rows, name); });
    CommonWords common;
    std::int64_t records = 0;
    Status read = read_records(data_db, layout, stage.get(), rows, common, records, name);
    if (read.ok() && !rows.abandoned()) {
        rows.end();
        rc = stage.exec(
            "INSERT INTO sorted_rows SELECT pos, k, folded FROM read_rows ORDER BY k, pos;"
            "DROP TABLE read_rows;"
            "COMMIT;");
        if (rc != SQLITE_OK) read = sqlite_status(rc, stage.get(), name);
    }
    if (!read.ok()) rows.abandon();
    trigram_thread.join();
    if (!trigrams.ok()) return trigrams;
    if (!read.ok()) return read;
    Stmt m(db.get(), "INSERT INTO keymeta VALUES(?1, ?2, ?3, ?4)");
    m.bind_text(1, search_definition(layout))
        .bind(2, meta.data_id)
        .bind(3, meta.counter)
        .bind(4, records);
    rc = m.step();
    m = Stmt();
    if (rc != SQLITE_DONE) return sqlite_status(rc, db.get(), name);
    if (Status c = common.write(db.get(), name); !c.ok()) return c;
    // The trigram index is left unmerged (some twenty segments at 10^6 records): merging them
    // into one would add a third to the build for about half a millisecond less per query.
    // Writes merge as they go again afterwards.
    rc = db.exec("INSERT INTO fts(fts, rank) VALUES('automerge', 4); COMMIT;");
    if (rc != SQLITE_OK) return sqlite_status(rc, db.get(), name);
    db.close();
    // The rows go into `docs` through SQLite's sorter and a copy of the sorted table, which fills
    // its pages in order, full; inserted in result order directly they would be left a tenth
    // emptier. The copy runs on the staging connection, the index attached.
    Stmt attach(stage.get(), "ATTACH ?1 AS idx");
    if (!attach.ok()) return sqlite_status(attach.rc(), stage.get(), name);
    attach.bind_text(1, file_uri(path.string(), "rw") + "&vfs=" + commit_vfs());
    rc = attach.step();
    attach = Stmt();
    if (rc != SQLITE_DONE) return sqlite_status(rc, stage.get(), name);
    rc = stage.exec(
        "PRAGMA idx.journal_mode=OFF; PRAGMA idx.synchronous=OFF;"
        "BEGIN;"
        "INSERT INTO idx.docs SELECT * FROM main.sorted_rows;"
        "CREATE UNIQUE INDEX idx.docs_pos ON docs(pos);"
        "COMMIT;"
        "DETACH idx;");
    if (rc != SQLITE_OK) return sqlite_status(rc, stage.get(), name);
    stage.close();
    return sync_path(path);
}

void compare_search(sqlite3* db, const FileLayout& layout, const std::string& schema,
                    const std::string& file, std::vector<std::string>& problems) {
    const FileLayout part = index_fields(layout);
    Stmt want(db, select_index_fields(part));
    Stmt have(db, "SELECT pos, k, folded FROM " + sql_ident(schema) + ".docs ORDER BY pos");
    if (!want.ok() || !have.ok()) {
        problems.push_back(file + ": cannot be compared: " + sqlite3_errmsg(db));
        return;
    }
    const std::size_t limit = 10;
    std::size_t differ = 0;
    auto note = [&](const std::string& what) {
        if (++differ <= limit) problems.push_back(file + ": " + what);
    };
    std::vector<unsigned char> record(layout.record_size, ' ');
    int wrc = want.step(), hrc = have.step();
    while (wrc == SQLITE_ROW || hrc == SQLITE_ROW) {
        std::int64_t wpos = wrc == SQLITE_ROW ? want.int64(0) : INT64_MAX;
        std::int64_t hpos = hrc == SQLITE_ROW ? have.int64(0) : INT64_MAX;
        if (wpos < hpos) {
            note("record " + std::to_string(wpos) + " missing");
            wrc = want.step();
        } else if (hpos < wpos) {
            note("extra row for record " + std::to_string(hpos));
            hrc = have.step();
        } else {
            load_fields(want, part, record.data(), 1);
            if (have.blob(1) != order_bytes(layout, record.data()) ||
                have.text(2) != folded_text(layout, record.data()))
                note("record " + std::to_string(wpos) + " indexed with other text");
            wrc = want.step();
            hrc = have.step();
        }
    }
    if (wrc != SQLITE_DONE || hrc != SQLITE_DONE)
        problems.push_back(file + ": unreadable: " + sqlite3_errmsg(db));
    if (differ > limit)
        problems.push_back(file + ": " + std::to_string(differ) + " differences in all");
    Stmt counted(db, "SELECT (SELECT records FROM " + sql_ident(schema) +
                         ".keymeta), count(*) FROM " + sql_ident(schema) + ".docs");
    if (!counted.ok() || counted.step() != SQLITE_ROW)
        problems.push_back(file + ": unreadable: " + sqlite3_errmsg(db));
    else if (counted.int64(0) != counted.int64(1))
        problems.push_back(file + ": counts " + std::to_string(counted.int64(0)) +
                           " records but holds " + std::to_string(counted.int64(1)));
}

void compare_trigrams(sqlite3* db, const std::string& schema, const std::string& file,
                      std::vector<std::string>& problems) {
    // FTS5's own comparison with its content table. It is run as a write, so an index that can
    // only be read is compared by its rows alone. The write is rolled back, never committed: a
    // commit would wait for every other reader of the index (the rest of the check, a program
    // looking something up) and fail when they outlast the busy wait, though nothing changed.
    compare_common(db, schema, file, problems);
    const std::string s = sql_ident(schema);
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(
            db, ("INSERT INTO " + s + ".fts(fts, rank) VALUES('integrity-check', 1)").c_str(),
            nullptr, nullptr, nullptr);
    }
    const std::string why = sqlite3_errmsg(db);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK || (rc & 0xFF) == SQLITE_READONLY) return;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        problems.push_back(file + ": trigram index not compared: another program is writing it");
    else
        problems.push_back(file + ": trigram index does not match its rows: " + why);
}

Status SearchWriter::prepare(sqlite3* db, const std::string& schema) {
    if (ins_row_.ok()) return {};
    const std::string s = sql_ident(schema);
    ins_row_ = Stmt(db, "INSERT INTO " + s + ".docs VALUES(?1, ?2, ?3)");
    del_row_ = Stmt(db, "DELETE FROM " + s + ".docs WHERE pos=?1");
    upd_key_ = Stmt(db, "UPDATE " + s + ".docs SET k=?2, folded=?3 WHERE pos=?1");
    // The trigram entries are made from the text as indexed, and removed with the text they
    // were made from.
    ins_fts_ = Stmt(db, "INSERT INTO " + s + ".fts(rowid, folded) SELECT pos, folded FROM " + s +
                            ".indexed WHERE pos=?1");
    del_fts_ = Stmt(db, "INSERT INTO " + s + ".fts(fts, rowid, folded) SELECT 'delete', pos, " +
                            "folded FROM " + s + ".indexed WHERE pos=?1");
    count_ = Stmt(db, "UPDATE " + s + ".keymeta SET records = records + ?1");
    common_ = Stmt(db, common_update_sql(schema));
    for (Stmt* st : {&ins_row_, &del_row_, &upd_key_, &ins_fts_, &del_fts_, &count_, &common_}) {
        if (!st->ok()) {
            Status e = sqlite_status(st->rc(), db, schema);
            finalize();
            return e;
        }
    }
    return {};
}

Status SearchWriter::run(Stmt& st, sqlite3* db) {
    int rc = st.step();
    st.reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? Status{} : sqlite_status(rc, db);
}

Status SearchWriter::insert(sqlite3* db, const FileLayout& layout, const std::string& schema,
                            std::int32_t pos, const unsigned char* record) {
    Status s = prepare(db, schema);
    if (!s.ok()) return s;
    const std::string text = folded_text(layout, record);
    ins_row_.bind(1, pos).bind_blob(2, order_bytes(layout, record)).bind_text(3, text);
    s = run(ins_row_, db);
    if (!s.ok()) return s;
    ins_fts_.bind(1, pos);
    s = run(ins_fts_, db);
    if (!s.ok()) return s;
    common_.bind_text(1, text).bind(2, 1);
    s = run(common_, db);
    if (!s.ok()) return s;
    count_.bind(1, 1);
    return run(count_, db);
}

Status SearchWriter::remove(sqlite3* db, const FileLayout& layout, const std::string& schema,
                            std::int32_t pos, const unsigned char* record) {
    Status s = prepare(db, schema);
    if (!s.ok()) return s;
    common_.bind_text(1, folded_text(layout, record)).bind(2, -1);
    s = run(common_, db);
    if (!s.ok()) return s;
    del_fts_.bind(1, pos);
    s = run(del_fts_, db);
    if (!s.ok()) return s;
    del_row_.bind(1, pos);
    s = run(del_row_, db);
    if (!s.ok()) return s;
    count_.bind(1, -1);
    return run(count_, db);
}

Status SearchWriter::replace(sqlite3* db, const FileLayout& layout, const std::string& schema,
                             std::int32_t pos, const unsigned char* old_record,
                             const unsigned char* record, bool& changed) {
    const std::string old_text = folded_text(layout, old_record);
    const std::string text = folded_text(layout, record);
    const std::string old_k = order_bytes(layout, old_record);
    const std::string k = order_bytes(layout, record);
    changed = old_text != text || old_k != k;
    if (!changed) return {};
    Status s = prepare(db, schema);
    if (!s.ok()) return s;
    if (old_text != text) {
        del_fts_.bind(1, pos);
        s = run(del_fts_, db);
        if (!s.ok()) return s;
        common_.bind_text(1, old_text).bind(2, -1);
        s = run(common_, db);
        if (!s.ok()) return s;
        common_.bind_text(1, text).bind(2, 1);
        s = run(common_, db);
        if (!s.ok()) return s;
    }
    upd_key_.bind(1, pos).bind_blob(2, k).bind_text(3, text);
    s = run(upd_key_, db);
    if (!s.ok() || old_text == text) return s;
    ins_fts_.bind(1, pos);
    return run(ins_fts_, db);
}

void SearchWriter::finalize() {
    ins_row_ = Stmt();
    del_row_ = Stmt();
    upd_key_ = Stmt();
    ins_fts_ = Stmt();
    del_fts_ = Stmt();
    count_ = Stmt();
    common_ = Stmt();
}

}  // namespace rt::isam
