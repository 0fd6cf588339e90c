// Output into a pipe whose reader leaves early (find ... | head -1) ends the tool at once and
// without a word, killed by SIGPIPE as the standard tools are: the shell sees status 141.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/tools/tool_run.h"

namespace {

class ClosedPipe : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        guide_ = new rt::TempDir;
        // Enough operators that every output below is larger than a pipe holds.
        ASSERT_EQ(
            tools_test::run({"demo", "--dir", guide_->path().string(), "--operators", "1000"}).code,
            0);
    }
    static void TearDownTestSuite() {
        delete guide_;
        guide_ = nullptr;
    }

    struct Ended {
        int status = -1;  // of the tool, as the shell reports it
        std::string err;
        std::string first_line;  // what head took
    };
    // Runs `GUIARADIO_DATA args | head -1` in bash, in the guide's folder.
    static Ended through_head(const std::string& args) {
        const std::string dir = guide_->path().string();
        tools_test::write_text(guide_->path() / "head.sh",
                               "cd '" + dir + "' && '" GUIARADIO_DATA "' " + args +
                                   " 2>err.txt | head -1 >line.txt\n"
                                   "echo ${PIPESTATUS[0]} >status.txt\n");
        const std::string shell = "bash '" + (guide_->path() / "head.sh").string() + "'";
        if (std::system(shell.c_str()) != 0) return {};
        Ended e;
        e.status = std::stoi(tools_test::read_text(guide_->path() / "status.txt"));
        e.err = tools_test::read_text(guide_->path() / "err.txt");
        e.first_line = tools_test::read_text(guide_->path() / "line.txt");
        return e;
    }

    static rt::TempDir* guide_;
};

rt::TempDir* ClosedPipe::guide_ = nullptr;

TEST_F(ClosedPipe, EveryOutputEndsQuietlyAsBySigpipe) {
    struct Case {
        const char* args;
        const char* first_line;  // the start of what head takes
    };
    const Case cases[] = {
        {"find a", "QA"},
        {"find --format csv a", "LIC,C,CL,VENCI,SENAL"},
        {"find --format json a", "["},
        {"export --guide -", "LIC,C,CL,VENCI,SENAL"},
        {"export --guide /dev/stdout", "LIC,C,CL,VENCI,SENAL"},
        {"print --format raw", ""},
        {"print --format text", ""},
        {"list expired --date 2099-12-31", ""},
        {"list expired --date 2099-12-31 --format json", "["},
        {"labels", "%PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ended e = through_head(c.args);
        EXPECT_EQ(e.status, 128 + SIGPIPE);
        EXPECT_EQ(e.err, "");
        EXPECT_EQ(e.first_line.rfind(c.first_line, 0), 0u) << e.first_line;
    }
}

// The guide is untouched and the next command finds it as it was.
TEST_F(ClosedPipe, TheGuideStaysSound) {
    through_head("export --guide -");
    EXPECT_EQ(tools_test::run({"check", "--dir", guide_->path().string()}).code, 0);
}

}  // namespace
