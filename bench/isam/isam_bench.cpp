// The indexed-file service on guides of 10^4, 10^5 and 10^6 records, each operation beside a
// plain-SQLite baseline on the same rows (an ordinary table with CREATE INDEX per key).
//
//   make bench && build-bench/bench/isam/isam_bench
//
// The guides are made once in bench-data beside the program (or $GUIARADIO_BENCH_DIR) and
// reused; the first run spends a minute or two making them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/isam/guide_data.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"

namespace {

namespace fs = std::filesystem;
using bench::join;

// Times opening, paging, stepping, writing, rebuilding, creating and scanning, with the sizes
// attached where the benchmarks are registered at the end. Apart from creation, the service side
// binds an IndexedFile to a GradioRecord buffer, points it at a shared guide folder and opens it;
// the SQLite side works through Plain or a raw connection. Setup stands before the state loop, so
// it is timed only where opening is itself the subject. The held and unheld forms of paging and
// stepping share one body and differ in a static read switch, which that body turns off again at
// its end.
void fail(benchmark::State& state, const rt::IndexedFile& f) {
    state.SkipWithError((f.error_text() + " " + f.error_detail()).c_str());
}

// A plain connection to the baseline database.
struct Plain {
    // Public because BM_Write_Baseline passes the handle to sqlite3_last_insert_rowid.
    sqlite3* db = nullptr;
    explicit Plain(const fs::path& p) {
        // Without the create flag, a missing path is not turned into an empty database that would
        // then be measured in place of the rows.
        sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A rollback journal with full synchronisation makes each commit wait for the disk, which
        // is what the write figures are meant to include.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                     nullptr);
    }
    // sqlite3_close refuses while statements are still open, so each benchmark finalizes its
    // statements before its Plain goes out of scope.
    ~Plain() { sqlite3_close(db); }
    // The caller owns the returned statement and must finalize it.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        return st;
    }
    void exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
};

// These 22 names must stay in step with the loop bound in consume_row, which reads columns 0 to 21
// by number.
const std::string kAllColumns =
    "pos,LIC,C,CL,VENCI,SENAL,SUFIJO,ZONA,NOMBRES,CALLE,AP_PAT,AP_MAT,POBLACION,RADIOCLUB,DR,"
    "CASILLA,CIUDAD,EMAIL1,EMAIL2,TELEFONO,FAX,NACIM";

