// Opening the call-sign list and the search window in the real program on a pseudo terminal,
// timed as a user sees it: from the key written to the terminal (Enter, F3) to the last byte of
// the screen update. Beside it,
// on the same kind of terminal, the sqlite3 shell answering the list's first-page query (from
// its Enter key to its next prompt). Each figure reports `ratio`, its time over the shell's.
//
// The guide is the demo guide of GUIARADIO_BENCH_OPERATORS operators (10^5 by default), made
// once in the temporary folder. GUIARADIO_BENCH_PROGRAM runs another build of the program (to
// compare two versions on the same guide).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/console/pty_session.h"

namespace {

namespace fs = std::filesystem;
using bench_console::Clock;
using bench_console::PtySession;

// A screen update ends when the terminal has had nothing more for this long.
constexpr int kQuietMs = 150;

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

const fs::path& guide_dir() {
    static const fs::path dir = [] {
        const std::string n = env_or("GUIARADIO_BENCH_OPERATORS", "100000");
        const fs::path d = fs::temp_directory_path() / ("guiaradio-bench-list-open-" + n);
        if (!fs::exists(d / "GRADIO.DAT")) {
            std::fprintf(stderr, "creating a demo guide of %s operators in %s ...\n", n.c_str(),
                         d.c_str());
            const std::string cmd = std::string(GUIARADIO_DATA) + " demo --replace --dir '" +
                                    d.string() + "' --operators " + n;
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make the guide");
        }
        return d;
    }();
    return dir;
}

double g_shell_s = 0;  // the shell's mean, measured first

void report(benchmark::State& state, double total_s) {
    if (state.iterations() == 0) return;
    const double mean = total_s / static_cast<double>(state.iterations());
    state.counters["ms"] = mean * 1e3;
    if (g_shell_s > 0) state.counters["ratio"] = mean / g_shell_s;
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The program on a terminal of type `term`, at its main menu (the first item highlighted):
// `key` opens a screen that shows `shown`, Esc goes back.
void open_screen(benchmark::State& state, const std::string& term, const std::string& key,
                 const std::string& shown) {
    PtySession t({env_or("GUIARADIO_BENCH_PROGRAM", GUIARADIO)}, guide_dir().string(),
                 {{"TERM", term}});
    // The console's start-up asks the terminal who it is; answer as most terminals do.
    if (!t.read_until("\x1b[c", 0)) {
        state.SkipWithError("the program did not start");
        return;
    }
    t.send("\x1b[?62c");
    if (!t.read_until("DISTINTIVO", 0)) {
        state.SkipWithError("no main menu");
        return;
    }
    t.read_until_quiet(kQuietMs);
    double total = 0;
    for (auto _ : state) {
        const std::size_t mark = t.out().size();
        const auto t0 = Clock::now();
        t.send(key);
        if (!t.read_until(shown, mark)) {
            state.SkipWithError("the screen did not open");
            return;
        }
        const double s = seconds(t0, t.read_until_quiet(kQuietMs));
        total += s;
        state.SetIterationTime(s);
        t.send("\x1b");
        t.read_until_quiet(kQuietMs);
    }
    report(state, total);
}

// The sqlite3 shell with the guide and its call-sign key file: the list's first page.
constexpr std::string_view kFirstPage =
    "SELECT r.* FROM k.entries e JOIN records r ON r.pos = e.pos ORDER BY e.k, e.pos LIMIT 13;";

double shell_first_page(benchmark::State* state, int runs) {
    const fs::path dir = guide_dir();
    PtySession t({"sqlite3", "-readonly", (dir / "GRADIO.DAT").string()}, dir.string(),
                 {{"TERM", "xterm-256color"}});
    constexpr std::string_view kPrompt = "sqlite> ";
    if (!t.read_until(kPrompt, 0)) throw std::runtime_error("no sqlite3 prompt");
    std::size_t mark = t.out().size();
    t.send("ATTACH 'GRADIO.K01' AS k;\r");
    if (!t.read_until(kPrompt, mark)) throw std::runtime_error("cannot attach the key file");
    t.read_until_quiet(kQuietMs);
    double total = 0;
    int done = 0;
    auto once = [&]() -> double {
        t.send(kFirstPage);
        t.read_until(";", t.out().size() - 1);
        t.read_until_quiet(kQuietMs);  // the echo of the typed query
        mark = t.out().size();
        const auto t0 = Clock::now();
        t.send("\r");
        if (!t.read_until(kPrompt, mark)) throw std::runtime_error("no answer from sqlite3");
        const std::size_t end = t.out().find(kPrompt, mark) + kPrompt.size() - 1;
        const double s = seconds(t0, t.arrival(end));
        t.read_until_quiet(kQuietMs);
        return s;
    };
    if (state) {
        for (auto _ : *state) {
            const double s = once();
            total += s;
            state->SetIterationTime(s);
            ++done;
        }
        report(*state, total);
    } else {
        for (; done < runs; ++done) total += once();
    }
    return done ? total / done : 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_shell_s = shell_first_page(nullptr, 20);
    std::fprintf(stderr, "sqlite3 shell, first page: %.2f ms\n", g_shell_s * 1e3);
    auto reg = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(30)->Unit(
            benchmark::kMillisecond);
    };
    reg("FirstPage/sqlite3", [](benchmark::State& s) { shell_first_page(&s, 0); });
    reg("OpenList/xterm-256color", [](benchmark::State& s) {
        open_screen(s, "xterm-256color", "\r", "BUSCAR POR DISTINTIVO");
    });
    reg("OpenList/xterm",
        [](benchmark::State& s) { open_screen(s, "xterm", "\r", "BUSCAR POR DISTINTIVO"); });
    // The search window with its empty entry: every operator listed, with their number.
    reg("OpenSearch/xterm-256color",
        [](benchmark::State& s) { open_screen(s, "xterm-256color", "\x1bOR", "ENCONTRADOS"); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
