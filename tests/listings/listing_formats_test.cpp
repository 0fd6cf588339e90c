// guiaradio-data print --format text and --format pdf: the pages the printer would make of the
// listing, checked against the expected printer stream (built by hand in expected_stream.cpp),
// and the PDF read back with poppler's pdftotext, page for page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/cp850.h"
#include "tests/listings/expected_stream.h"
#include "tests/listings/guide_fixture.h"
#include "tools/commands.h"

namespace listing_test {
namespace {

constexpr int kLines = 66;

// The pages of a printer stream in which nothing is printed over anything (true of the
// listings): a line of paper is what stands between two line feeds, less the control bytes.
std::vector<std::string> pages_of(const std::string& stream) {
    std::vector<std::string> lines;
    std::string line;
    auto end_line = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(rt::utf8_from_cp850(line));
        line.clear();
    };
    for (const char c : stream) {
        if (c == '\n') {
            end_line();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            line += c;
        }
    }
    end_line();
    std::vector<std::string> pages;
    for (std::size_t first = 0; first < lines.size(); first += kLines) {
        std::string page;
        bool printed = false;
        for (std::size_t i = first; i < first + kLines; ++i) {
            const std::string l = i < lines.size() ? lines[i] : "";
            printed = printed || !l.empty();
            page += l + "\n";
        }
        if (printed) pages.push_back(page);
    }
    return pages;
}

std::string joined(const std::vector<std::string>& pages) {
    std::string text;
    for (std::size_t i = 0; i < pages.size(); ++i) text += (i ? "\f" : "") + pages[i];
    return text;
}

std::vector<std::string> split_pages(const std::string& text) {
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.substr(start, ff - start));
    pages.push_back(text.substr(start));
    return pages;
}

// A page's words, line by line, blank lines left out: what a layout-keeping text extraction
// must give back whatever spacing it estimates.
std::vector<std::string> words_by_line(const std::string& page) {
    std::vector<std::string> out;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string words, word;
        while (w >> word) words += (words.empty() ? "" : " ") + word;
        if (!words.empty()) out.push_back(words);
    }
    return out;
}

// A page's non-blank lines, the indentation they all share taken away.
std::vector<std::string> columns_of(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    std::size_t indent = std::string::npos;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        indent = std::min(indent, line.find_first_not_of(' '));
        lines.push_back(line);
    }
    for (std::string& l : lines) l.erase(0, indent);
    return lines;
}

struct Shell {
    int status;
    std::string out;
};

Shell shell(const std::string& command) {
    Shell r{-1, {}};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

class ListingFormats : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_state();
        ASSERT_EQ(shell("command -v pdftotext pdfinfo pdffonts >/dev/null").status, 0)
            << "poppler-utils is missing (scripts/deps.sh installs it)";
    }

    // Writes the guide and prints it in `format`; the exit status.
    int print(const std::vector<GradioRecord>& guide, const std::string& format,
              const std::string& out, std::vector<std::string> extra = {}) {
        files_ = std::make_unique<GuideFiles>(guide, 73046, false);
        std::vector<std::string> args = {
            "print", "--dir", files_->dir().string(), "--format", format, "--output", out};
        args.insert(args.end(), extra.begin(), extra.end());
        return tools::run_tool(args);
    }
    std::string path(const std::string& name) { return (tmp_.path() / name).string(); }

    rt::TempDir tmp_;
    std::unique_ptr<GuideFiles> files_;
};

std::vector<GradioRecord> guide_of(int n) {
    return zone_of('3', n);
}

