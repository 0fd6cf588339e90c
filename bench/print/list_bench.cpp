// guiaradio-data list against the listing of the same operators: the text pages of the full
// listing (print --format text) first, then list expired on a day after every licence of the
// guide (the same operators, every one of them listed), list expired today and list bureaus,
// each to a file. Each figure reports `ratio`, its time over the listing's (measured first in the
// same run). GUIARADIO_BENCH_OPERATORS sets the guide size (10^5 by default).
#include "bench/print/tool_bench.h"

int main(int argc, char** argv) {
    return bench_print::run_tool_benchmarks(
        argc, argv,
        {{"Listing/text", {"print", "--format", "text"}},
         {"List/expired_all", {"list", "expired", "--date", "2099-12-31"}},
         {"List/expired_today", {"list", "expired"}},
         {"List/bureaus", {"list", "bureaus"}}});
}