// Reads a whole row, as the service does when it fills the buffer.
void consume_row(sqlite3_stmt* st) {
    // SQLite decodes a column only when it is asked for, so stepping alone would leave out the
    // cost of fetching the fields. DoNotOptimize keeps the unused results from being dropped.
    for (int c = 0; c < 22; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
}

// A call-sign prefix to search for: a real call sign's first three characters.
std::string prefix(std::mt19937& rng, std::int64_t n) {
    // The remainder gives 0 to n - 1, the 0-based numbers of the records in a guide of n, so the
    // prefix comes from a call sign in the guide.
    GradioRecord r = bench::guide_record(static_cast<std::int64_t>(rng() % n));
    return r.SENAL.str().substr(0, 3);
}

// --- open ---
void BM_Open(benchmark::State& state) {
    // Asked for before the loop, because the first request for a size may have to make the whole
    // guide.
    const fs::path& dir = bench::guide_dir(state.range(0));
    GradioRecord buf;
    for (auto _ : state) {
        // Built inside the loop, so each iteration starts from a file that is not open, and the
        // object's destruction is timed too.
        rt::IndexedFile f(gradio_layout(), &buf);
        f.set_directory(dir);
        f.open();
        if (f.error_number() != 0) return fail(state, f);
    }
}
void BM_Open_Baseline(benchmark::State& state) {
    const fs::path& p = bench::baseline_db(state.range(0));
    for (auto _ : state) {
        Plain db(p);
        // SQLite puts off reading a database until a statement needs it; this query makes it load
        // the schema, so the open is a real one.
        sqlite3_stmt* st = db.prepare("SELECT count(*) FROM sqlite_schema");
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
}

// --- page of a type-ahead search: set at value + 13 next ---
// A page as the program reads it: its reads share one transaction, ended before the program
// waits for the next key (BM_Page_Held); each read in a transaction of its own (BM_Page), as
// a caller without a console reads.
void page(benchmark::State& state, bool held) {
    const std::int64_t n = state.range(0);
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(bench::guide_dir(n));
    f.open();
    if (f.error_number() != 0) return fail(state, f);
    // The switch is static and so outlives this benchmark. It is set only after the open check, so
    // an early return cannot leave it on.
    rt::IndexedFile::hold_reads(held);
    // BM_Page_Baseline uses the same seed, so both sides search for the same sequence of prefixes.
    std::mt19937 rng(1);
    for (auto _ : state) {
        buf.SENAL = prefix(rng, n);
        f.set_at_value(GRA_KEY_SENAL);
        // The end test comes before each read, so a prefix near the end of the key gives a page
        // shorter than 13 instead of a read past the last record.
        for (int i = 0; i < 13 && !f.eof(); ++i) f.next();
        // Called in both modes, so they differ only in the switch. When reads are held, each page
        // ends its own transaction and the next one starts afresh.
        rt::IndexedFile::end_held_reads();
        benchmark::DoNotOptimize(buf);
    }
    rt::IndexedFile::hold_reads(false);
}
void BM_Page(benchmark::State& state) {
    page(state, false);
}
void BM_Page_Held(benchmark::State& state) {
    page(state, true);
}
void BM_Page_Baseline(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Plain db(bench::baseline_db(n));
    // Prepared once outside the loop, so the figure covers binding and running the query but not
    // parsing it.
    sqlite3_stmt* st = db.prepare("SELECT " + kAllColumns +
                                  " FROM records WHERE SENAL >= ?1 ORDER BY SENAL LIMIT 13");
    std::mt19937 rng(1);
    for (auto _ : state) {
        std::string p = prefix(rng, n);
        sqlite3_bind_text(st, 1, p.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) consume_row(st);
        // Ends the run so that the statement can be bound again; SQLite does not accept a new
        // binding while a statement is part-way through its rows.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// --- single steps in key order (names: a key with duplicates) ---
// One step with its end test, as one key's work (held: ended as before a wait for the key).
void step(benchmark::State& state, bool held) {
    // sizes_kind supplies the second argument: 1 steps forward, 0 steps backward.
    const bool forward = state.range(1) == 1;
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(bench::guide_dir(state.range(0)));
    f.open();
    if (f.error_number() != 0) return fail(state, f);
    rt::IndexedFile::hold_reads(held);
    f.set_start(GRA_KEY_NOM);
    for (auto _ : state) {
        // The end test is part of the timed step. When the pass has run out in its direction, the
        // position is set again, so the loop can go on for more iterations than there are records.
        if (forward ? f.eof() : f.bof()) f.set_start(GRA_KEY_NOM);
        if (forward)
            f.next();
        else
            f.previous();
        rt::IndexedFile::end_held_reads();
        benchmark::DoNotOptimize(buf);
    }
    rt::IndexedFile::hold_reads(false);
    state.SetLabel(forward ? "next (with eof)" : "previous (with bof)");
}
void BM_Step(benchmark::State& state) {
    step(state, false);
}
void BM_Step_Held(benchmark::State& state) {
    step(state, true);
}
void BM_Step_Baseline(benchmark::State& state) {
    const bool forward = state.range(1) == 1;
    Plain db(bench::baseline_db(state.range(0)));
    // The direction is fixed in the SQL, since a SQLite statement can only be stepped forward:
    // going backward is a descending query.
    sqlite3_stmt* st = db.prepare("SELECT " + kAllColumns + " FROM records ORDER BY NOMBRES " +
                                  (forward ? "ASC" : "DESC"));
    for (auto _ : state) {
        // One iteration is one row. After the last row the statement is reset and stepped once
        // more, so that iteration also reads a row, the first of a new pass.
        if (sqlite3_step(st) != SQLITE_ROW) {
            sqlite3_reset(st);
            sqlite3_step(st);
        }
        consume_row(st);
    }
    sqlite3_finalize(st);
    state.SetLabel("a statement left stepping");
}

// --- one write (fsync-bound) ---
// kind 0: add one record and delete it again (two writes), 1: rewrite one record's name.
void BM_Write(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const int kind = static_cast<int>(state.range(1));
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(bench::guide_dir(n));
    f.open();
    if (f.error_number() != 0) return fail(state, f);
    std::mt19937 rng(2);
    // The guide holds records 0 to n - 1, so n is the first number not in use. write_once counts
    // it on, so each addition gets a new record.
    std::int64_t extra = n;
    for (auto _ : state) {
        if (!bench::write_once(f, buf, kind, n, extra, rng)) return fail(state, f);
    }
    state.SetLabel(kind == 0 ? "add + delete" : "rewrite");
}
void BM_Write_Baseline(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const int kind = static_cast<int>(state.range(1));
    Plain db(bench::baseline_db(n));
    sqlite3_stmt* ins = db.prepare(
        "INSERT INTO records(SENAL,SUFIJO,ZONA,NOMBRES,AP_PAT,AP_MAT,POBLACION,RADIOCLUB) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)");
    sqlite3_stmt* del = db.prepare("DELETE FROM records WHERE pos=?1");
    sqlite3_stmt* upd = db.prepare("UPDATE records SET NOMBRES=?1 WHERE pos=?2");
    std::mt19937 rng(2);
    // Starts far above the guide's own numbers: for n = 10000 the first record added is number
    // 5010000.
    std::int64_t extra = n + 5000000;
    for (auto _ : state) {
        if (kind == 0) {
            GradioRecord r = bench::guide_record(extra++);
            std::string cols[] = {r.SENAL.trimmed(),     r.SUFIJO.trimmed(),   r.ZONA.trimmed(),
                                  r.NOMBRES.trimmed(),   r.AP_PAT.trimmed(),   r.AP_MAT.trimmed(),
                                  r.POBLACION.trimmed(), r.RADIOCLUB.trimmed()};
            // Parameters count from 1 and the array from 0. The order of cols must match the
            // column list of the INSERT.
            for (int c = 0; c < 8; ++c)
                sqlite3_bind_text(ins, c + 1, cols[c].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            // The INSERT leaves pos to SQLite, so the new row is found through the connection's
            // last rowid. With no BEGIN, the insert and the delete each commit on their own: two
            // synchronised writes per iteration.
            sqlite3_bind_int64(del, 1, sqlite3_last_insert_rowid(db.db));
            sqlite3_step(del);
            sqlite3_reset(del);
        } else {
            std::string name = join("REWRITTEN ", std::to_string(rng() % 1000));
            sqlite3_bind_text(upd, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            // Adding 1 turns 0 to n - 1 into positions 1 to n: with n = 10000, a remainder of 9999
            // updates row 10000.
            sqlite3_bind_int64(upd, 2, static_cast<sqlite3_int64>(rng() % n + 1));
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
    }
    sqlite3_finalize(ins);
    sqlite3_finalize(del);
    sqlite3_finalize(upd);
    state.SetLabel(kind == 0 ? "insert + delete" : "update");
}

// --- rebuild all seven keys ---
void BM_Rebuild(benchmark::State& state) {
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(bench::guide_dir(state.range(0)));
    f.open();
    for (auto _ : state) {
        f.build_keys();
        if (f.error_number() != 0) return fail(state, f);
    }
}
void BM_Rebuild_Baseline(benchmark::State& state) {
    Plain db(bench::baseline_db(state.range(0)));
    for (auto _ : state) {
        // Index names run from i1 to i7 while k runs from 0 to 6. Each DROP and each CREATE is its
        // own transaction, so one rebuild makes 14 commits.
        for (int k = 0; k < 7; ++k) {
            std::string i = join("i", std::to_string(k + 1));
            db.exec("DROP INDEX " + i);
            db.exec("CREATE INDEX " + i + " " + bench::kBaselineIndexes[k]);
        }
    }
}

// --- bulk create ---
void BM_Create(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    rt::TempDir dir;  // runs once (Iterations(1)): the folder is made outside the timing
    rt::CreateOptions replace;
    // The folder outlasts an iteration, so any further iteration would find the guide of the one
    // before and has to replace it.
    replace.replace = true;
    for (auto _ : state) {
        std::int64_t i = 0;
        rt::Status s =
            rt::create_file(gradio_layout(), dir.path(), rt::RecordSource([&](void* out) {
                                // Returning false ends the supply after exactly n records. The
                                // counter is captured by reference and declared inside the loop,
                                // so each iteration starts again at record 0.
                                if (i == n) return false;
                                GradioRecord r = bench::guide_record(i++);
                                std::memcpy(out, &r, sizeof r);
                                return true;
                            }),
                            replace);
        if (!s.ok()) return state.SkipWithError(s.detail.c_str());
    }
}
void BM_Create_Baseline(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    rt::TempDir dir;
    for (auto _ : state) {
        // The tables and indexes are created without IF NOT EXISTS, so each iteration needs a
        // fresh file.
        std::filesystem::remove(dir.path() / "plain.db");
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() / "plain.db").c_str(), &db);
        std::string cols, qs;
        // BEGIN comes last, so the indexes and all the rows go into one transaction instead of a
        // commit per row.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL;"
                     "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT, LIC INTEGER,"
                     "C TEXT, CL TEXT, VENCI INTEGER, SENAL TEXT, SUFIJO TEXT, ZONA TEXT,"
                     "NOMBRES TEXT, CALLE TEXT, AP_PAT TEXT, AP_MAT TEXT, POBLACION TEXT,"
                     "RADIOCLUB TEXT, DR TEXT, CASILLA TEXT, CIUDAD TEXT, EMAIL1 TEXT,"
                     "EMAIL2 TEXT, TELEFONO TEXT, FAX TEXT, NACIM INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        // The indexes exist before the rows, so every INSERT below also updates seven indexes.
        for (int k = 0; k < 7; ++k) {
            std::string sql =
                join("CREATE INDEX i", std::to_string(k + 1), " ") + bench::kBaselineIndexes[k];
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO records(LIC,C,CL,VENCI,SENAL,SUFIJO,ZONA,NOMBRES,CALLE,"
                           "AP_PAT,AP_MAT,POBLACION,RADIOCLUB,DR,CASILLA,CIUDAD,EMAIL1,EMAIL2,"
                           "TELEFONO,FAX,NACIM) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (std::int64_t i = 0; i < n; ++i) {
            GradioRecord r = bench::guide_record(i);
            std::string t[] = {r.C.trimmed(),         r.CL.trimmed(),        r.SENAL.trimmed(),
                               r.SUFIJO.trimmed(),    r.ZONA.trimmed(),      r.NOMBRES.trimmed(),
                               r.CALLE.trimmed(),     r.AP_PAT.trimmed(),    r.AP_MAT.trimmed(),
                               r.POBLACION.trimmed(), r.RADIOCLUB.trimmed(), r.DR.trimmed(),
                               r.CASILLA.trimmed(),   r.CIUDAD.trimmed(),    r.EMAIL1.trimmed(),
                               r.EMAIL2.trimmed(),    r.TELEFONO.trimmed(),  r.FAX.trimmed()};
            sqlite3_bind_int(st, 1, r.LIC);
            sqlite3_bind_int(st, 4, r.VENCI);
            sqlite3_bind_int(st, 21, r.NACIM);
            // Parameter numbers for the 18 texts in t, skipping 1, 4 and 21, which the integers
            // above take. For example t[2], the call sign, goes to parameter 5, the place of SENAL
            // in the column list.
            int slots[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
            for (int c = 0; c < 18; ++c)
                sqlite3_bind_text(st, slots[c], t[c].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// --- memory during a full scan ---
long rss_kib() {
    // The second number in statm is the resident size, counted in pages.
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    // Dividing the page size first gives KiB per page: with 4096-byte pages, 2560 resident pages
    // make 2560 * 4 = 10240 KiB.
    return resident * (::sysconf(_SC_PAGE_SIZE) / 1024);
}

void BM_FullScan(benchmark::State& state) {
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(bench::guide_dir(state.range(0)));
    f.open();
    if (f.error_number() != 0) return fail(state, f);
    long grew = 0;
    std::int64_t sqlite_high = 0;
    for (auto _ : state) {
        long before = rss_kib();
        sqlite3_int64 used = sqlite3_memory_used();
        // Passing 1 resets SQLite's peak to its present use, so the peak read after the scan
        // belongs to this scan and not to an earlier benchmark.
        sqlite3_memory_highwater(1);
        f.set_start(GRA_KEY_POBLA);
        std::int64_t count = 0;
        while (!f.eof()) {
            f.next();
            ++count;
        }
        // The largest growth over the iterations is kept. A scan that ends with less resident
        // memory than it began leaves the figure unchanged.
        grew = std::max(grew, rss_kib() - before);
        // The peak counts all SQLite memory in the process, so what was in use before the scan is
        // taken off.
        sqlite_high = std::max<std::int64_t>(sqlite_high, sqlite3_memory_highwater(0) - used);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rss_growth_KiB"] = static_cast<double>(grew);
    state.counters["sqlite_heap_growth_KiB"] = static_cast<double>(sqlite_high) / 1024;
}

// Each value becomes state.range(0), so a benchmark registered with this runs three times.
void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {10000, 100000, 1000000}) b->Arg(n);
}
// Adds a second argument, state.range(1): a direction for the step benchmarks, a kind of write for
// the write benchmarks. Three sizes by two values make six runs.
void sizes_kind(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {10000, 100000, 1000000})
        for (int k : {0, 1}) b->Args({n, k});
}

}  // namespace

// One iteration, since a single run already handles every record. Real time is used because
// waiting for the disk does not count as CPU time.
BENCHMARK(BM_Create)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Create_Baseline)
    ->Apply(sizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Open)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open_Baseline)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page_Held)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page_Baseline)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step)->Apply(sizes_kind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_Held)->Apply(sizes_kind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_Baseline)->Apply(sizes_kind)->Unit(benchmark::kMicrosecond);
// Measured in real time for the waits on the disk, but with the number of iterations left to the
// library.
BENCHMARK(BM_Write)->Apply(sizes_kind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write_Baseline)->Apply(sizes_kind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebuild)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebuild_Baseline)
    ->Apply(sizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FullScan)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