TEST_F(ListingFormats, TextIsThePagesOfThePrinterStream) {
    for (const int n : {0, 1, 56, 200}) {
        SCOPED_TRACE(std::to_string(n) + " operators");
        const std::vector<GradioRecord> guide = guide_of(n);
        ASSERT_EQ(print(guide, "text", path("g.txt")), 0);
        const std::vector<std::string> want = pages_of(listing(in_key_order(guide), "25/12/2000"));
        const std::string got = printed(path("g.txt"));
        EXPECT_EQ(got, joined(want));
        // As many pages as the listing numbers, 55 operators to a page.
        EXPECT_EQ(want.size(), static_cast<std::size_t>(std::max(1, (n + 54) / 55)));
        EXPECT_NE(got.find("Página"), std::string::npos);
        EXPECT_NE(got.find("SEÑAL"), std::string::npos);
        EXPECT_NE(got.find("───"), std::string::npos);
        for (const char c : got)
            ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\f')
                << "a printer code in the text: " << int(c);
    }
}

TEST_F(ListingFormats, PdfReadsBackPageForPageAsTheText) {
    for (const int n : {0, 1, 56, 200}) {
        SCOPED_TRACE(std::to_string(n) + " operators");
        const std::vector<GradioRecord> guide = guide_of(n);
        ASSERT_EQ(print(guide, "text", path("g.txt")), 0);
        ASSERT_EQ(print(guide, "pdf", path("g.pdf")), 0);
        const std::vector<std::string> text = split_pages(printed(path("g.txt")));

        const Shell info = shell("pdfinfo '" + path("g.pdf") + "'");
        ASSERT_EQ(info.status, 0) << info.out;
        EXPECT_NE(info.out.find("Pages:           " + std::to_string(text.size()) + "\n"),
                  std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;

        const Shell layout = shell("pdftotext -layout '" + path("g.pdf") + "' -");
        ASSERT_EQ(layout.status, 0);
        std::vector<std::string> pdf = split_pages(layout.out);
        ASSERT_EQ(pdf.back(), "");  // every page ends with a form feed
        pdf.pop_back();
        ASSERT_EQ(pdf.size(), text.size());
        for (std::size_t p = 0; p < pdf.size(); ++p)
            EXPECT_EQ(words_by_line(pdf[p]), words_by_line(text[p])) << "page " << p + 1;
    }
}

// Read back at the type's own column width, every character stands in its column.
TEST_F(ListingFormats, PdfKeepsEveryColumn) {
    const std::vector<GradioRecord> guide = guide_of(60);
    ASSERT_EQ(print(guide, "text", path("g.txt")), 0);
    ASSERT_EQ(print(guide, "pdf", path("g.pdf")), 0);
    const std::vector<std::string> text = split_pages(printed(path("g.txt")));
    const double column = (595.276 - 2 * 18) / 127;  // A4 less the margins, over 127 columns
    const Shell fixed =
        shell("pdftotext -fixed " + std::to_string(column) + " '" + path("g.pdf") + "' -");
    std::vector<std::string> pdf = split_pages(fixed.out);
    pdf.pop_back();
    ASSERT_EQ(pdf.size(), text.size());
    for (std::size_t p = 0; p < pdf.size(); ++p)
        EXPECT_EQ(columns_of(pdf[p]), columns_of(text[p])) << "page " << p + 1;
}

// Every printable character of code page 850, in the names: the text holds each, and the PDF
// shows each (its font embedded, box-drawing characters included).
TEST_F(ListingFormats, EveryCharacterShowsAsPrinted) {
    std::string all;
    for (int b = 0x21; b < 0x100; ++b)
        if (b != 0x7F && b != 0xFF && b != 0xF0) all += static_cast<char>(b);
    std::vector<GradioRecord> guide;
    for (std::size_t i = 0; i * 30 < all.size(); ++i) {
        GradioRecord r = operator_record('5', static_cast<int>(i));
        r.NOMBRES = all.substr(i * 30, 30);
        guide.push_back(r);
    }
    ASSERT_EQ(print(guide, "text", path("g.txt")), 0);
    ASSERT_EQ(print(guide, "pdf", path("g.pdf"), {"--paper", "letter"}), 0);
    const std::string text = printed(path("g.txt"));
    for (std::size_t i = 0; i * 30 < all.size(); ++i)
        EXPECT_NE(text.find(rt::utf8_from_cp850(all.substr(i * 30, 30))), std::string::npos) << i;
    const Shell layout = shell("pdftotext -layout '" + path("g.pdf") + "' -");
    std::vector<std::string> pdf = split_pages(layout.out);
    pdf.pop_back();
    EXPECT_EQ(pdf.size(), 1u);
    EXPECT_EQ(words_by_line(pdf[0]), words_by_line(split_pages(text)[0]));
    const Shell info = shell("pdfinfo '" + path("g.pdf") + "'");
    EXPECT_NE(info.out.find("612 x 792 pts (letter)"), std::string::npos) << info.out;
    const Shell fonts = shell("pdffonts '" + path("g.pdf") + "'");
    std::istringstream rows(fonts.out);
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);  // the heading and its rule
    int n = 0;
    while (std::getline(rows, row)) {
        ++n;
        EXPECT_NE(row.find("DejaVuSansMono"), std::string::npos) << row;
        EXPECT_NE(row.find(" yes "), std::string::npos) << "not embedded: " << row;
    }
    EXPECT_GT(n, 0) << fonts.out;
}

