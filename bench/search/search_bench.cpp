// The search anywhere on guides of 10^5 and 10^6 records, each query beside a plain-SQLite
// baseline on the same rows: LIKE '%word%' over the same fields, in call-sign order.
//
//   make bench && build-bench/bench/search_bench
//   GUIARADIO_BENCH_SIZES=100000 build-bench/bench/search_bench   (only 10^5)
//
// The guides are those of the indexed-file benchmarks (bench-data beside the program, or
// $GUIARADIO_BENCH_DIR); the first run makes them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/isam/guide_data.h"
#include "runtime/bulk/bulk.h"
#include "runtime/core/cp850.h"
#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/textindex/text_search.h"

namespace {

namespace fs = std::filesystem;
using bench::join;

// Queries as typed (UTF-8): what each measures, and the words.
struct Query {
    const char* name;
    const char* text;
};
const Query kQueries[] = {
    {"one word, many hold it", "muñoz"},          // a surname: about 12% of the guide
    {"one word, few hold it", "avenida 4711"},    // a street number: a few in 10^4
    {"two words", "pedro nunoa"},                 // a name and a commune: about 0.5%
    {"three words", "sofia silva curico"},        // about 0.06%
    {"one word, one record", "op77777@example"},  // an e-mail address
    {"two letters", "ma"},                        // most of the guide
    {"one letter and a word", "z rojas"},         // z in another surname: about 4%
    {"two letters, few hold them", "z9"},         // in a few call signs
};
constexpr int kQueryCount = sizeof kQueries / sizeof kQueries[0];

std::vector<std::string> words_of(const char* utf8) {
    return rt::split_words(rt::cp850_from_utf8(utf8));
}

// The searched columns, as the baseline's LIKE goes over them.
const char* const kColumns[] = {"SENAL",  "SUFIJO", "ZONA",      "NOMBRES",   "CALLE",
                                "AP_PAT", "AP_MAT", "POBLACION", "RADIOCLUB", "CASILLA",
                                "CIUDAD", "EMAIL1", "EMAIL2",    "TELEFONO",  "FAX"};

// WHERE clause of the baseline: every word in one of the columns.
std::string baseline_where(std::size_t words) {
    std::string w;
    for (std::size_t i = 0; i < words; ++i) {
        w += i == 0 ? " WHERE (" : " AND (";
        for (std::size_t c = 0; c < sizeof kColumns / sizeof kColumns[0]; ++c) {
            if (c > 0) w += " OR ";
            w += join(kColumns[c], " LIKE ?", std::to_string(i + 1));
        }
        w += ")";
    }
    return w;
}

struct Plain {
    sqlite3* db = nullptr;
    explicit Plain(const fs::path& p) {
        sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Plain() { sqlite3_close(db); }
};

// Runs the baseline query once; returns the rows it gave.
std::int64_t baseline_run(sqlite3* db, const std::string& sql, const std::vector<std::string>& w) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The baseline sees the words as typed: LIKE folds only ASCII letters.
        std::string pattern = "%" + rt::utf8_from_cp850(w[i]) + "%";
        sqlite3_bind_text(st, static_cast<int>(i + 1), pattern.c_str(), -1, SQLITE_TRANSIENT);
    }
    std::int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

struct Guide {
    GradioRecord buf{};
    rt::IndexedFile file{gradio_layout(), &buf};
    explicit Guide(std::int64_t n) {
        file.set_directory(bench::guide_dir(n));
        file.open();
    }
};

// --- The first page of results (13 operators, their records read as the window does) ---
void BM_FirstPage(benchmark::State& state) {
    const Query& q = kQueries[state.range(1)];
    Guide g(state.range(0));
    if (g.file.error_number() != 0) return state.SkipWithError(g.file.error_detail().c_str());
    rt::TextSearch search(g.file);
    for (auto _ : state) {
        search.set_words(words_of(q.text));
        for (const rt::SearchPlace& p : search.after(nullptr, 13)) g.file.get(p.pos);
        if (g.file.error_number() != 0) return state.SkipWithError(g.file.error_detail().c_str());
    }
    state.SetLabel(q.name);
}
void BM_FirstPage_Baseline(benchmark::State& state) {
    const Query& q = kQueries[state.range(1)];
    Plain db(bench::baseline_db(state.range(0)));
    const auto w = words_of(q.text);
    const std::string sql =
        "SELECT * FROM records" + baseline_where(w.size()) + " ORDER BY SENAL, pos LIMIT 13";
    for (auto _ : state) baseline_run(db.db, sql, w);
    state.SetLabel(q.name);
}

// --- The number of operators found ---
void BM_Count(benchmark::State& state) {
    const Query& q = kQueries[state.range(1)];
    Guide g(state.range(0));
    if (g.file.error_number() != 0) return state.SkipWithError(g.file.error_detail().c_str());
    rt::TextSearch search(g.file);
    std::int64_t n = 0;
    for (auto _ : state) {
        search.set_words(words_of(q.text));
        n = search.count();
    }
    state.counters["found"] = static_cast<double>(n);
    state.SetLabel(q.name);
}
void BM_Count_Baseline(benchmark::State& state) {
    const Query& q = kQueries[state.range(1)];
    Plain db(bench::baseline_db(state.range(0)));
    const auto w = words_of(q.text);
    const std::string sql = "SELECT count(*) FROM records" + baseline_where(w.size());
    for (auto _ : state) baseline_run(db.db, sql, w);
    state.SetLabel(q.name);
}

// --- Paging on: the page after the tenth page ---
void BM_PageDown(benchmark::State& state) {
    const Query& q = kQueries[state.range(1)];
    Guide g(state.range(0));
    rt::TextSearch search(g.file);
    search.set_words(words_of(q.text));
    std::vector<rt::SearchPlace> page = search.after(nullptr, 130);
    if (page.empty()) return state.SkipWithError("nothing found");
    const rt::SearchPlace from = page.back();
    for (auto _ : state)
        for (const rt::SearchPlace& p : search.after(&from, 13)) g.file.get(p.pos);
    state.SetLabel(q.name);
}

// --- Sizes: the index beside the data file and the key files ---
void BM_FileSizes(benchmark::State& state) {
    const fs::path dir = bench::guide_dir(state.range(0));
    auto size = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / (1 << 20) : 0.0;
    };
    for (auto _ : state) benchmark::DoNotOptimize(size(dir));
    double keys = 0;
    for (int k = 1; k <= 7; ++k) keys += size(rt::key_file_path(gradio_layout(), dir, k));
    state.counters["data_MiB"] = size(rt::data_file_path(gradio_layout(), dir));
    state.counters["keys_MiB"] = keys;
    state.counters["index_MiB"] = size(rt::search_file_path(gradio_layout(), dir));
}

