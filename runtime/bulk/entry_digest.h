// A digest of a key's entries that does not depend on their order, so the entries a data file
// implies can be compared with a key file's in one plain scan of each, without sorting either.
// Internal to the bulk room.
//
// The digest is the count of entries and two sums (modulo 2^64) of a 64-bit hash of each (key
// bytes, position) and of a remix of it: two multisets of entries with equal digests are equal
// but for a chance of about 2^-64, which no damage can aim at. Where digests differ, the caller
// compares the entries one by one to name the differences.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bulk/key_build.h"

namespace rt::isam {

struct EntryDigest {
    std::uint64_t count = 0, a = 0, b = 0;
    void add(std::string_view k, std::int64_t pos);
    bool operator==(const EntryDigest&) const = default;
};

// The digests of every key's non-blank entries as the data file (schema main) implies them,
// all from one scan in position order.
Status data_digests(sqlite3* db, const FileLayout& layout, std::vector<EntryDigest>& out);

// What one scan of a key file's entries in its own order shows.
struct FileScan {
    EntryDigest digest;
    bool in_order = true;               // each entry sorted after the one before it
    std::optional<Duplicate> repeated;  // a unique key's first value held twice
};
// Scans the entries of the key file attached as `schema`.
Status scan_key_file(sqlite3* db, const FileLayout& layout, int key, const std::string& schema,
                     FileScan& out);

}  // namespace rt::isam
