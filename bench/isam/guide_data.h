// Deterministic guides of any size for the benchmarks, and a plain-SQLite copy of each with an
// ordinary index per key, as the baseline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "data/records.h"
#include "runtime/isam/indexed_file.h"

namespace bench {

// Joins the parts into one string (appending, which keeps GCC's bounds warnings quiet).
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string out;
    (out.append(parts), ...);
    return out;
}

// Record i (0-based) of a guide: call sign, zone and suffix unique; names, communes and clubs
// repeat as in a real guide.
GradioRecord guide_record(std::int64_t i);

// Folder holding GRADIO.DAT and its key files for a guide of n records (made once, then kept in
// bench-data beside the benchmark program, or in $GUIARADIO_BENCH_DIR).
const std::filesystem::path& guide_dir(std::int64_t n);
// Path of the baseline database for n records: the same rows in a table `records` with
// CREATE INDEX on each key's columns.
const std::filesystem::path& baseline_db(std::int64_t n);

// The baseline's index definitions, one per key ("ON records(SENAL)", ...).
extern const char* const kBaselineIndexes[7];

// One write of a write benchmark on `f` (a guide of n records, `buf` its buffer): kind 0 adds
// record `extra` (then counts it on) and deletes it again, kind 1 rewrites a random record's name.
// False when the file reports an error.
bool write_once(rt::IndexedFile& f, GradioRecord& buf, int kind, std::int64_t n,
                std::int64_t& extra, std::mt19937& rng);

}  // namespace bench
