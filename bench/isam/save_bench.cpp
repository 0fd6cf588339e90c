// One save of an operator, as the detail form makes it, on a guide the caller copied into
// GUIARADIO_SAVE_DIR (the benchmark writes into it), each kind beside the same update in one
// plain SQLite file holding the records, the seven keys as indexes and the search index's tables
// (GUIARADIO_SAVE_BASELINE, made by bench/isam/save_baseline.sh from the same guide), in
// rollback-journal mode with synchronous=FULL. The kinds differ in which files a save changes:
//   0  the QSL route (DR): the data file alone
//   1  the street address (CALLE): the data file and the search index
//   2  the name (NOMBRES): the data file, two key files and the search index
//   3  the call sign (SENAL): the data file, two key files and the search index
//
//   cp -r /tmp/g/d6 /tmp/x/d6 && bench/isam/save_baseline.sh /tmp/g/d6 /tmp/x/plain.db
//   GUIARADIO_SAVE_DIR=/tmp/x/d6 GUIARADIO_SAVE_BASELINE=/tmp/x/plain.db
//       build-bench/bench/isam/save_bench   (one line)
//   GUIARADIO_SAVE_DIR=/tmp/x/d6 GUIARADIO_SAVES=100 strace -f -c -e trace=fsync,fdatasync
//       build-bench/bench/isam/save_bench --benchmark_filter=BM_Save/2/   (one line)
// GUIARADIO_SAVES=N makes exactly N saves of each kind, for counting the syncs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <random>
#include <string>

#include "data/records.h"
#include "runtime/isam/indexed_file.h"

namespace {

const char* folder() {
    const char* d = std::getenv("GUIARADIO_SAVE_DIR");
    return d != nullptr ? d : "";
}

// A new value for the field the kind changes, each save another one.
void change(GradioRecord& r, int kind, std::int64_t i) {
    const std::string n = std::to_string(i);
    switch (kind) {
        case 0:
            r.DR = i % 2 == 0 ? "S" : "";
            break;
        case 1:
            r.CALLE = "AVENIDA SIEMPRE VIVA " + n;
            break;
        case 2:
            r.NOMBRES = "REWRITTEN " + n;
            break;
        default:
            r.SENAL = "XQ" + std::to_string(i % 10000);
            break;
    }
}

void BM_Save(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(folder());
    f.open();
    if (f.error_number() != 0)
        return state.SkipWithError((f.error_text() + " " + f.error_detail()).c_str());
    const std::int64_t records = f.record_count();
    // Another run on the same folder must change the fields again, not write what they hold.
    std::mt19937 rng(std::random_device{}());
    std::int64_t i = rng() % 1000000;
    for (auto _ : state) {
        do {
            f.get(static_cast<std::int32_t>(rng() % records + 1));
        } while (f.error_number() != 0);  // a position removed earlier
        change(buf, kind, i++);
        f.rewrite();
        if (f.error_number() != 0 && f.error_number() != 40)  // 40: the call sign is taken
            return state.SkipWithError((f.error_text() + " " + f.error_detail()).c_str());
    }
}

// The same save in the plain file: the field, and for a searched field the folded text with its
// trigrams (the text's end replaced, as the field's change would), in one transaction.
void BM_Save_Baseline(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const char* path = std::getenv("GUIARADIO_SAVE_BASELINE");
    sqlite3* db = nullptr;
    if (path == nullptr || sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return state.SkipWithError("GUIARADIO_SAVE_BASELINE names no database");
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    static const char* const columns[] = {"DR", "CALLE", "NOMBRES", "SENAL"};
    auto prepare = [db](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt* read =
        prepare("SELECT r.*, d.folded FROM records r, docs d WHERE r.pos=?1 AND d.pos=?1");
    sqlite3_stmt* upd =
        prepare(std::string("UPDATE records SET ") + columns[kind] + "=?2 WHERE pos=?1");
    sqlite3_stmt* del_fts = prepare(
        "INSERT INTO fts(fts, rowid, folded) SELECT 'delete', pos, folded FROM indexed WHERE "
        "pos=?1");
    sqlite3_stmt* upd_doc = prepare("UPDATE docs SET folded=?2 WHERE pos=?1");
    sqlite3_stmt* ins_fts =
        prepare("INSERT INTO fts(rowid, folded) SELECT pos, folded FROM indexed WHERE pos=?1");
    sqlite3_stmt* count = prepare("SELECT max(pos) FROM records");
    sqlite3_step(count);
    const std::int64_t records = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    auto run = [](sqlite3_stmt* st) {
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    std::mt19937 rng(std::random_device{}());
    std::int64_t i = rng() % 1000000;
    for (auto _ : state) {
        const std::int64_t pos = static_cast<std::int64_t>(rng() % records + 1);
        sqlite3_bind_int64(read, 1, pos);
        std::string folded;
        if (sqlite3_step(read) == SQLITE_ROW) {
            const int last = sqlite3_column_count(read) - 1;
            folded = reinterpret_cast<const char*>(sqlite3_column_text(read, last));
        }
        sqlite3_reset(read);
        GradioRecord r{};
        change(r, kind, i++);
        const std::string value = kind == 0   ? r.DR.trimmed()
                                  : kind == 1 ? r.CALLE.trimmed()
                                  : kind == 2 ? r.NOMBRES.trimmed()
                                              : r.SENAL.trimmed();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(upd, 1, pos);
        sqlite3_bind_text(upd, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        run(upd);
        if (kind > 0) {
            folded =
                folded.substr(0, folded.size() > value.size() ? folded.size() - value.size() : 0) +
                value;
            sqlite3_bind_int64(del_fts, 1, pos);
            run(del_fts);
            sqlite3_bind_int64(upd_doc, 1, pos);
            sqlite3_bind_text(upd_doc, 2, folded.c_str(), -1, SQLITE_TRANSIENT);
            run(upd_doc);
            sqlite3_bind_int64(ins_fts, 1, pos);
            run(ins_fts);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    for (sqlite3_stmt* st : {read, upd, del_fts, upd_doc, ins_fts}) sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    auto* b = benchmark::RegisterBenchmark("BM_Save", BM_Save)
                  ->DenseRange(0, 3)
                  ->Unit(benchmark::kMillisecond)
                  ->UseRealTime();
    auto* plain = benchmark::RegisterBenchmark("BM_Save_Baseline", BM_Save_Baseline)
                      ->DenseRange(0, 3)
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
    if (const char* n = std::getenv("GUIARADIO_SAVES")) {
        b->Iterations(std::atoll(n));
        plain->Iterations(std::atoll(n));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
