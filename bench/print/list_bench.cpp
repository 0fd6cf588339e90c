// guiaradio-data list against the listing of the same operators: the text pages of the full
// listing (print --format text) first, then list expired on a day after every licence of the
// guide (the same operators, every one of them listed), list expired today and list bureaus,
// each to a file. Each figure reports `ratio`, its time over the listing's (measured first in the
// same run). GUIARADIO_BENCH_OPERATORS sets the guide size (10^5 by default).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/print/guide_on_disk.h"
#include "tools/commands.h"

namespace {

namespace fs = std::filesystem;

double g_listing_s = 0;

double run_once(const std::vector<std::string>& command) {
    static const fs::path dir = bench_print::guide_on_disk(bench_print::operators());
    std::vector<std::string> args = command;
    const std::string out = (fs::temp_directory_path() / "guiaradio-bench-list.txt").string();
    for (const std::string& a : {std::string("--dir"), dir.string(), std::string("--output"), out})
        args.push_back(a);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = tools::run_tool(args);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) throw std::runtime_error(command[0] + " failed");
    return s;
}

void BM_Run(benchmark::State& state, const std::vector<std::string>& command) {
    double total = 0;
    for (auto _ : state) {
        const double s = run_once(command);
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (command[0] == "print" && g_listing_s == 0) g_listing_s = mean;
    if (g_listing_s > 0) state.counters["ratio"] = mean / g_listing_s;
    state.counters["operators"] = static_cast<double>(bench_print::operators());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"Listing/text", {"print", "--format", "text"}},
        {"List/expired_all", {"list", "expired", "--date", "2099-12-31"}},
        {"List/expired_today", {"list", "expired"}},
        {"List/bureaus", {"list", "bureaus"}},
    };
    for (const auto& [name, command] : runs)
        benchmark::RegisterBenchmark(name.c_str(),
                                     [command](benchmark::State& s) { BM_Run(s, command); })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
