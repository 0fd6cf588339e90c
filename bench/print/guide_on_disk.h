// A large made-up guide kept on disk between benchmark runs.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench_print {

// The folder holding a guide of `operators` records (GRADIO and FECHA), created on first use:
// $GUIARADIO_BENCH_DIR, else a folder named after the size under the system's temporary folder.
std::filesystem::path guide_on_disk(std::int64_t operators);

// The guide size of the benchmarks: GUIARADIO_BENCH_OPERATORS, 10^5 by default.
std::int64_t operators();

}  // namespace bench_print
