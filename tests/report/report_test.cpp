// Reports: page overflow, padding, counters and failed writes, on small made-up pages.
#include "runtime/report/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/picture.h"
#include "temp_folder.h"

namespace {

using report_test::read_all;
using report_test::TempFolder;

// A one-line header "H" + page in 3 columns, a two-line footer, one- and three-line bodies.
struct SmallReport : ::testing::Test {
    // Declared first so that it is destroyed last: the printer goes before the folder holding its
    // file is removed.
    TempFolder tmp;
    std::string out = tmp.file("out");
    rt::Printer printer{out, nullptr};
    // The report writes its counters through pointers to these two. No test expects -7, so a check
    // on them passes only if the report has set them.
    std::int16_t page = -7, line = -7;
    rt::Text<1> value;
    // The picture calls its lambda whenever the header is filled, so it shows the page number of
    // that moment: page 1 gives "H" and "  1" in columns 2 to 4.
    rt::Structure header{
        1,
        {rt::line(
            4, {rt::at(1, "H"), rt::picture(2, 3, [this] { return rt::right_aligned(page, 3); })},
            "\n")}};
    rt::Structure footer{2, {rt::bytes("F\n\n")}};
    rt::Structure body{1, {rt::line(1, {rt::field(1, value)}, "\n")}};
    rt::Structure tall{3, {rt::bytes("T\n\n\n")}};

    // The report gets pointers to the fixture's structures and counters, not to temporaries, so
    // they outlast any report made inside a test.
    rt::Report make(int length) {
        return rt::Report(printer, {&header, &footer, length, &page, &line});
    }
    // The body's field follows `value`, so the text has to be assigned before the body is printed.
    void print(rt::Report& r, const char* v) {
        value = v;
        r.print(body);
    }
};

// The header moves the line counter to 2 and two bodies to 4. The third body does not fit, so page
// 2 starts and the counter goes from 2 to 3. Closing adds one padding line and the two footer
// lines, which makes 6.
TEST_F(SmallReport, FullPageGetsFooterWithoutPaddingAndLastPageIsPadded) {
    rt::Report r = make(2);
    r.open();
    EXPECT_EQ(page, 1);
    EXPECT_EQ(line, 2);
    print(r, "a");
    print(r, "b");
    EXPECT_EQ(line, 4);
    print(r, "c");
    EXPECT_EQ(page, 2);
    EXPECT_EQ(line, 3);
    r.close();
    EXPECT_FALSE(r.is_open());
    EXPECT_EQ(page, 2);
    EXPECT_EQ(line, 6);
    // The literal is split before F because F is a hex digit and would otherwise be read as part
    // of the \x0D escape.
    EXPECT_EQ(read_all(out),
              "H  1\na\nb\n\x0D"
              "F\n\n"
              "H  2\nc\n\x0D\x0A"
              "F\n\n");
}

// Three lines never fit in two, yet the report changes page just once before printing them. Page 1
// is still empty, so it gets two padding lines and its footer.
TEST_F(SmallReport, StructureTallerThanThePageOverflowsOnceAndSkipsTheNextFooter) {
    rt::Report r = make(2);
    r.print(tall);  // opens the report first
    EXPECT_EQ(r.body_count(), 3);
    print(r, "a");  // body 3 > 2: no footer, straight to a new page
    r.close();
    EXPECT_EQ(page, 3);
    EXPECT_EQ(read_all(out),
              "H  1\n\x0D\x0A\x0A"
              "F\n\n"
              "H  2\nT\n\n\n"
              "H  3\na\n\x0D\x0A"
              "F\n\n");
}

TEST_F(SmallReport, WithoutPagingOrHeaderOnlyTheStructuresAreWritten) {
    rt::Report r(printer, {nullptr, nullptr, 0, nullptr, nullptr});
    for (const char* v : {"x", "y", "z"}) print(r, v);
    r.close();
    r.close();  // closing a closed report does nothing
    EXPECT_EQ(read_all(out), "x\ny\nz\n");
}

TEST_F(SmallReport, ClosedReportOpensAgainFromPageOne) {
    rt::Report r = make(5);
    print(r, "a");
    r.close();
    print(r, "b");
    EXPECT_EQ(page, 1);
    r.close();
    const std::string page_of =
        "H  1\n?\n\x0D\x0A\x0A\x0A\x0A"
        "F\n\n";
    std::string expected = page_of + page_of;
    // The page header "H  1\n" takes indexes 0 to 4, so the body's character is at 5.
    expected[5] = 'a';
    expected[5 + page_of.size()] = 'b';
    EXPECT_EQ(read_all(out), expected);
}

TEST_F(SmallReport, PageNumbersOfMoreThanThreeDigitsPrintAsterisks) {
    rt::Report r = make(1);
    r.open();
    // The report counts on from the caller's variable, so the next overflow prints 999 and the one
    // after it reaches 1000, too wide for three columns.
    page = 998;
    print(r, "a");
    print(r, "b");  // page 999
    print(r, "c");  // page 1000
    r.close();
    EXPECT_EQ(page, 1000);
    EXPECT_EQ(read_all(out),
              "H  1\na\n\x0D"
              "F\n\n"
              "H999\nb\n\x0D"
              "F\n\n"
              "H***\nc\n\x0D"
              "F\n\n");
}

TEST(ReportFailure, AbandonedWriteIsNotCountedAndAsksOnlyOnce) {
    int calls = 0;
    // Writes to /dev/full fail for lack of space. Returning false from the callback gives the
    // output up, and `calls` shows how often it was asked.
    rt::Printer full("/dev/full", [&](std::string_view) {
        ++calls;
        return false;
    });
    std::int16_t page = 0, line = 0;
    rt::Text<1> v("a");
    rt::Structure header(1, {rt::bytes("H\n")});
    rt::Structure footer(1, {rt::bytes("F\n")});
    rt::Structure body(1, {rt::line(1, {rt::field(1, v)}, "\n")});
    rt::Report r(full, {&header, &footer, 3, &page, &line});
    r.open();
    // The structures wait in the buffer; the failure shows when it is handed over.
    EXPECT_TRUE(r.print(body));
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(r.print(body));
    EXPECT_FALSE(r.print(body));
    EXPECT_EQ(r.body_count(), 1);
    // The header and the one accepted body bring the counter to 3; the two refused prints leave it
    // there.
    EXPECT_EQ(line, 3);
    r.close();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(full.abandoned());
    EXPECT_FALSE(full.close());
}

}  // namespace