// Runs the tool with standard output and standard error on the given descriptors; its status.
int run_with_output(const std::vector<std::string>& args, int out, const std::string& err_path,
                    std::string& err) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
    const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    const int status = tools::run_tool(args);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    ::close(err_fd);
    err = printed(err_path);
    return status;
}

// Printer codes or PDF bytes are never sent to a terminal unasked; text is.
TEST_F(ListingFormats, ATerminalGetsNoPrinterCodesUnasked) {
    files_ = std::make_unique<GuideFiles>(guide_of(3), 73046, false);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    struct Case {
        std::vector<std::string> options;
        std::string message;  // part of what stderr shows
    };
    const Case cases[] = {
        {{}, "standard output is a terminal and the listing holds printer codes"},
        {{"--zone", "3"}, "--format text to read it here"},
        {{"--format", "pdf"}, "a PDF cannot go to a terminal"},
    };
    const std::string dir = files_->dir().string();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"print", "--dir", dir};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string err;
        EXPECT_EQ(run_with_output(args, terminal, path("err"), err), tools::kExitUsage);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    char buf[256];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    EXPECT_LT(::read(master, buf, sizeof buf), 1) << "nothing was written to the terminal";
    ::close(terminal);
    ::close(master);
}

TEST_F(ListingFormats, UsageErrors) {
    files_ = std::make_unique<GuideFiles>(guide_of(1), 73046, false);
    const std::string dir = files_->dir().string();
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--format", "ps"}, "--format takes raw, text or pdf"},
        {{"--format", "pdf", "--paper", "a3"}, "--paper takes a4 or letter"},
        {{"--paper", "a4"}, "--paper goes with --format pdf"},
        {{"--format", "text", "--paper", "letter"}, "--paper goes with --format pdf"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"print", "--dir", dir, "--output", path("out")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string err;
        const int out = ::open("/dev/null", O_WRONLY);
        EXPECT_EQ(run_with_output(args, out, path("err"), err), tools::kExitUsage);
        ::close(out);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// A page that cannot be written is reported, and the command fails; the listing still reads
// the guide to its end without a second message for the same fault.
TEST_F(ListingFormats, AFullDeviceIsAFailure) {
    for (const char* format : {"text", "pdf", "raw"}) {
        SCOPED_TRACE(format);
        files_ = std::make_unique<GuideFiles>(guide_of(120), 73046, false);
        std::string err;
        const int out = ::open("/dev/null", O_WRONLY);
        EXPECT_EQ(run_with_output({"print", "--dir", files_->dir().string(), "--format", format,
                                   "--output", "/dev/full"},
                                  out, path("err"), err),
                  tools::kExitDataProblem);
        ::close(out);
        EXPECT_NE(err.find("/dev/full: "), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one message: " << err;
    }
}

}  // namespace
}  // namespace listing_test
