// Listing throughput: the full listing of a large guide through the indexed-file service and the
// report engine, to a file and to /dev/null, against
//  - the sqlite3 shell's ordered scan of the same key joined to the records (its own output),
//  - a plain SQLite scan in this program writing the same bytes (per line, and buffered),
//  - the write limit: the same bytes formatted from the guide already in memory.
// At the end the ratios and whether the files hold the same bytes are printed.
// GUIARADIO_BENCH_OPERATORS sets the guide size (10^6).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "bench/print/baseline.h"
#include "bench/print/guide_on_disk.h"
#include "data/records.h"
#include "print/listing.h"

extern char** environ;

namespace {

std::int64_t operators() {
    const char* s = std::getenv("GUIARADIO_BENCH_OPERATORS");
    return s && *s ? std::atoll(s) : 1000000;
}

const std::filesystem::path& guide_dir() {
    static const std::filesystem::path dir = bench_print::guide_on_disk(operators());
    return dir;
}

std::string output_path(const char* what) {
    return (std::filesystem::temp_directory_path() / (std::string("guiaradio-bench-") + what))
        .string();
}

// Resident memory now, in kB (from /proc/self/statm).
long rss_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void listing(benchmark::State& state, bool to_file) {
    GRADIO.set_directory(guide_dir());
    FECHA.set_directory(guide_dir());
    GRADIO.open();
    FECHA.open();
    if (GRADIO.error_number() || FECHA.error_number()) {
        state.SkipWithError("cannot open the guide");
        return;
    }
    const std::string path = to_file ? output_path("listing.prn") : "/dev/null";
    long before = rss_kb(), peak_growth = 0;
    for (auto _ : state) {
        if (to_file) ::truncate(path.c_str(), 0);
        rt::Printer printer(path, [](std::string_view) { return false; });
        const std::string error = print_guide(full_listing(), printer, nullptr);
        printer.close();
        if (!error.empty()) state.SkipWithError(error.c_str());
        peak_growth = std::max(peak_growth, rss_kb() - before);
    }
    GRADIO.close();
    FECHA.close();
    state.SetItemsProcessed(state.iterations() * operators());
    state.counters["rss_growth_kB"] = static_cast<double>(peak_growth);
}

void baseline(benchmark::State& state, bool to_file, bool per_line) {
    const std::string path = to_file ? output_path("baseline.prn") : "/dev/null";
    long before = rss_kb(), peak_growth = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bench_print::baseline_listing(guide_dir(), fd, per_line);
        ::close(fd);
        peak_growth = std::max(peak_growth, rss_kb() - before);
    }
    state.SetItemsProcessed(state.iterations() * operators());
    state.counters["rss_growth_kB"] = static_cast<double>(peak_growth);
}

// The sqlite3 shell: the key file attached and the ordered join, its rows to `path`.
void sqlite3_shell(benchmark::State& state, bool to_file) {
    const std::string path = to_file ? output_path("shell.txt") : "/dev/null";
    const std::string sql = "ATTACH '" + (guide_dir() / "GRADIO.K07").string() + "' AS k; " +
                            bench_print::kOrderedScanSql + ";";
    const std::string data = (guide_dir() / "GRADIO.DAT").string();
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    double cpu = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string a0 = "sqlite3", a1 = "-batch", a2 = "-readonly", a3 = data, a4 = sql;
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
        pid_t pid = -1;
        int status = -1;
        struct rusage ru {};
        if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0 ||
            wait4(pid, &status, 0, &ru) != pid || status != 0)
            state.SkipWithError("the sqlite3 shell did not run");
        posix_spawn_file_actions_destroy(&actions);
        cpu += seconds(ru.ru_utime) + seconds(ru.ru_stime);
    }
    state.SetItemsProcessed(state.iterations() * operators());
    // The shell's own processor time (user + system), for comparisons on a loaded machine.
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The write limit: the guide is read into memory first (not timed), then formatted and written.
void write_limit(benchmark::State& state, bool to_file) {
    static const bench_print::GuideInMemory guide = bench_print::load_guide(guide_dir());
    const std::string path = to_file ? output_path("memory.prn") : "/dev/null";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bench_print::memory_listing(guide, fd);
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * operators());
}

BENCHMARK_CAPTURE(sqlite3_shell, file, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sqlite3_shell, devnull, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(write_limit, file, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(write_limit, devnull, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(baseline, file, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(listing, file, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(baseline, devnull, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(listing, devnull, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(baseline, devnull_buffered, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.iterations == 0) continue;
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
            // Processor time: the shell's own (a child process), the others' of this process.
            const auto child = r.counters.find("cpu_s");
            cpu[r.benchmark_name()] =
                child != r.counters.end() ? child->second.value * 1e3 : r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpu;  // milliseconds
};

bool same_bytes(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    guide_dir();  // create the guide before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const std::string& base, const std::string& mine) {
        // With repetitions, the medians.
        auto find = [&](const std::string& name) {
            auto it = reporter.seconds.find(name + "/real_time_median");
            return it != reporter.seconds.end() ? it : reporter.seconds.find(name + "/real_time");
        };
        auto b = find(base), m = find(mine);
        if (b == reporter.seconds.end() || m == reporter.seconds.end()) return;
        const double cpu_ratio = reporter.cpu[b->first] / reporter.cpu[m->first];
        std::printf("throughput %s / %s: %.2f (processor time: %.2f)\n", mine.c_str(), base.c_str(),
                    b->second / m->second, cpu_ratio);
    };
    std::printf("\n%lld operators\n", static_cast<long long>(operators()));
    for (const char* out : {"file", "devnull"}) {
        const std::string o = out;
        ratio("sqlite3_shell/" + o, "listing/" + o);  // target: >= 1
        ratio("write_limit/" + o, "listing/" + o);    // target: >= 1/3
        ratio("baseline/" + o, "listing/" + o);
    }
    ratio("baseline/devnull_buffered", "listing/devnull");
    auto identical = [&](const char* a, const char* b) {
        auto ran = [&](const std::string& name) {
            return reporter.seconds.count(name + "/file/real_time") +
                       reporter.seconds.count(name + "/file/real_time_median") >
                   0;
        };
        if (ran(a) && ran(b))
            std::printf("file streams of %s and %s identical: %s\n", a, b,
                        same_bytes(output_path("listing.prn"),
                                   output_path(std::string(b) == "baseline" ? "baseline.prn"
                                                                            : "memory.prn"))
                            ? "yes"
                            : "NO");
    };
    identical("listing", "baseline");
    identical("listing", "write_limit");
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory: %ld kB\n", ru.ru_maxrss);
    benchmark::Shutdown();
    return 0;
}
