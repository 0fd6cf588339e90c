// Timing data-tool commands in the process, the first one the baseline of the rest.
#include "bench/print/tool_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "bench/print/guide_on_disk.h"
#include "tools/commands.h"

namespace bench_print {

namespace {

namespace fs = std::filesystem;

double g_first_s = 0;  // the first run's mean time

double run_once(const ToolRun& run, std::size_t index) {
    static const fs::path dir = guide_on_disk(operators());
    std::vector<std::string> args = run.command;
    const std::string out =
        (fs::temp_directory_path() / ("guiaradio-bench-tool-" + std::to_string(index))).string();
    for (const std::string& a : {std::string("--dir"), dir.string(), std::string("--output"), out})
        args.push_back(a);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = tools::run_tool(args);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) throw std::runtime_error(run.name + " failed");
    return s;
}

void timed(benchmark::State& state, const ToolRun& run, std::size_t index) {
    double total = 0;
    for (auto _ : state) {
        const double s = run_once(run, index);
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (index == 0 && g_first_s == 0) g_first_s = mean;
    if (g_first_s > 0) state.counters["ratio"] = mean / g_first_s;
    state.counters["operators"] = static_cast<double>(operators());
}

}  // namespace

int run_tool_benchmarks(int argc, char** argv, const std::vector<ToolRun>& runs) {
    benchmark::Initialize(&argc, argv);
    for (std::size_t i = 0; i < runs.size(); ++i)
        benchmark::RegisterBenchmark(runs[i].name.c_str(),
                                     [run = runs[i], i](benchmark::State& s) { timed(s, run, i); })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_print
