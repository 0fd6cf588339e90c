// Writes a guide of n operators as the CSV that `guiaradio-data import --guide` reads, to
// standard output: the benchmarks' deterministic records, one row each.
//
//   guide_csv N [--repeat-first-at R]
//
// With --repeat-first-at, row R (counting rows from 1) carries the call sign and zone + suffix
// of row 1 again, so the import has a duplicate far from its first occurrence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "bench/isam/guide_data.h"
#include "tools/record_csv.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--repeat-first-at") == 0)) {
        std::fputs("usage: guide_csv N [--repeat-first-at R]\n", stderr);
        return 2;
    }
    const long long n = std::atoll(argv[1]);
    const long long repeat = argc == 4 ? std::atoll(argv[3]) : 0;
    std::ios::sync_with_stdio(false);
    tools::write_header(gradio_layout(), std::cout);
    const GradioRecord first = bench::guide_record(0);
    std::string error;
    for (long long i = 0; i < n; ++i) {
        GradioRecord r = bench::guide_record(i);
        if (i + 1 == repeat) {
            r.SENAL = first.SENAL;
            r.ZONA = first.ZONA;
            r.SUFIJO = first.SUFIJO;
        }
        if (!tools::write_record(gradio_layout(), reinterpret_cast<const char*>(&r), std::cout,
                                 error)) {
            std::fprintf(stderr, "guide_csv: row %lld: %s\n", i + 1, error.c_str());
            return 1;
        }
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
