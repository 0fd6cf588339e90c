// The tool's messages: data bytes never reach the terminal raw, long values are cut, floods of
// problems stop after the first hundred, and an empty CSV does not silently empty a guide.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/stored_guide.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run;
using tools_test::write_text;

class Messages : public tools_test::CsvFolderTest {
  protected:
    std::int64_t count(const rt::FileLayout& layout) {
        std::int64_t n = -1;
        EXPECT_TRUE(rt::count_records(layout, data, n).ok());
        return n;
    }
};

// The first byte a terminal would act on: C0 but the line end, DEL, C1 raw or as UTF-8.
std::string first_control(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((b < 0x20 && b != '\n') || b == 0x7F || (b >= 0x80 && b <= 0x9F) ||
            (b == 0xC2 && next >= 0x80 && next <= 0x9F))
            return "byte " + std::to_string(b) + " at " + std::to_string(i);
    }
    return "";
}

TEST_F(Messages, DataBytesAreShownEscapedNeverRaw) {
    struct Case {
        std::string text;   // the CSV
        std::string shown;  // part of the message
    };
    const std::string title = "\x1b]0;owned\x07";
    const std::string clear = "\x1b[2J";
    const Case cases[] = {
        {"SENAL," + title + "\nQA1A,x\n", "unknown column '\\x1b]0;owned\\x07'"},
        {"SENAL,SENAL" + clear + "\nQA1A,x\n", "unknown column 'SENAL\\x1b[2J'"},
        {"SENAL,LIC\nQA1A,1" + clear + "\n", "LIC: '1\\x1b[2J' is not a whole number"},
        {"SENAL,LIC\nQA1A,1\xc2\x9b"
         "2J\n",
         "LIC: '1\\u009b2J' is not a whole number"},
        {"SENAL,NACIM\nQA1A,\x9b"
         "2J\n",
         "NACIM: '\\x9b2J' is not a date"},
        {"SENAL,NOMBRES\nQA1A,\xc2\x85\n", "NOMBRES: character '\\u0085' (U+0085)"},
        {"SENAL,ZONA,SUFIJO\n\x1b"
         "A1,1,A\n",
         "SENAL: control character \\x1b at character 1"},
    };
    for (const auto& c : cases) {
        const auto r = run({"import", "--dir", data.string(), "--guide", csv("h.csv", c.text)});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_EQ(first_control(r.err), "") << r.err;
    }
}

TEST_F(Messages, CheckShowsAKeysControlBytesEscaped) {
    // Code page 850 has the control characters, so a name another program stored may hold an
    // escape sequence (import refuses one).
    tools_test::write_guide_folder(data,
                                   {tools_test::operator_record("QA1A", "", "", "\x1b[2JANA")});
    // Another SQLite tool takes the entry out of the names' key file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(rt::key_file_path(gradio_layout(), data, GRA_KEY_NOM).c_str(), &db),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM entries", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto r = run({"check", "--dir", data.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("GRADIO.K03: missing entry '\\x1b[2JANA' of record 1"), std::string::npos)
        << r.err;
    EXPECT_EQ(first_control(r.err), "") << r.err;
}

TEST_F(Messages, ALongValueIsCutToAReadableLength) {
    const std::string huge(10000, 'x');
    const auto r = run({"import", "--dir", data.string(), "--guide",
                        csv("l.csv", "SENAL,LIC," + huge + "\nQA1A,1" + huge + ",2\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("unknown column '" + std::string(60, 'x') + "... (10000 bytes)'"),
              std::string::npos)
        << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 1000u);
}

TEST_F(Messages, AFloodOfProblemsStopsAfterTheFirstHundred) {
    // One call sign and one zone+suffix on every row: two duplicates per row after the first.
    std::string text = "SENAL,ZONA,SUFIJO\n";
    for (int i = 0; i < 2000; ++i) text += "QA1A,1,A\n";
    const std::string file = csv("dup.csv", text);
    const auto r = run({"import", "--dir", data.string(), "--guide", file});
    EXPECT_EQ(r.code, 1);
    std::istringstream lines(r.err);
    std::vector<std::string> all;
    for (std::string l; std::getline(lines, l);) all.push_back(l);
    ASSERT_EQ(all.size(), 102u) << r.err.substr(0, 500);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(all[i].rfind(file + ":", 0), 0u) << all[i];
    EXPECT_EQ(all[100], "guiaradio-data import: 3898 more problems (only the first 100 are shown)");
    EXPECT_EQ(all[101], "guiaradio-data import: nothing written");
}

TEST_F(Messages, AnEmptyCsvEmptiesAGuideOnlyWhenAllowed) {
    ASSERT_EQ(run({"demo", "--dir", data.string(), "--operators", "30"}).code, 0);
    const std::int64_t stats = count(estadist_layout());
    const auto header_only = csv("empty.csv", "SENAL,ZONA,SUFIJO\r\n");
    auto r = run({"import", "--dir", data.string(), "--replace", "--guide", header_only});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("'" + header_only +
                         "' holds no records: it would empty GRADIO.DAT of its 30 records "
                         "(--allow-empty allows it)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(count(gradio_layout()), 30);

    const auto no_stats = csv("nostats.csv", "REGION\n");
    r = run({"import", "--dir", data.string(), "--replace", "--stats", no_stats});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("it would empty ESTADIST.DAT of its " + std::to_string(stats)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(count(estadist_layout()), stats);

    r = run(
        {"import", "--dir", data.string(), "--replace", "--allow-empty", "--guide", header_only});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(gradio_layout()), 0);
    // An empty guide may be replaced by an empty one, and a new folder may start empty.
    EXPECT_EQ(run({"import", "--dir", data.string(), "--replace", "--guide", header_only}).code, 0);
    rt::TempDir fresh;
    EXPECT_EQ(run({"import", "--dir", fresh.path().string(), "--guide", header_only}).code, 0);
}

}  // namespace
