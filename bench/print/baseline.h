// The yardstick: the full listing's bytes produced with SQLite alone (an ordered scan of the
// zone key joined to the records), formatted by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_print {

// Writes the stream to `fd`: with `per_line`, one write() per line, header or footer as the
// listing does; otherwise through a 64 KB buffer. Returns the number of operators.
std::int64_t baseline_listing(const std::filesystem::path& dir, int fd, bool per_line);

// The SQL of that scan: the printed columns of the records, in zone-key order. The key file is
// attached as `k`.
extern const char* const kOrderedScanSql;

// The listed fields of one operator, already in code page 850, blank-padded.
struct ListedOperator {
    char senal[6], c[1], nombres[36], calle[36], poblacion[17], radioclub[15], dr[1], casilla[30],
        ciudad[17];
};
// The whole guide's listed fields in listing order, and the update date as the header prints it.
struct GuideInMemory {
    std::vector<ListedOperator> operators;
    std::string date;
};
GuideInMemory load_guide(const std::filesystem::path& dir);
// The write limit: the same stream as the listing, formatted from the guide in memory and
// written through a 64 KB buffer.
void memory_listing(const GuideInMemory& guide, int fd);

}  // namespace bench_print
