// The yardstick: the full listing's bytes produced with SQLite alone (an ordered scan of the
// zone key joined to the records), formatted by hand.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench_print {

// Writes the stream to `fd`: with `per_line`, one write() per line, header or footer as the
// listing does; otherwise through a 64 KB buffer. Returns the number of operators.
std::int64_t baseline_listing(const std::filesystem::path& dir, int fd, bool per_line);

}  // namespace bench_print
