// The listing formats through the data tool, as a user runs it: guiaradio-data print of the
// full listing of a large guide to a file, as raw printer bytes, as text pages and as a PDF; and
// guiaradio-data labels of the same guide, a QSL label for each operator.
// Each figure reports `ratio`, its time over the raw listing's (measured first in the same run).
// GUIARADIO_BENCH_OPERATORS sets the guide size (10^5 by default).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/print/guide_on_disk.h"
#include "tools/commands.h"

namespace {

namespace fs = std::filesystem;

double g_raw_s = 0;

// "labels" runs the labels command; any other format, print in that format.
double print_once(const std::string& format) {
    static const fs::path dir = bench_print::guide_on_disk(bench_print::operators());
    const std::string out =
        (fs::temp_directory_path() / ("guiaradio-bench-format." + format)).string();
    const std::vector<std::string> args =
        format == "labels"
            ? std::vector<std::string>{"labels", "--dir", dir.string(), "--output", out}
            : std::vector<std::string>{"print", "--dir",    dir.string(), "--format",
                                       format,  "--output", out};
    const auto t0 = std::chrono::steady_clock::now();
    const int status = tools::run_tool(args);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) throw std::runtime_error(args[0] + " " + format + " failed");
    return s;
}

void BM_Print(benchmark::State& state, const std::string& format) {
    double total = 0;
    for (auto _ : state) {
        const double s = print_once(format);
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (format == "raw" && g_raw_s == 0) g_raw_s = mean;
    if (g_raw_s > 0) state.counters["ratio"] = mean / g_raw_s;
    state.counters["operators"] = static_cast<double>(bench_print::operators());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const char* f : {"raw", "text", "pdf", "labels"})
        benchmark::RegisterBenchmark((std::string("Print/") + f).c_str(),
                                     [f](benchmark::State& s) { BM_Print(s, f); })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
