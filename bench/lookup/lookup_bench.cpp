// The look-ups on a large guide, through the real procedures with a scripted console, each
// figure next to the plain SQLite query that reads one page of 13 records in key order.
//
// The guide (GUIARADIO_BENCH_OPERATORS operators, 10^6 by default) is the demo guide, made once
// in GUIARADIO_BENCH_DIR (default: the temporary folder) and reused by later runs. Every
// benchmark reports `ratio` (its time over the baseline's, measured first in the same run) and
// `rss_mib` (the process's peak resident memory, to compare between guide sizes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/records.h"
#include "lookup/lookups.h"
#include "runtime/bulk/bulk.h"
#include "runtime/console/keys.h"
#include "runtime/console/scripted_console.h"
#include "runtime/core/clock.h"
#include "runtime/isam/indexed_file.h"
#include "tools/demo_data.h"

namespace {

namespace fs = std::filesystem;
namespace k = rt::key;
using Clock = std::chrono::steady_clock;

std::int64_t operators() {
    const char* env = std::getenv("GUIARADIO_BENCH_OPERATORS");
    return env && *env ? std::atoll(env) : 1000000;
}

fs::path guide_dir() {
    const char* env = std::getenv("GUIARADIO_BENCH_DIR");
    fs::path dir = env && *env ? fs::path(env)
                               : fs::temp_directory_path() /
                                     ("guiaradio-bench-lookup-" + std::to_string(operators()));
    if (fs::exists(dir / "GRADIO.DAT")) return dir;
    fs::create_directories(dir);
    std::fprintf(stderr, "creating a demo guide of %lld operators in %s ...\n",
                 static_cast<long long>(operators()), dir.c_str());
    tools::DemoGuide demo(operators());
    rt::CreateOptions replace;
    replace.replace = true;
    rt::Status s = rt::create_file(
        gradio_layout(), dir,
        [&](void* record) { return demo.next(*static_cast<GradioRecord*>(record)); }, replace);
    if (!s.ok()) throw std::runtime_error("cannot create the guide: " + s.text + " " + s.detail);
    return dir;
}

double rss_mib() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The program's state for the procedures: the guide open, a scripted console and clock.
struct Program {
    rt::ManualClock clock;
    rt::ScriptedConsole con{clock};
    Program() {
        reset_program_state();
        rt::set_clock(&clock);
        rt::set_console(&con);
        // Reads as the program makes them: one read transaction per key's work, ended before
        // each wait (GUIARADIO_BENCH_READS=each: one per operation, as without a console).
        const char* reads = std::getenv("GUIARADIO_BENCH_READS");
        if (reads == nullptr || std::string_view(reads) != "each") {
            con.set_wait_hook([] { rt::IndexedFile::end_held_reads(); });
            rt::IndexedFile::hold_reads(true);
        }
        GRADIO.set_directory(guide_dir());
        GRADIO.open();
        if (GRADIO.error_number() != 0)
            throw std::runtime_error("cannot open the guide: " + GRADIO.error_text());
    }
    ~Program() {
        GRADIO.close();
        rt::set_console(nullptr);
        rt::set_clock(nullptr);
    }
};

Program& program() {
    static Program p;
    return p;
}

// Mean time of one plain page query, measured before the benchmarks run.
double g_baseline_s = 0;

void report(benchmark::State& state, double total_s) {
    state.counters["rss_mib"] = rss_mib();
    if (g_baseline_s > 0 && state.iterations() > 0)
        state.counters["ratio"] = total_s / static_cast<double>(state.iterations()) / g_baseline_s;
}

// The plain page query: 13 entries of the call-sign key from a value on, with their records.
class PageQuery {
  public:
    PageQuery() {
        const fs::path dir = guide_dir();
        const std::string data = "file:" + (dir / "GRADIO.DAT").string() + "?mode=ro";
        if (sqlite3_open_v2(data.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open GRADIO.DAT");
        const std::string attach =
            "ATTACH 'file:" + (dir / "GRADIO.K01").string() + "?mode=ro' AS k";
        if (sqlite3_exec(db_, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot attach GRADIO.K01");
    }
    ~PageQuery() { sqlite3_close(db_); }
    // Prepares, binds, steps through the page reading every column, finalises.
    void run(std::string_view start) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_,
                           "SELECT r.* FROM k.entries e JOIN records r ON r.pos = e.pos "
                           "WHERE e.k >= ?1 ORDER BY e.k, e.pos LIMIT 13",
                           -1, &st, nullptr);
        sqlite3_bind_blob(st, 1, start.data(), static_cast<int>(start.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        sqlite3_finalize(st);
    }

  private:
    sqlite3* db_ = nullptr;
};

constexpr std::string_view kStarts[] = {"", "CE5", "XQ", "CA1", "CE3M"};

double measure_baseline() {
    PageQuery q;
    for (int i = 0; i < 200; ++i) q.run(kStarts[i % 5]);  // warm the page cache
    constexpr int kRuns = 5000;
    auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) q.run(kStarts[i % 5]);
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRuns;
}

void BM_Baseline_PageQuery(benchmark::State& state) {
    PageQuery q;
    std::size_t n = 0;
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        q.run(kStarts[n++ % 5]);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        state.SetIterationTime(s);
    }
    report(state, total);
}

// Runs `procedure` once per iteration: `before` sets up (not timed), `timed` is the operation
// measured (from its first key to the next key the list asks for), then the list is left. The
// typing pause passes in virtual time.
void measure(benchmark::State& state, void (*procedure)(),
             const std::function<void(rt::ScriptedConsole&)>& before,
             const std::function<void(rt::ScriptedConsole&)>& timed) {
    Program& p = program();
    Clock::time_point t0;
    double spent = 0, total = 0;
    for (auto _ : state) {
        before(p.con);
        p.con.delay(600);
        p.con.then([&] { t0 = Clock::now(); });
        timed(p.con);
        p.con.delay(600);
        p.con.then([&] { spent = std::chrono::duration<double>(Clock::now() - t0).count(); });
        p.con.keys({k::Esc});
        try {
            procedure();
        } catch (const rt::ScriptExhausted&) {
            state.SkipWithError("the script ran out");
            break;
        }
        total += spent;
        state.SetIterationTime(spent);
    }
    report(state, total);
}

// Opening a look-up: window, key cache, first page; from the call to the first key asked.
void open_view(benchmark::State& state, void (*procedure)()) {
    Program& p = program();
    double spent = 0, total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        p.con.then([&] { spent = std::chrono::duration<double>(Clock::now() - t0).count(); });
        p.con.keys({k::Esc});
        procedure();
        total += spent;
        state.SetIterationTime(spent);
    }
    report(state, total);
}

void nothing(rt::ScriptedConsole&) {}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_baseline_s = measure_baseline();
    std::fprintf(stderr, "plain page query: %.1f us\n", g_baseline_s * 1e6);
    auto reg = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    reg("PageQuery_Baseline", BM_Baseline_PageQuery);
    reg("Open/TAB_SEN", [](benchmark::State& s) { open_view(s, TAB_SEN); });
    reg("Open/TAB_SUFIJO", [](benchmark::State& s) { open_view(s, TAB_SUFIJO); });
    reg("Open/TAB_NOM", [](benchmark::State& s) { open_view(s, TAB_NOM); });
    reg("Open/TAB_APAT", [](benchmark::State& s) { open_view(s, TAB_APAT); });
    reg("Open/TAB_POBLA", [](benchmark::State& s) { open_view(s, TAB_POBLA); });
    reg("Open/TAB_RADIOC", [](benchmark::State& s) { open_view(s, TAB_RADIOC); });
    reg("TAB_SEN/Search", [](benchmark::State& s) {
        measure(s, TAB_SEN, nothing, [](rt::ScriptedConsole& c) { c.type("CE5"); });
    });
    reg("TAB_SEN/PgDn", [](benchmark::State& s) {
        measure(s, TAB_SEN, nothing, [](rt::ScriptedConsole& c) { c.keys({k::PgDn}); });
    });
    reg("TAB_SEN/DownAtBottomRow", [](benchmark::State& s) {
        measure(
            s, TAB_SEN, [](rt::ScriptedConsole& c) { c.keys({k::End}); },
            [](rt::ScriptedConsole& c) { c.keys({k::Down}); });
    });
    reg("TAB_SEN/CtrlPgDn", [](benchmark::State& s) {
        measure(s, TAB_SEN, nothing, [](rt::ScriptedConsole& c) { c.keys({k::CtrlPgDn}); });
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
