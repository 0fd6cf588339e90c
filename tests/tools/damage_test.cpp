// check and rebuild on files damaged below SQLite's level: cut short, bytes flipped, values that
// another tool stored out of their fields' kinds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::read_text;
using tools_test::run;

// Flips `count` bytes of the file starting at `offset`.
void flip_bytes(const fs::path& p, std::uintmax_t offset, int count) {
    // Opening with both `in` and `out` keeps the existing contents; `out` alone would cut the file
    // to nothing.
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    for (int i = 0; i < count; ++i) {
        f.seekg(static_cast<std::streamoff>(offset) + i);
        const int c = f.get();
        // A file stream has one position for reading and writing, and get() has moved it past the
        // byte, so it must go back before put(). The seek is also what allows a write to follow a
        // read.
        f.seekp(static_cast<std::streamoff>(offset) + i);
        // XOR with a value other than zero changes every byte it is applied to, so the damage
        // cannot turn out to be no change.
        f.put(static_cast<char>(c ^ 0x5A));
    }
}

// Returns void because gtest's ASSERT macros need it. A failed ASSERT leaves this function only,
// and the calling test runs on.
void sql(const fs::path& file, const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// `damage` gets the folder of a freshly made demo that has passed check. `name` becomes part of
// the test's name, so it may hold letters and digits only.
struct DamageCase {
    std::string name;
    std::function<void(const fs::path& dir)> damage;
    std::string found;     // what check says
    bool rebuild_refuses;  // the damage is in the data file's own structure
};

// gtest finds this by the argument's type and uses it to print the parameter; otherwise it would
// show the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damage, CheckNamesTheDamagedFileAndRebuildKeepsOffIt) {
    const DamageCase& c = GetParam();
    rt::TempDir dir;
    const auto d = dir.path().string();
    ASSERT_EQ(run({"demo", "--dir", d, "--operators", "200"}).code, 0);
    // The clean check before the damage shows that the message found later comes from the damage
    // and not from the demo data.
    ASSERT_EQ(run({"check", "--dir", d}).code, 0);
    c.damage(dir.path());

    const auto r = run({"check", "--dir", d});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(c.found), std::string::npos) << r.err;

    // For the other rows the test says nothing about rebuild.
    if (!c.rebuild_refuses) return;
    const fs::path key = rt::key_file_path(gradio_layout(), dir.path(), GRA_KEY_SENAL);
    // Read after the damage and before rebuild, so that the comparison at the end shows whether
    // rebuild touched the key file. When the data cannot be read reliably, the old key file has to
    // stay as it was, byte for byte.
    const std::string key_before = read_text(key);
    const auto b = run({"rebuild", "--dir", d});
    EXPECT_EQ(b.code, 1);
    EXPECT_NE(b.err.find("rebuild: GRADIO.DAT: FILE DAMAGED"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("ESTADIST.DAT: key files rebuilt"), std::string::npos) << b.err;
    EXPECT_EQ(read_text(key), key_before);
}

const fs::path gradio(const fs::path& dir) {
    return rt::data_file_path(gradio_layout(), dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Damage,
    ::testing::Values(
        DamageCase{"DataFileCutByOneByte",
                   [](const fs::path& dir) {
                       // An SQLite database is a whole number of pages long, so a file one byte
                       // short can be told by its length.
                       fs::resize_file(gradio(dir), fs::file_size(gradio(dir)) - 1);
                   },
                   "check: GRADIO.DAT: damaged: length ", true},
        DamageCase{"DataFileWithFlippedBytes",
                   [](const fs::path& dir) { flip_bytes(gradio(dir), 4096 + 0, 10); },
                   "check: GRADIO.DAT: damaged: ", true},
        DamageCase{"StatisticsWithFlippedBytes",
                   [](const fs::path& dir) {
                       // The flips start at 4096, well past the 100-byte header of an SQLite file,
                       // so the file still looks like a database from its start. The flag is false
                       // although a data file is hit: the rebuild half of the test expects
                       // GRADIO.DAT to be refused and ESTADIST.DAT to be rebuilt, which is the
                       // reverse of this case.
                       flip_bytes(rt::data_file_path(estadist_layout(), dir), 4096, 10);
                   },
                   "check: ESTADIST.DAT: damaged: ", false},
        DamageCase{"KeyFileWithFlippedBytes",
                   [](const fs::path& dir) {
                       // Damage in a key file is reported under its data file, with the name of
                       // the key file after it.
                       flip_bytes(rt::key_file_path(gradio_layout(), dir, GRA_KEY_NOM), 4096, 10);
                   },
                   "check: GRADIO.DAT: GRADIO.K03: damaged: ", false},
        DamageCase{"KeyFileCutByOneByte",
                   [](const fs::path& dir) {
                       const fs::path k = rt::key_file_path(gradio_layout(), dir, GRA_KEY_APAT);
                       fs::resize_file(k, fs::file_size(k) - 1);
                   },
                   "check: GRADIO.DAT: GRADIO.K04: damaged: length ", false},
        DamageCase{"DateThatIsNoDay",
                   [](const fs::path& dir) {
                       // From here on the files remain sound databases and just a stored value is
                       // wrong, so a check of the file structure alone would pass them. The `pos`
                       // of the changed row is the record number in the message.
                       sql(gradio(dir), "UPDATE records SET NACIM = 99999999 WHERE pos = 7");
                   },
                   "check: GRADIO.DAT: record 7: NACIM holds day number 99999999, which is no "
                   "date",
                   false},
        DamageCase{"NumberOutOfItsField",
                   [](const fs::path& dir) {
                       // 5000000000 fits SQLite's 64-bit integers but is above 2147483647, the
                       // most a signed 32-bit number can hold.
                       sql(rt::data_file_path(estadist_layout(), dir),
                           "UPDATE records SET TOTAL = 5000000000 WHERE pos = 2");
                   },
                   "check: ESTADIST.DAT: record 2: TOTAL holds 5000000000, out of range", false},
        DamageCase{"TextWhereANumberBelongs",
                   [](const fs::path& dir) {
                       // SQLite may keep text in a column meant for numbers when the text does not
                       // convert to one, so the kind of each value has to be checked as well as
                       // its size.
                       sql(gradio(dir), "UPDATE records SET VENCI = 'soon' WHERE pos = 3");
                   },
                   "check: GRADIO.DAT: record 3: VENCI holds no whole number", false}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
