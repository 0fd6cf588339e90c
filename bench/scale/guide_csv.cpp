// Writes a guide of n operators as the CSV that `guiaradio-data import --guide` reads, to
// standard output: the benchmarks' deterministic records, one row each.
//
//   guide_csv N [--repeat-first-at R | --next-month]
//
// With --repeat-first-at, row R (counting rows from 1) carries the call sign and zone + suffix
// of row 1 again, so the import has a duplicate far from its first occurrence. With --next-month
// it is the list of those N a month later, for update: 1% of them changed (name and street),
// 0.5% gone, and 0.5% new operators after them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "bench/isam/guide_data.h"
#include "tools/record_csv.h"

int main(int argc, char** argv) {
    const bool next_month = argc == 3 && std::strcmp(argv[2], "--next-month") == 0;
    if (argc != 2 && !next_month &&
        !(argc == 4 && std::strcmp(argv[2], "--repeat-first-at") == 0)) {
        std::fputs("usage: guide_csv N [--repeat-first-at R | --next-month]\n", stderr);
        return 2;
    }
    const long long n = std::atoll(argv[1]);
    const long long repeat = argc == 4 ? std::atoll(argv[3]) : 0;
    std::ios::sync_with_stdio(false);
    tools::write_header(gradio_layout(), std::cout);
    const GradioRecord first = bench::guide_record(0);
    std::string error;
    const long long added = next_month ? n / 200 : 0;
    for (long long i = 0; i < n + added; ++i) {
        GradioRecord r = bench::guide_record(i);
        if (next_month && i < n) {
            // Which of the month's kinds an operator is: spread evenly over the guide.
            const unsigned long long kind =
                static_cast<unsigned long long>(i) * 2654435761ULL % 1000;
            if (kind < 5) continue;  // gone
            if (kind < 15) {         // changed
                r.NOMBRES = "NUEVO NOMBRE " + std::to_string(i % 9973);
                r.CALLE = "CALLE NUEVA " + std::to_string(i % 8191);
            }
        }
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
