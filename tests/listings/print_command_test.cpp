// guiaradio-data print: the same streams as the print menu's listings, and its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/listings/expected_stream.h"
#include "tests/listings/guide_fixture.h"
#include "tools/commands.h"

namespace listing_test {
namespace {

// Runs the print command on a guide of 61 operators and checks its output bytes, exit status and
// error text. The expected stream comes from listing(), fed with the records that in_key_order
// sorts and the test picks by zone. Zone 3 has 58 operators, more than the 55 that fit a page;
// zone 1 has two and the blank zone one.
std::vector<GradioRecord> sample_guide() {
    std::vector<GradioRecord> v = zone_of('3', 58);
    for (auto part : {zone_of('1', 2, 100), zone_of(' ', 1, 200)})
        v.insert(v.end(), part.begin(), part.end());
    return v;
}

int run(std::vector<std::string> args) {
    return tools::run_tool(args);
}

class PrintCommand : public ::testing::Test {
  protected:
    void SetUp() override { reset_program_state(); }
    std::vector<GradioRecord> guide = sample_guide();
    // Members are built in the order declared: files needs guide, and dir and out need files. The
    // tests expect update day 73046 to print as 25/12/2000.
    GuideFiles files{guide, 73046, false};
    std::string dir = files.dir().string();
    std::string out = (files.dir() / "listing.prn").string();
};

TEST_F(PrintCommand, WritesEitherListingToTheOutputFile) {
    struct Case {
        std::vector<std::string> zone_args;
        char zone;  // 0: the full listing
    };
    // Leaving out --zone lists all 61 operators, while an empty value picks the blank zone with
    // its single one. Zone 7 has none, so its expected listing is built from an empty selection.
    for (const Case& c : {Case{{}, 0}, Case{{"--zone", "3"}, '3'}, Case{{"--zone", ""}, ' '},
                          Case{{"--zone", "7"}, '7'}}) {
        SCOPED_TRACE(c.zone);
        std::vector<std::string> args = {"print", "--dir", dir, "--output", out};
        args.insert(args.end(), c.zone_args.begin(), c.zone_args.end());
        ASSERT_EQ(run(args), 0);
        std::vector<GradioRecord> selected;
        for (const GradioRecord& r : in_key_order(guide))
            if (c.zone == 0 || r.ZONA[0] == c.zone) selected.push_back(r);
        EXPECT_EQ(printed(out), listing(selected, "25/12/2000", c.zone));  // replaced, not appended
    }
}

TEST_F(PrintCommand, WritesToStandardOutputWithoutOutputFile) {
    // Text already buffered must go out before the descriptor is redirected, or it would land in
    // the file compared below.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    const int status = run({"print", "--dir", dir, "--zone", "1"});
    // Standard output is restored before the checks, so their failure messages don't go into the
    // file.
    dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fd);
    EXPECT_EQ(status, 0);
    std::vector<GradioRecord> zone1;
    for (const GradioRecord& r : in_key_order(guide))
        if (r.ZONA[0] == '1') zone1.push_back(r);
    EXPECT_EQ(printed(out), listing(zone1, "25/12/2000", '1'));
}

TEST_F(PrintCommand, ExitStatusesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // part of what stderr shows
    };
    const std::string missing = (files.dir() / "none").string();
    const std::vector<Case> cases = {
        {{"print", "--dir", dir, "--zone", "12"}, 2, "--zone takes one character"},
        {{"print", "--dir", dir, "--page", "1"}, 2, "unknown option"},
        {{"print", "--dir", missing, "--output", out},
         1,
         "folder '" + missing + "' does not exist"},
        {{"print", "--dir", dir, "--output", missing + "/x.prn"}, 1, "No such file or directory"},
        {{"print", "--dir", dir, "--output", "/dev/full"}, 1, "/dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ::testing::internal::CaptureStderr();
        const int status = run(c.args);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(PrintCommand, OutputWriteFailureIsReportedOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"print", "--dir", dir, "--output", "/dev/full"}), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The whole text is compared, so a second message for the same fault fails here, which the
    // substring search above would let pass.
    EXPECT_EQ(err, "guiaradio-data print: /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace listing_test
