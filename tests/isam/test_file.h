// A small record layout with every field type and the three kinds of key, and helpers for the
// indexed-file tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/storage/layout.h"

namespace isam_test {

struct Rec {
    rt::Text<6> NAME;
    rt::Text<3> GRP;
    rt::Int16 NUM;
    rt::Int32 DAY;
    rt::Text<1> FLAG;
};
static_assert(sizeof(Rec) == 16);

enum : int { KEY_NAME = 1, KEY_GRP = 2, KEY_NUM = 3 };

// KEY_NAME: NAME, unique. KEY_GRP: GRP + NAME, duplicates. KEY_NUM: NUM, duplicates.
// A search index over NAME, GRP and FLAG in KEY_NAME order, folding ASCII letters to capitals
// (an earlier version's folding was named "ascii-1").
const rt::FileLayout& layout();
const rt::SearchDesc& search();

Rec rec(std::string_view name, std::string_view grp = "", std::int16_t num = 0,
        std::int32_t day = 0);

// Writes TEST.DAT and its key files into `dir` with the records (positions 1, 2, ...).
void make_file(const std::filesystem::path& dir, const std::vector<Rec>& records);

// Runs SQL on a file with a connection of its own, as another program would.
void raw_sql(const std::filesystem::path& file, const std::string& sql);
// The whole content of a file.
std::string file_bytes(const std::filesystem::path& file);
void put_bytes(const std::filesystem::path& file, const std::string& bytes);

// Every (pos, NAME) of the data file, in position order.
std::vector<std::pair<std::int32_t, std::string>> contents(const std::filesystem::path& dir);

// An open file on `dir` with its buffer.
struct Open {
    Rec buf{};
    rt::IndexedFile file;
    explicit Open(const std::filesystem::path& dir);
    std::string name() const { return buf.NAME.trimmed(); }
};

}  // namespace isam_test
