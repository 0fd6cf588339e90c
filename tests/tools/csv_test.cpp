/*
 * Feeds text held in memory to the CSV reader and writer and compares the rows, line numbers and
 * errors that come out. The parse helper drains one reader and sorts its results into good rows
 * and error texts, so a malformed record does not hide those after it. The writer's output goes
 * back through the same helper, so writer and reader must agree on quoting and on what counts as a
 * line.
 */
#include "tools/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// lines[i] is the line on which rows[i] starts. Bad records go to `errors` alone, so `rows` and
// `lines` stay equally long.
struct Parsed {
    Rows rows;
    std::vector<long> lines;
    std::vector<std::string> errors;  // "line: error"
};

Parsed parse(const std::string& text) {
    std::istringstream in(text);
    tools::CsvReader reader(in);
    tools::CsvRow row;
    Parsed p;
    while (reader.next(row)) {
        // next() returns true for a malformed record too and marks it through `error`. Its fields
        // are dropped, and the loop goes on to the next record.
        if (!row.error.empty()) {
            p.errors.push_back(std::to_string(row.line) + ": " + row.error);
            continue;
        }
        p.rows.push_back(row.fields);
        p.lines.push_back(row.line);
    }
    return p;
}

TEST(CsvReader, WellFormedInput) {
    struct Case {
        std::string text;
        Rows rows;
        std::vector<long> lines;
    };
    const Case cases[] = {
        {"a,b,c\n", {{"a", "b", "c"}}, {1}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"a,,\n", {{"a", "", ""}}, {1}},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}, {1}},
        {"\"two\nlines\",z\nnext\n", {{"two\nlines", "z"}, {"next"}}, {1, 3}},
        {"\"cr\r\nlf\"\r\nn\r\n", {{"cr\r\nlf"}, {"n"}}, {1, 3}},
        {"a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},      // empty lines are skipped
        {"\xEF\xBB\xBFh1,h2\n", {{"h1", "h2"}}, {1}},  // byte order mark dropped
        // ... once only, and only whole: a second mark or a part of one is data.
        {"\xEF\xBB\xBF\xEF\xBB\xBFh\n", {{"\xEF\xBB\xBFh"}}, {1}},
        {"\xEF\xBBh\n", {{"\xEF\xBBh"}}, {1}},
        {"\xEFh\n", {{"\xEFh"}}, {1}},
        {"\xEF\xBB\xBF", {}, {}},
        {"\xEF", {{"\xEF"}}, {1}},
        {"\"\",x\n", {{"", "x"}}, {1}},
        {" lead , trail \n", {{" lead ", " trail "}}, {1}},
        {"old\rmac\r", {{"old"}, {"mac"}}, {1, 2}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_TRUE(p.errors.empty()) << c.text;
        EXPECT_EQ(p.rows, c.rows) << c.text;
        EXPECT_EQ(p.lines, c.lines) << c.text;
    }
}

TEST(CsvReader, MalformedRecordsAreReportedAndReadingGoesOn) {
    const Parsed p = parse("ok,1\nbad\"quote,2\n\"closed\"junk,3\nafter,4\n\"never\nclosed,5\n");
    ASSERT_EQ(p.errors.size(), 3u);
    EXPECT_EQ(p.errors[0].substr(0, 3), "2: ");
    EXPECT_NE(p.errors[0].find("quote inside unquoted field 1"), std::string::npos);
    EXPECT_EQ(p.errors[1].substr(0, 3), "3: ");
    EXPECT_NE(p.errors[1].find("after the closing quote"), std::string::npos);
    EXPECT_EQ(p.errors[2], "5: quoted field opened on line 5 is never closed");
    EXPECT_EQ(p.rows, (Rows{{"ok", "1"}, {"after", "4"}}));
    EXPECT_EQ(p.lines, (std::vector<long>{1, 4}));
}

TEST(CsvWriter, QuotesWhatNeedsItAndReadsBack) {
    // Separators, quotes, line ends and blanks at either end call for quotes. An empty field and
    // the two UTF-8 bytes of Ñ do not.
    const std::vector<std::string> fields = {"plain", "",      "a,b",    "say \"x\"", "two\nlines",
                                             "cr\rx", " lead", "trail ", "\xC3\x91"};
    std::ostringstream out;
    tools::write_csv_row(out, fields);
    tools::write_csv_row(out, std::vector<std::string>{"x"});
    EXPECT_EQ(out.str(),
              "plain,,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",\"cr\rx\",\" lead\",\"trail \","
              "\xC3\x91\r\nx\r\n");
    const Parsed p = parse(out.str());
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0], fields);
    EXPECT_EQ(p.lines[1], 4);  // lines counted inside quotes too (LF, and a lone CR)
}

}  // namespace
