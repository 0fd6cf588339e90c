// The zone key's scan by one connection against its parallel form, over the first N entries of
// a zone: each scan opened on a connection of its own, N records taken, the scan let go of;
// alternating, the median of REPS rounds (default 15). Where the parallel form starts to pay
// decides the smallest range it is chosen for (ParallelScan::kFrom).
//
//   build-bench/bench/range_scan_bench GUIDE_DIR [ZONE] [REPS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/bulk/ordered_scan.h"
#include "runtime/bulk/parallel_scan.h"
#include "runtime/storage/engine.h"
#include "runtime/storage/sqlite_db.h"

namespace {

using rt::isam::OrderedScan;
using rt::isam::ParallelScan;
using rt::isam::RecordScan;

// The zone listing's fields.
std::vector<int> listing_fields(const rt::FileLayout& layout) {
    std::vector<int> fields;
    for (const char* name : {"SENAL", "C", "NOMBRES", "CALLE", "POBLACION", "RADIOCLUB", "DR",
                             "CASILLA", "CIUDAD", "ZONA"}) {
        for (std::size_t i = 0; i < layout.fields.size(); ++i)
            if (layout.fields[i].name == name) fields.push_back(static_cast<int>(i));
    }
    return fields;
}

// Milliseconds to take `n` records of `zone` by one scan or the other, and to let go of it.
double time_scan(const std::string& dir, const std::string& zone, int n, bool parallel) {
    const rt::FileLayout& layout = gradio_layout();
    const std::vector<int> fields = listing_fields(layout);
    rt::isam::Db db;
    if (db.open(dir + "/GRADIO.DAT", true) != SQLITE_OK ||
        db.exec("ATTACH " + rt::isam::sql_quote(rt::isam::file_uri(dir + "/GRADIO.K07", "ro")) +
                " AS k7") != SQLITE_OK) {
        std::fprintf(stderr, "range_scan_bench: cannot open the guide in %s\n", dir.c_str());
        std::exit(2);
    }
    std::vector<unsigned char> record(layout.record_size, ' ');
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_ptr<RecordScan> scan;
        if (parallel) {
            scan = std::make_unique<ParallelScan>(db.get(), layout, "k7.entries", fields, zone, 1);
        } else {
            scan = std::make_unique<OrderedScan>(db.get(), layout, "k7.entries", fields, zone, 1,
                                                 false);
        }
        std::int32_t pos = 0;
        rt::Status status;
        for (int i = 0; i < n && scan->next(record.data(), pos, status) == 1; ++i) {
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GUIDE_DIR [ZONE] [REPS]\n", argv[0]);
        return 2;
    }
    rt::configure_storage();  // as the programs do: no global mutex per allocation
    const std::string dir = argv[1];
    const std::string zone = argc > 2 ? argv[2] : "3";
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    std::printf("| records | one connection | parallel | one / parallel |\n|---|---|---|---|\n");
    for (int n : {1, 1024, 2048, 3072, 4096, 8192, 16384}) {
        std::vector<double> one, many;
        for (int r = 0; r < reps; ++r) {
            one.push_back(time_scan(dir, zone, n, false));
            many.push_back(time_scan(dir, zone, n, true));
        }
        std::printf("| %d | %.2f ms | %.2f ms | %.2f |\n", n, median(one), median(many),
                    median(one) / median(many));
    }
}
