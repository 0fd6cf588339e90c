// import at a scale where holding the table would hide faults: the CSV comes through a pipe, so
// it can be read only once, and a duplicate lies a million rows after its first occurrence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::files_in;
using tools_test::run;

// A distinct six-character call sign for row i: "Q" and five base-36 digits (no lower case).
std::string call_sign(long i) {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = "Q00000";
    for (int d = 5; d > 0; --d, i /= 36) s[static_cast<std::size_t>(d)] = digits[i % 36];
    return s;
}

// Writes a guide of only call signs into a pipe: header on line 1, row i on line i + 2, and
// after `rows` distinct rows the first call sign again in lower case. Stops when the reader
// leaves.
void write_guide(int fd, long rows) {
    std::string chunk = "SENAL\n";
    auto flush = [&] {
        for (std::size_t at = 0; at < chunk.size();) {
            const ssize_t n = ::write(fd, chunk.data() + at, chunk.size() - at);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        chunk.clear();
        return true;
    };
    for (long i = 0; i < rows; ++i) {
        chunk += call_sign(i) + "\n";
        if (chunk.size() > 60000 && !flush()) return;
    }
    std::string again = call_sign(0);
    for (char& c : again) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    chunk += again + "\n";
    flush();
}

// Slow by design (a million rows under the sanitizers: about half a minute on two cores).
TEST(ImportStream, ADuplicateAMillionRowsAfterItsFirstOccurrenceIsReportedAndNothingWritten) {
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of an early end from write() instead
    rt::TempDir tmp;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    constexpr long kRows = 1000001;  // the duplicate: one million rows after the first
    std::thread writer([&] {
        write_guide(fds[1], kRows);
        ::close(fds[1]);
    });
    const std::string guide = "/dev/fd/" + std::to_string(fds[0]);
    const auto r = run({"import", "--dir", tmp.path().string(), "--guide", guide});
    ::close(fds[0]);
    writer.join();
    EXPECT_EQ(r.code, 1);
    const std::string expected = guide + ":" + std::to_string(kRows + 2) +
                                 ": duplicate SENAL \"q00000\" (first on line 2)\n";
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    EXPECT_EQ(r.err.find("duplicate", expected.size()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(tmp.path()).empty());
}

}  // namespace