// --- What the index adds to a write: the same writes with and without it ---
// kind 0: add one record and delete it again (two writes), 1: rewrite one record's name.
const rt::FileLayout& layout_without_search() {
    static const rt::FileLayout l = [] {
        rt::FileLayout copy = gradio_layout();
        copy.search = nullptr;
        return copy;
    }();
    return l;
}

// A copy of the guide's data and key files without the index, made once beside the guide.
fs::path plain_copy(std::int64_t n) {
    const fs::path from = bench::guide_dir(n);
    fs::path to = from;
    to += "-without-index";
    if (!fs::exists(to / "complete")) {
        fs::create_directories(to);
        const rt::FileLayout& l = layout_without_search();
        fs::copy_file(rt::data_file_path(l, from), rt::data_file_path(l, to),
                      fs::copy_options::overwrite_existing);
        for (const fs::path& m : rt::member_file_paths(l, from))
            fs::copy_file(m, to / m.filename(), fs::copy_options::overwrite_existing);
        std::ofstream(to / "complete") << n << "\n";
    }
    return to;
}

void write_bench(benchmark::State& state, const rt::FileLayout& layout) {
    const std::int64_t n = state.range(0);
    const int kind = static_cast<int>(state.range(1));
    GradioRecord buf;
    rt::IndexedFile f(layout, &buf);
    f.set_directory(layout.search != nullptr ? bench::guide_dir(n) : plain_copy(n));
    f.open();
    if (f.error_number() != 0) return state.SkipWithError(f.error_detail().c_str());
    std::mt19937 rng(3);
    std::int64_t extra = n + 7000000;
    for (auto _ : state) {
        if (!bench::write_once(f, buf, kind, n, extra, rng))
            return state.SkipWithError(f.error_detail().c_str());
    }
    state.SetLabel(kind == 0 ? "add + delete" : "rewrite of a searched field");
}
void BM_Write(benchmark::State& state) {
    write_bench(state, gradio_layout());
}
// The same writes on a copy of the guide's data and key files, opened without the search.
void BM_Write_WithoutIndex(benchmark::State& state) {
    write_bench(state, layout_without_search());
}

std::vector<std::int64_t> sizes() {
    const char* env = std::getenv("GUIARADIO_BENCH_SIZES");
    if (env != nullptr && std::string(env) == "100000") return {100000};
    return {100000, 1000000};
}

void queries(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : sizes())
        for (int q = 0; q < kQueryCount; ++q) b->Args({n, q});
}
void sizes_only(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : sizes()) b->Args({n});
}
void writes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : sizes())
        for (int kind = 0; kind < 2; ++kind) b->Args({n, kind});
}

// Makes sure every guide exists (and its index is current) before anything is timed.
const bool kReady = [] {
    for (std::int64_t n : sizes()) {
        bench::baseline_db(n);
        Guide g(n);
        if (g.file.error_number() == rt::err::kRebuildKeys) g.file.build_keys();
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_FileSizes)->Apply(sizes_only)->Iterations(1);
BENCHMARK(BM_FirstPage)->Apply(queries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage_Baseline)->Apply(queries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count)->Apply(queries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count_Baseline)->Apply(queries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Apply(queries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Apply(writes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write_WithoutIndex)->Apply(writes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
