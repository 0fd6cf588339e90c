// Listing throughput: the full listing of a large guide through the indexed-file service and the
// report engine, against a plain SQLite scan writing the same bytes, to a file and to /dev/null.
// At the end the ratios (baseline time / listing time; 1.0 = as fast) and whether the two files
// hold the same bytes are printed. GUIARADIO_BENCH_OPERATORS sets the guide size (10^6).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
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
        for (const Run& r : runs)
            if (r.iterations > 0) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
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
        auto b = reporter.seconds.find(base), m = reporter.seconds.find(mine);
        if (b == reporter.seconds.end() || m == reporter.seconds.end()) return;
        std::printf("throughput %s / %s: %.2f\n", mine.c_str(), base.c_str(),
                    b->second / m->second);
    };
    std::printf("\n%lld operators\n", static_cast<long long>(operators()));
    ratio("baseline/file/real_time", "listing/file/real_time");
    ratio("baseline/devnull/real_time", "listing/devnull/real_time");
    ratio("baseline/devnull_buffered/real_time", "listing/devnull/real_time");
    if (reporter.seconds.count("listing/file/real_time") &&
        reporter.seconds.count("baseline/file/real_time"))
        std::printf(
            "file streams identical: %s\n",
            same_bytes(output_path("listing.prn"), output_path("baseline.prn")) ? "yes" : "NO");
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory: %ld kB\n", ru.ru_maxrss);
    benchmark::Shutdown();
    return 0;
}
