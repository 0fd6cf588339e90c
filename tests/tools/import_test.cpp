// import and export: the CSV format, every class of bad row, and the all-or-nothing writes.
#include <gtest/gtest.h>

#include <cstring>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::files_in;
using tools_test::read_text;
using tools_test::run;
using tools_test::write_text;

// Every record image of a data file, in position order.
std::vector<std::string> images(const rt::FileLayout& layout, const std::filesystem::path& dir) {
    // Each image is built with an explicit length, not as a C string, so zero bytes inside binary
    // fields are kept and two images compare equal only if every byte does.
    std::vector<std::string> out;
    const rt::Status s = rt::for_each_record(layout, dir, [&](std::int32_t, const void* r) {
        out.emplace_back(static_cast<const char*>(r), layout.record_size);
        return true;
    });
    EXPECT_TRUE(s.ok()) << s.text << ' ' << s.detail;
    return out;
}

// Views an image as a record by copying its bytes. The image must come from gradio_layout(), as
// anything shorter than the struct would be read past its end.
GradioRecord gradio(const std::string& image) {
    GradioRecord r;
    std::memcpy(&r, image.data(), sizeof r);
    return r;
}

using ImportTest = tools_test::CsvFolderTest;

// Columns in any order, some missing; quoting, accents, leading blanks, dates and numbers.
const char* const kGuide =
    "SENAL,NOMBRES,VENCI,LIC,DR,ZONA,SUFIJO,CALLE,NACIM\r\n"
    "QA3ABC,\"PE\xC3\x91"
    "A, JOS\xC3\x89\",2001-03-05,42,S,3,ABC,\" Av. \"\"Los\"\" Aromos 12\","
    "1999-01-01\r\n"
    "qa1x,Ana N\xC3\xBA\xC3\xB1"
    "ez,,-7,s,1,X,,\r\n";

