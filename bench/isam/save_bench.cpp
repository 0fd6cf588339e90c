// One save of an operator, as the detail form makes it, on a guide the caller copied into
// GUIARADIO_SAVE_DIR (the benchmark writes into it), each kind beside the same update in one
// plain SQLite file with its indexes (the baseline the isam benchmark makes, if given as
// GUIARADIO_SAVE_BASELINE). The kinds differ in which files a save must change:
//   0  the QSL route (DR): the data file alone
//   1  the street address (CALLE): the data file and the search index
//   2  the name (NOMBRES): the data file, two key files and the search index
//   3  the call sign (SENAL): the data file, two key files and the search index
//
//   cp -r /tmp/g/d6 /tmp/x/d6 && GUIARADIO_SAVE_DIR=/tmp/x/d6 build-bench/bench/isam/save_bench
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
            r.DR = r.DR.trimmed() == "S" ? "" : "S";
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

}  // namespace

int main(int argc, char** argv) {
    auto* b = benchmark::RegisterBenchmark("BM_Save", BM_Save)
                  ->DenseRange(0, 3)
                  ->Unit(benchmark::kMillisecond)
                  ->UseRealTime();
    if (const char* n = std::getenv("GUIARADIO_SAVES")) b->Iterations(std::atoll(n));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
