// The pages a printer makes of a byte stream: where each byte lands, and where pages break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/formats/printed_pages.h"

namespace {

using print_formats::kPageLines;
using print_formats::Page;

struct Collect final : print_formats::PageSink {
    std::vector<Page> pages;
    int refuse_from = -1;  // refuses this page and every later one
    bool page(const Page& lines) override {
        if (refuse_from >= 0 && static_cast<int>(pages.size()) >= refuse_from) return false;
        pages.push_back(lines);
        return true;
    }
};

// A page with `lines` placed at their line numbers (from 0), the rest blank.
Page page_with(const std::vector<std::pair<int, std::string>>& lines) {
    Page p(kPageLines);
    for (const auto& [n, text] : lines) p[static_cast<std::size_t>(n)] = text;
    return p;
}

std::string feeds(int n) {
    return std::string(static_cast<std::size_t>(n), '\n');
}

struct Case {
    const char* name;
    std::string stream;
    std::vector<Page> pages;
};

class PageDecoding : public ::testing::TestWithParam<Case> {};

TEST_P(PageDecoding, PagesAsThePrinterMakesThem) {
    Collect sink;
    print_formats::PrintedPages pages(sink);
    // Fed in two pieces split in the middle, as a pipe may deliver it.
    const std::string& s = GetParam().stream;
    ASSERT_TRUE(pages.feed(s.substr(0, s.size() / 2)));
    ASSERT_TRUE(pages.feed(s.substr(s.size() / 2)));
    ASSERT_TRUE(pages.finish());
    EXPECT_EQ(sink.pages, GetParam().pages);
    EXPECT_EQ(pages.pages(), static_cast<int>(GetParam().pages.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PageDecoding,
    ::testing::Values(
        Case{"Nothing", "", {}}, Case{"OnlyFeeds", feeds(70), {}},
        Case{"CarriageReturnsAndFeeds",
             "\x0F  AB\r\n\rCD\r\n\n  E\nF",
             {page_with({{0, "  AB"}, {1, "CD"}, {3, "  E"}, {4, "F"}})}},
        Case{"TheSixtySeventhLineStartsAPage",
             "top" + feeds(65) + "last\r\n" + "next",
             {page_with({{0, "top"}, {65, "last"}}), page_with({{0, "next"}})}},
        Case{"FeedsPastTheLastPageMakeNoPage", "x" + feeds(66 + 5), {page_with({{0, "x"}})}},
        Case{"FormFeedGoesToTheNextPage",
             "a\n\x0C"
             "b\x0C\x0C"
             "c",
             {page_with({{0, "a"}}), page_with({{0, "b"}}), page_with({}), page_with({{0, "c"}})}},
        Case{"OverprintKeepsTheLastCharacterAndBlanksPrintNothing",
             "ABCD\r  x\rQ",
             {page_with({{0, "QBxD"}})}},
        Case{"BackspaceTabAndOtherControlsMoveAsPrinted",
             "ab\bX\tT\x01\x1B\x7F"
             "\x12Z",
             {page_with({{0, "aX      TZ"}})}},
        Case{"CodePageBytesPassAsTheyAre",
             "SE\xA5"
             "AL \xC4\xC4",
             {page_with({{0,
                          "SE\xA5"
                          "AL \xC4\xC4"}})}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A sink that fails ends the reading at once, and says so to the end.
TEST(PageDecodingFailure, ASinkThatRefusesEndsTheReading) {
    Collect sink;
    sink.refuse_from = 1;
    print_formats::PrintedPages pages(sink);
    EXPECT_TRUE(pages.feed("one" + feeds(66)));
    EXPECT_FALSE(pages.feed("two" + feeds(66) + "three"));
    EXPECT_FALSE(pages.feed("four"));
    EXPECT_FALSE(pages.finish());
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0][0], "one");
}

}  // namespace
