// The listing formats through the data tool, as a user runs it: guiaradio-data print of the
// full listing of a large guide to a file, as raw printer bytes, as text pages and as a PDF; and
// guiaradio-data labels of the same guide, a QSL label for each operator.
// Each figure reports `ratio`, its time over the raw listing's (measured first in the same run).
// GUIARADIO_BENCH_OPERATORS sets the guide size (10^5 by default).
#include "bench/print/tool_bench.h"

int main(int argc, char** argv) {
    return bench_print::run_tool_benchmarks(argc, argv,
                                            {{"Print/raw", {"print", "--format", "raw"}},
                                             {"Print/text", {"print", "--format", "text"}},
                                             {"Print/pdf", {"print", "--format", "pdf"}},
                                             {"Print/labels", {"labels"}}});
}