// Records keep the order of the CSV rows, so recs[0] is QA3ABC and recs[1] is qa1x. The columns of
// kGuide are not in record order, which shows that values are placed by header name and not by
// position.
TEST_F(ImportTest, StoresEachFieldAsTheRecordHoldsIt) {
    const auto r = run({"import", "--dir", data.string(), "--guide", csv("g.csv", kGuide), "--date",
                        "2000-12-25"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto recs = images(gradio_layout(), data);
    ASSERT_EQ(recs.size(), 2u);
    const GradioRecord a = gradio(recs[0]), b = gradio(recs[1]);
    EXPECT_EQ(a.SENAL.str(), "QA3ABC");
    // UTF-8 becomes one code page 850 byte per character: C3 91 turns into A5 and C3 89 into 90.
    // The literal is split after \xA5 because the A that follows is also a hex digit and would be
    // taken into the escape.
    EXPECT_EQ(a.NOMBRES.str(), rt::fit("PE\xA5"
                                       "A, JOS\x90",
                                       36));
    // Dates are stored as day numbers on one scale. 2001-03-05 is 73116, and the --date value
    // 2000-12-25, 70 days earlier, is 73046 below.
    EXPECT_EQ(a.VENCI.get(), 73116);
    EXPECT_EQ(a.NACIM.get(), 72322);
    EXPECT_EQ(a.LIC.get(), 42);
    // The leading blank inside the quotes survives, and each doubled quote becomes a single one.
    EXPECT_EQ(a.CALLE.trimmed(), " Av. \"Los\" Aromos 12");
    EXPECT_EQ(a.CL.str(), std::string(11, ' '));  // no column: blank
    EXPECT_EQ(b.SENAL.str(), "qa1x  ");           // case kept
    EXPECT_EQ(b.NOMBRES.trimmed(),
              "Ana N\xA3\xA4"
              "ez");
    EXPECT_EQ(b.LIC.get(), -7);
    // An empty date cell is accepted and stored as 0, not refused as a bad date.
    EXPECT_EQ(b.VENCI.get(), 0);
    EXPECT_EQ(b.DR.str(), "s");

    std::vector<std::string> fecha = images(fecha_layout(), data);
    ASSERT_EQ(fecha.size(), 1u);
    FechaRecord f;
    std::memcpy(&f, fecha[0].data(), sizeof f);
    EXPECT_EQ(f.FECHA.get(), 73046);
    EXPECT_TRUE(images(estadist_layout(), data).empty());  // created empty beside the guide
    EXPECT_EQ(run({"check", "--dir", data.string()}).code, 0);
}

// Goes round twice: CSV to records to CSV, then into a second folder and out again. Records are
// compared byte by byte and the guide's two exports as text, so a loss in either direction shows
// up.
TEST_F(ImportTest, ExportThenImportGivesIdenticalRecords) {
    const std::string stats = csv("s.csv",
                                  "REGION,TOTAL,CAMPO2,COMUNA\nREGI\xC3\x93N UNO,12,R1,\n"
                                  ",3,C1,\xC3\x91UBLE\n");
    ASSERT_EQ(run({"import", "--dir", data.string(), "--guide", csv("g.csv", kGuide), "--stats",
                   stats, "--date", "2001-03-05"})
                  .code,
              0);
    const std::string g1 = (tmp.path() / "g1.csv").string(), s1 = (tmp.path() / "s1.csv").string();
    auto e = run({"export", "--dir", data.string(), "--guide", g1, "--stats", s1});
    ASSERT_EQ(e.code, 0) << e.err;
    // The first 60 characters are exactly the first eleven column names. Export writes its own
    // fixed column order, whatever the order of the imported file, and includes columns that
    // kGuide never had.
    EXPECT_EQ(read_text(g1).substr(0, 60),
              "LIC,C,CL,VENCI,SENAL,SUFIJO,ZONA,NOMBRES,CALLE,AP_PAT,AP_MAT");
    // The name is quoted because it contains a comma; the date is back in year-month-day form and
    // the accents are UTF-8 again.
    EXPECT_NE(read_text(g1).find(",2001-03-05,QA3ABC,ABC,3,\"PE\xC3\x91"
                                 "A, JOS\xC3\x89\","),
              std::string::npos);

    // The second folder starts empty, so no --replace is needed. No --date is passed either, which
    // is why only the guide and the statistics are compared.
    const auto again = tmp.path() / "again";
    std::filesystem::create_directory(again);
    auto i = run({"import", "--dir", again.string(), "--guide", g1, "--stats", s1});
    ASSERT_EQ(i.code, 0) << i.err;
    EXPECT_EQ(images(gradio_layout(), again), images(gradio_layout(), data));
    EXPECT_EQ(images(estadist_layout(), again), images(estadist_layout(), data));

    const std::string g2 = (tmp.path() / "g2.csv").string();
    ASSERT_EQ(run({"export", "--dir", again.string(), "--guide", g2}).code, 0);
    EXPECT_EQ(read_text(g2), read_text(g1));
}

// One refused table. The test joins the file name, where and reason into a single string and
// searches for that, so reason must begin directly after the line prefix; only its end may be cut
// off.
struct BadRow {
    bool stats;  // the table is --stats (else --guide)
    std::string text;
    std::string where;   // ":line: "
    std::string reason;  // part of the message
};

TEST_F(ImportTest, EveryBadRowIsReportedWithItsLineAndNothingIsWritten) {
    const BadRow cases[] = {
        {false, "SENAL,BOGUS\nQA1A,x\n", ":1: ", "unknown column 'BOGUS'"},
        {false, "SENAL,senal\nQA1A,x\n", ":1: ", "column 'senal' appears twice"},
        {false, "", ":1: ", "no header row"},
        {false, "SENAL\nQA1A\nQA1ABCD\n",
         ":3: ", "SENAL: text of 7 characters is longer than the field (6)"},
        {false, "SENAL,NOMBRES\nQA1A,5 \xE2\x82\xAC\n",
         ":2: ", "NOMBRES: character '\xE2\x82\xAC' (U+20AC) is not in code page 850"},
        {false, "SENAL,NOMBRES\nQA1A,A\xFF\n", ":2: ", "NOMBRES: bytes FF are not valid UTF-8"},
        {false, "SENAL,NOMBRES\nQA1A,\xC0\xAF\n",
         ":2: ", "NOMBRES: bytes C0 AF are not valid UTF-8"},  // overlong '/'
        {false, "SENAL,LIC\nQA1A,12a\n", ":2: ", "LIC: '12a' is not a whole number"},
        {false, "SENAL,LIC\nQA1A,40000\n", ":2: ", "LIC: 40000 is outside -32768 .. 32767"},
        {false, "SENAL,VENCI\nQA1A,2001-02-29\n", ":2: ", "VENCI: '2001-02-29' is not a date"},
        {false, "SENAL,NACIM\nQA1A,05/03/2001\n", ":2: ", "NACIM: '05/03/2001' is not a date"},
        {false, "SENAL,NACIM\nQA1A,2100-01-01\n", ":2: ", "NACIM: '2100-01-01' is not a date"},
        {false, "SENAL,ZONA,SUFIJO\nQA1A,1,A\nqa1a,1,B\n",
         ":3: ", "duplicate SENAL \"qa1a\" (first on line 2)"},
        {false, "SENAL,ZONA,SUFIJO\nQA1A,1,A\nQB1A,1,a\n",
         ":3: ", "duplicate ZONA+SUFIJO \"1\"+\"a\" (first on line 2)"},
        {false, "SENAL,LIC\nQA1A\n", ":2: ", "1 fields, but the header names 2"},
        {false, "SENAL\nQA\"1\n", ":2: ", "quote inside unquoted field 1"},
        {true, "REGION,TOTAL\nNORTE,1\nnorte,2\n",
         ":3: ", "duplicate REGION \"norte\" (first on line 2)"},
        {true, "COMUNA\nZONA SUR\nZona Sur\n", ":3: ", "duplicate COMUNA \"Zona Sur\""},
        {true, "CAMPO2,TOTAL\nA,1\nB,99999999999\n", ":3: ", "TOTAL: 99999999999 is outside"},
        // Beyond even 64 bits: still a whole number, and out of range.
        {false, "SENAL,LIC\nQA1A,99999999999999999999999\n",
         ":2: ", "LIC: 99999999999999999999999 is outside -32768 .. 32767"},
        {true, "CAMPO2,TOTAL\nA,-99999999999999999999999\n",
         ":2: ", "TOTAL: -99999999999999999999999 is outside"},
    };
    // All cases share one data folder and overwrite the same bad.csv. Each therefore relies on the
    // one before having left the folder empty.
    for (const auto& c : cases) {
        const std::string file = csv("bad.csv", c.text);
        // The date is valid by itself, so an empty folder afterwards shows that a bad table also
        // holds back FECHA.DAT.
        const auto r = run({"import", "--dir", data.string(), c.stats ? "--stats" : "--guide", file,
                            "--date", "2001-01-01"});
        EXPECT_EQ(r.code, 1) << c.text;
        EXPECT_NE(r.err.find(file + c.where + c.reason), std::string::npos)
            << "expected " << c.where << c.reason << "\ngot: " << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos);
        EXPECT_TRUE(files_in(data).empty()) << c.text;
    }
}

TEST_F(ImportTest, ReportsAllBadRowsInLineOrder) {
    const std::string file = csv("bad.csv",
                                 "SENAL,ZONA,SUFIJO,LIC\n"
                                 "QA1A,1,A,1\n"
                                 "QA1A,2,B,x\n"
                                 "QA2B,2,B,3\n"
                                 "QA9TOOLONG,9,Z,4\n");
    const auto r = run({"import", "--dir", data.string(), "--guide", file});
    EXPECT_EQ(r.code, 1);
    const std::string expected = file + ":3: LIC: 'x' is not a whole number\n" + file +
                                 ":5: SENAL: text of 10 characters is longer than the field (6)\n";
    // Compared from the very start of the output, so a message before these two, or the two in
    // reverse order, fails the test.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    // Row 3 was refused, so its call sign is no duplicate; row 4 is good.
    EXPECT_EQ(r.err.find(":4:"), std::string::npos) << r.err;
}

TEST_F(ImportTest, ADuplicateAfterRowsOfOtherLengthsIsReportedOnItsOwnLine) {
    // Lines and positions part ways at a row over two lines (refused: a text holds no line end),
    // a refused row and an empty line.
    const std::string file = csv("bad.csv",
                                 "SENAL,NOMBRES\n"
                                 "QA1A,\"TWO\nLINES\"\n"
                                 "QB1B,X\n"
                                 "QC1C,5 \xE2\x82\xAC\n"
                                 "\n"
                                 "qa1a,Y\n"
                                 "QD1D,Z\n"
                                 "qb1b,W\n");
    const auto r = run({"import", "--dir", data.string(), "--guide", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(file + ":2: NOMBRES: control character \\x0a at character 4"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(file + ":5: NOMBRES: character"), std::string::npos) << r.err;
    // The row on line 2 was refused, so the one on line 7 repeats no call sign.
    EXPECT_EQ(r.err.find(file + ":7:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file + ":9: duplicate SENAL \"qb1b\" (first on line 4)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(files_in(data).empty());
}

TEST_F(ImportTest, ExistingFilesAreKeptUnlessReplacedAndAFailedReplaceKeepsThem) {
    const std::string good = csv("a.csv", "SENAL,ZONA,SUFIJO\nQA1A,1,A\nQA2B,2,B\n");
    ASSERT_EQ(run({"import", "--dir", data.string(), "--guide", good, "--date", "2001-01-01"}).code,
              0);
    // The images show whether the guide's contents changed; the listing shows whether file names
    // were added or lost. Both serve as the reference for the attempts below.
    const auto before = images(gradio_layout(), data);
    const auto listing = files_in(data);

    const std::string other = csv("b.csv", "SENAL,ZONA,SUFIJO\nQA3C,3,C\n");
    auto r = run({"import", "--dir", data.string(), "--guide", other});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("GRADIO.DAT already exists"), std::string::npos) << r.err;
    EXPECT_EQ(images(gradio_layout(), data), before);

    // 3+C and 3+c are the same key, so this table fails even though --replace would allow the
    // overwrite.
    const std::string bad = csv("c.csv", "SENAL,ZONA,SUFIJO\nQA3C,3,C\nQA4C,3,c\n");
    r = run(
        {"import", "--dir", data.string(), "--guide", bad, "--date", "2002-02-02", "--replace"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(images(gradio_layout(), data), before);
    EXPECT_EQ(files_in(data), listing);  // nothing staged is left behind
    EXPECT_EQ(run({"check", "--dir", data.string()}).code, 0);

    r = run({"import", "--dir", data.string(), "--guide", other, "--replace"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto after = images(gradio_layout(), data);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(gradio(after[0]).SENAL.trimmed(), "QA3C");
    // This import gives neither --stats nor --date, yet the same set of names remains, so
    // replacing the guide does not remove the other files.
    EXPECT_EQ(files_in(data), listing);
    // The keys were replaced with the data: the old call signs are gone from every key.
    EXPECT_TRUE(rt::check_file(gradio_layout(), data).consistent());
}

TEST_F(ImportTest, AFailureWhileBuildingTheNewFilesKeepsTheOldOnes) {
    const std::string guide = csv("a.csv", "SENAL,ZONA,SUFIJO\nQA1A,1,A\n");
    const std::string stats = csv("s.csv", "REGION,TOTAL\nNORTE,1\n");
    ASSERT_EQ(run({"import", "--dir", data.string(), "--guide", guide, "--stats", stats}).code, 0);
    // The new tables differ from these in content, so a half-finished replacement could not pass
    // for the old state.
    const auto old_guide = images(gradio_layout(), data);
    const auto old_stats = images(estadist_layout(), data);

    // Something in the way of one staged key file: the guide is built aside, the statistics fail.
    const auto blocker = data / "ESTADIST.K02.importing";
    // A directory with something in it cannot be overwritten or deleted as a plain file, so
    // building this key file is bound to fail.
    std::filesystem::create_directories(blocker / "inside");
    // Listed with the blocker already in place, so it does not count as a difference at the end.
    const auto listing = files_in(data);
    const std::string guide2 = csv("b.csv", "SENAL,ZONA,SUFIJO\nQA2B,2,B\nQA3C,3,C\n");
    const std::string stats2 = csv("t.csv", "REGION,TOTAL\nSUR,2\n");
    const auto r =
        run({"import", "--dir", data.string(), "--guide", guide2, "--stats", stats2, "--replace"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ESTADIST.DAT: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    // The guide had no fault of its own, yet it must stay old: the two tables are replaced
    // together or not at all.
    EXPECT_EQ(images(gradio_layout(), data), old_guide);
    EXPECT_EQ(images(estadist_layout(), data), old_stats);
    EXPECT_EQ(files_in(data), listing);  // the staged guide is gone again
    EXPECT_TRUE(rt::check_file(gradio_layout(), data).consistent());
}

TEST_F(ImportTest, ExportRefusesADateItCannotWriteAndLeavesNoFile) {
    // Written straight into the data file, because import takes calendar dates only and so offers
    // no way to store such a day number.
    GradioRecord r{};
    r.SENAL = "QA1A";
    r.VENCI = 200000;  // no calendar date
    rt::write_fixture(gradio_layout(), data, std::vector<GradioRecord>{r});
    const auto out = tmp.path() / "out.csv";
    const auto e = run({"export", "--dir", data.string(), "--guide", out.string()});
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("GRADIO.DAT: record 1: VENCI holds day number 200000"), std::string::npos)
        << e.err;
    // Neither the requested file nor its .part companion may remain, so an export that stops
    // partway cannot be mistaken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
}

TEST_F(ImportTest, ExportToStandardOutput) {
    GradioRecord r{};
    r.SENAL = "QA1A";
    // Given in code page 850, as the record holds it; the export below must show the same letter
    // as the UTF-8 bytes C3 91.
    r.NOMBRES =
        "PE\xA5"
        "A";
    r.LIC = 5;
    rt::write_fixture(gradio_layout(), data, std::vector<GradioRecord>{r});
    const auto e = run({"export", "--dir", data.string(), "--guide", "-"});
    ASSERT_EQ(e.code, 0) << e.err;
    // The whole output is compared, so a note or message printed to standard output would fail
    // here. The row has all 21 columns: dates of 0 come out as empty cells, the name needs no
    // quotes without a comma, and lines end in CR LF.
    EXPECT_EQ(e.out,
              "LIC,C,CL,VENCI,SENAL,SUFIJO,ZONA,NOMBRES,CALLE,AP_PAT,AP_MAT,POBLACION,RADIOCLUB,DR,"
              "CASILLA,CIUDAD,EMAIL1,EMAIL2,TELEFONO,FAX,NACIM\r\n"
              "5,,,,QA1A,,,PE\xC3\x91"
              "A,,,,,,,,,,,,,\r\n");
}

TEST_F(ImportTest, ExportOfAMissingFileIsADataProblem) {
    // The data folder holds no files yet, so the tool must report the absent statistics by name
    // and not export an empty table.
    const auto e =
        run({"export", "--dir", data.string(), "--stats", (tmp.path() / "s.csv").string()});
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("ESTADIST.DAT: FILE NOT FOUND"), std::string::npos) << e.err;
}

}  // namespace
