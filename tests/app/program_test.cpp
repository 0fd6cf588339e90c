// The program's command line: --help and --version, any other argument refused, and a clear
// message when it is not started on a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "product/version.h"
#include "runtime/isam/fixture.h"
#include "tests/support/screen_test.h"
#include "tests/support/version_text.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the program in an empty folder with input from /dev/null and output to files.
Outcome run_program(const std::string& args) {
    rt::TempDir dir;
    const std::string out = (dir.path() / "out").string();
    const std::string err = (dir.path() / "err").string();
    const std::string command = "cd '" + dir.path().string() + "' && '" GUIARADIO_BINARY "' " +
                                args + " </dev/null >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, rt::test::read_file(out),
            rt::test::read_file(err)};
}

// --help ends with where to report problems; --version is the GNU text: name and version,
// copyright, licence, no warranty.
TEST(CommandLine, HelpAndVersion) {
    const Outcome help = run_program("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: guiaradio"), std::string::npos);
    EXPECT_NE(help.out.find("GUIARADIO_PRINTER"), std::string::npos);
    EXPECT_EQ(rt::test::help_ending_fault(help.out), "");
    EXPECT_EQ(help.err, "");
    const Outcome version = run_program("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(rt::test::version_text_fault(version.out, "guiaradio"), "");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(run_program("--mono --help").out, help.out);
}

TEST(CommandLine, RefusesArguments) {
    for (const char* args : {"--help --version", "-x", ". GRADIO.DAT", "--dir . --mono x"}) {
        const Outcome o = run_program(args);
        EXPECT_EQ(o.status, 2) << args;
        EXPECT_EQ(o.out, "") << args;
        EXPECT_NE(o.err.find("unexpected argument"), std::string::npos) << args;
    }
}

// A folder named with --dir D, --dir=D or D alone that cannot hold a guide is named as such, in
// one line, before the terminal is touched.
TEST(CommandLine, NamesAFolderMistake) {
    struct Case {
        const char* args;
        const char* err;
    };
    const Case cases[] = {
        {"GRADIO.DAT", "guiaradio: folder 'GRADIO.DAT' does not exist\n"},
        {"--mono --dir nowhere", "guiaradio: folder 'nowhere' does not exist\n"},
        {"--dir=nowhere", "guiaradio: folder 'nowhere' does not exist\n"},
        {"/dev/null", "guiaradio: '/dev/null' is not a folder\n"},
        {"--dir", "guiaradio: --dir needs a folder (see guiaradio --help)\n"},
        {"--dir=", "guiaradio: --dir needs a folder (see guiaradio --help)\n"},
        {"--dir a --dir b", "guiaradio: more than one folder given (see guiaradio --help)\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = run_program(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
    }
}

// Without a terminal it says so and touches nothing: no screen codes, no files.
TEST(CommandLine, NeedsATerminal) {
    for (const char* args : {"", "--mono", "--dir .", "."}) {
        const Outcome o = run_program(args);
        EXPECT_EQ(o.status, 1) << args;
        EXPECT_EQ(o.out, "") << args;
        EXPECT_EQ(o.err,
                  "guiaradio: needs a terminal: standard input and output must be a terminal\n")
            << args;
    }
}

}  // namespace
