// An import of a guide alone gives a folder the program opens: an empty statistics file and a
// date file with no date are made beside it, where none is there yet.
#include <gtest/gtest.h>

#include <cstring>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run;
namespace fs = std::filesystem;

// The tests search the tool's error output for this exact wording. Both notes contain "created",
// the word FilesAlreadyThereAreKept looks for to show that neither was printed.
const char* const kNote = "ESTADIST.DAT: created with no statistics (--stats imports them)";
const char* const kDateNote = "FECHA.DAT: created with no update date (--date gives one)";

// Counts by walking the file: the callback returns true to be handed the next record. A failed
// walk is reported as a test failure, but the count reached so far is still returned.
std::size_t records(const rt::FileLayout& layout, const fs::path& dir) {
    std::size_t n = 0;
    const rt::Status s = rt::for_each_record(layout, dir, [&](std::int32_t, const void*) {
        ++n;
        return true;
    });
    EXPECT_TRUE(s.ok()) << layout.dos_name << ": " << s.text;
    return n;
}

// The record starts zeroed, so 0 comes back for a record with no date and also when no record is
// read. Pair it with a count of the records where that difference matters.
std::int32_t update_date(const fs::path& dir) {
    FechaRecord f{};
    rt::for_each_record(fecha_layout(), dir, [&](std::int32_t, const void* r) {
        std::memcpy(&f, r, sizeof f);
        return false;
    });
    return f.FECHA.get();
}

// Opens the three files as the program does at start-up.
void expect_program_opens(const fs::path& dir) {
    for (rt::IndexedFile* file : {&GRADIO, &FECHA, &ESTADIST}) {
        file->set_directory(dir);
        file->open();
        EXPECT_EQ(file->error_number(), 0) << file->name() << ": " << file->error_text();
        file->close();
    }
}

class ImportAlone : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    // Initialised from tmp, so it must stay declared after it.
    fs::path dir = tmp.path();
    std::string guide() {
        const auto p = dir / "g.csv";
        tools_test::write_text(p, "SENAL,ZONA,SUFIJO,NOMBRES\nQA1AB,1,AB,UNO\nQA2CD,2,CD,DOS\n");
        return p.string();
    }
};

TEST_F(ImportAlone, AGuideAloneGetsEmptyStatisticsAndNoDate) {
    const auto r = run({"import", "--dir", dir.string(), "--guide", guide()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("GRADIO.DAT: 2 records"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kNote), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kDateNote), std::string::npos) << r.err;
    EXPECT_EQ(records(estadist_layout(), dir), 0u);
    // Unlike the statistics, this file is not empty: it has one record, whose date is day 0.
    EXPECT_EQ(records(fecha_layout(), dir), 1u);
    EXPECT_EQ(update_date(dir), 0);
    expect_program_opens(dir);
    EXPECT_EQ(run({"check", "--dir", dir.string(), "--strict"}).code, 0);
    EXPECT_EQ(run({"print", "--dir", dir.string(), "--output", (dir / "out.prn").string()}).code,
              0);
}

TEST_F(ImportAlone, ADateGivenIsTheDate) {
    const auto r =
        run({"import", "--dir", dir.string(), "--guide", guide(), "--date", "1999-01-01"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(kNote), std::string::npos) << r.err;
    // The two notes are independent: --date silences this one, while the statistics are still
    // created and announced.
    EXPECT_EQ(r.err.find(kDateNote), std::string::npos) << r.err;
    EXPECT_EQ(update_date(dir), 72322);
    expect_program_opens(dir);
}

TEST_F(ImportAlone, FilesAlreadyThereAreKept) {
    ASSERT_EQ(run({"demo", "--dir", dir.string(), "--operators", "20"}).code, 0);
    // Taken before the import, because these are the values that must outlive --replace.
    const std::size_t stats = records(estadist_layout(), dir);
    const std::int32_t date = update_date(dir);
    const auto r = run({"import", "--dir", dir.string(), "--guide", guide(), "--replace"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("created"), std::string::npos) << r.err;
    // The guide itself was replaced: only the two rows of guide() are left.
    EXPECT_EQ(records(gradio_layout(), dir), 2u);
    EXPECT_EQ(records(estadist_layout(), dir), stats);
    EXPECT_EQ(update_date(dir), date);
}

TEST_F(ImportAlone, NothingIsAddedWithoutAGuideOrWhenTheImportFails) {
    const auto stats = dir / "s.csv";
    tools_test::write_text(stats, "REGION,TOTAL\nNORTE,3\n");
    auto r = run({"import", "--dir", dir.string(), "--stats", stats.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "FECHA.DAT"));
    EXPECT_FALSE(fs::exists(dir / "GRADIO.DAT"));

    // A second folder, since the first already holds what the successful import wrote.
    rt::TempDir other;
    const auto bad = other.path() / "bad.csv";
    tools_test::write_text(bad, "SENAL,ZONA,SUFIJO\nQA1A,1,A\nQA1B,1,a\n");  // zone+suffix twice
    r = run({"import", "--dir", other.path().string(), "--guide", bad.string()});
    EXPECT_EQ(r.code, 1);
    // The CSV was put in this folder by the test, so its name is the only one allowed to remain.
    EXPECT_EQ(tools_test::files_in(other.path()), std::vector<std::string>{"bad.csv"});
}

}  // namespace
