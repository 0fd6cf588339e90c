// Control characters in the data: import refuses them row by row, check warns of one another
// program stored, and export and find show them escaped on a terminal while a file or a pipe
// gets the stored bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/stored_guide.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::files_in;
using tools_test::read_text;
using tools_test::run;

// The first byte a terminal would act on, line ends aside; empty when there is none.
std::string first_control(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7F)
            return "byte " + std::to_string(b) + " at " + std::to_string(i);
    }
    return "";
}

using ControlBytesImport = tools_test::CsvFolderTest;

TEST_F(ControlBytesImport, ARowWithOneIsRefusedNamingItsLineAndField) {
    struct Case {
        bool stats;          // the table is --stats (else --guide)
        std::string text;    // the CSV
        std::string reason;  // after "file:"
    };
    const std::string none = " (a text may hold none)";
    const Case cases[] = {
        {false, "SENAL,NOMBRES\nQA1A,ANA\x1b]0;owned\x07\n",
         "2: NOMBRES: control character \\x1b at character 4" + none},
        {false,
         "SENAL,NOMBRES\nQA1A,\x1b"
         "E\n",
         "2: NOMBRES: control character \\x1b at character 1" + none},
        {false, "SENAL,CALLE\nQA1A,RING\x07\n",
         "2: CALLE: control character \\x07 at character 5" + none},
        {false,
         "SENAL,CALLE\nQA1A,PAGE\x0c"
         "EJECT\n",
         "2: CALLE: control character \\x0c at character 5" + none},
        {false, "SENAL,POBLACION\nQA1A,SAN\tJOSE\n",
         "2: POBLACION: control character \\x09 at character 4" + none},
        {false, "SENAL,POBLACION\nQA1A,SANTIAGO\t\n",
         "2: POBLACION: control character \\x09 at character 9" + none},
        {false, "SENAL,CALLE,CIUDAD\nQA1A,\"LINE1\r\nLINE2\",X\n",
         "2: CALLE: control character \\x0d at character 6" + none},
        {false, "SENAL,CALLE\nQA1A,\"LINE1\nLINE2\"\n",
         "2: CALLE: control character \\x0a at character 6" + none},
        {false, "SENAL,EMAIL1\nQA1A,A\x7f@B\n",
         "2: EMAIL1: control character \\x7f at character 2" + none},
        {false, std::string("SENAL,FAX\nQA1A,1\0002\n", 19),
         "2: FAX: control character \\x00 at character 2" + none},
        // The place counts characters, not bytes: Ñ and É are one each.
        {false, "SENAL,NOMBRES\nQA1A,\xc3\x91\xc3\x89\x1b\n",
         "2: NOMBRES: control character \\x1b at character 3" + none},
        {false,
         "SENAL\nQA1A\nQ\x1b"
         "2B\n",
         "3: SENAL: control character \\x1b at character 2" + none},
        {true, "CAMPO2,REGION\nR1,NORTE\x1b[2J\n",
         "2: REGION: control character \\x1b at character 6" + none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string file = csv("bad.csv", c.text);
        const auto r =
            run({"import", "--dir", data.string(), c.stats ? "--stats" : "--guide", file});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(file + ":" + c.reason + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(first_control(r.err), "") << r.err;
        EXPECT_TRUE(files_in(data).empty());
    }
}

TEST_F(ControlBytesImport, EveryRowWithOneIsReportedAmongTheOtherBadRows) {
    const std::string file = csv("bad.csv",
                                 "SENAL,NOMBRES,LIC\n"
                                 "QA1A,ANA\x07,1\n"
                                 "QA2B,BETO,x\n"
                                 "QA3C,CARLA,3\n"
                                 "QA4D,\"DORA\r\n\",4\n");
    const auto r = run({"import", "--dir", data.string(), "--guide", file});
    EXPECT_EQ(r.code, 1);
    const std::string none = " (a text may hold none)\n";
    EXPECT_EQ(r.err, file + ":2: NOMBRES: control character \\x07 at character 4" + none + file +
                         ":3: LIC: 'x' is not a whole number\n" + file +
                         ":5: NOMBRES: control character \\x0d at character 5" + none +
                         "guiaradio-data import: nothing written\n");
    // Blanks and tabs around a number are still only what surrounds it.
    const auto good = run(
        {"import", "--dir", data.string(), "--guide", csv("good.csv", "SENAL,LIC\nQA1A,\t7 \n")});
    EXPECT_EQ(good.code, 0) << good.err;
}

class ControlBytesStored : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    fs::path data = tmp.path() / "data";
    void SetUp() override {
        // Texts holding control characters, which only another program can have stored.
        fs::create_directory(data);
        GradioRecord odd = tools_test::operator_record("QA1A", "1", "A", "ANA\x1b]0;owned\x07");
        odd.CALLE = "LINE1\r\nLINE2";
        odd.POBLACION = "SAN\tJOSE";
        EstadistRecord region{};
        region.CAMPO2 = "R1";
        region.REGION = "NORTE\x1b[2J";
        tools_test::write_guide_folder(
            data, {tools_test::operator_record("QA2B", "2", "B", "BETO"), odd}, 0, {region});
    }
};

TEST_F(ControlBytesStored, CheckWarnsNamingTheRecordAndEachText) {
    const auto r = run({"check", "--dir", data.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string warning =
        "guiaradio-data check: warning: GRADIO.DAT: record 2 (QA1A): NOMBRES "
        "'ANA\\x1b]0;owned\\x07' holds control character \\x1b at character 4; CALLE "
        "'LINE1\\x0d\\x0aLINE2' holds control character \\x0d at character 6; POBLACION "
        "'SAN\\x09JOSE' holds control character \\x09 at character 4\n";
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("guiaradio-data check: warning: ESTADIST.DAT: record 1: REGION "
                         "'NORTE\\x1b[2J' holds control character \\x1b at character 6\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 warnings (the files are sound"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("record 1 "), std::string::npos) << r.err;
    EXPECT_EQ(first_control(r.err), "") << r.err;
    EXPECT_EQ(run({"check", "--dir", data.string(), "--strict"}).code, 1);
}

TEST(ControlBytesCheck, ManyAreShownTenAndCounted) {
    rt::TempDir tmp;
    std::vector<GradioRecord> guide;
    for (int i = 0; i < 12; ++i) {
        guide.push_back(tools_test::operator_record(("QA1A" + std::to_string(i)).c_str(), "1",
                                                    ("A" + std::to_string(i)).c_str(), "X\x0c"));
    }
    tools_test::write_guide_folder(tmp.path(), guide);
    const auto r = run({"check", "--dir", tmp.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("GRADIO.DAT: and 2 more records with a control character in a text\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("check: 12 warnings"), std::string::npos) << r.err;
}

// Where the tool's standard output goes.
enum class Output { Pipe, Terminal };

// A pseudo terminal in raw mode, so what is written to it arrives as written.
struct Terminal {
    int master = -1, slave = -1;
    std::string name;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        name = ::ptsname(master);
        slave = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ~Terminal() {
        ::close(slave);
        ::close(master);
    }
    // What arrived until nothing more has for a while, or until `done` says the writer ended
    // and all it wrote has been read.
    std::string received(const std::function<bool()>& done = [] { return true; }) {
        std::string got;
        bool ended = false;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN) != 0) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (ended) return got;
            ended = done();
        }
    }
};

// Runs the tool's binary with standard output into a pipe or onto a terminal; what it wrote
// there and its exit status.
std::pair<std::string, int> run_binary(const std::vector<std::string>& args, Output output) {
    std::vector<std::string> all{GUIARADIO_DATA};
    all.insert(all.end(), args.begin(), args.end());
    Terminal terminal;
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t child =
        tools_test::spawn(all, output == Output::Pipe ? fds[1] : terminal.slave, null);
    ::close(null);
    ::close(fds[1]);
    std::string got;
    int status = 0;
    if (output == Output::Pipe) {
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        ::waitpid(child, &status, 0);
    } else {
        got = terminal.received([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    }
    ::close(fds[0]);
    return {got, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

const std::string kHeader =
    "LIC,C,CL,VENCI,SENAL,SUFIJO,ZONA,NOMBRES,CALLE,AP_PAT,AP_MAT,POBLACION,RADIOCLUB,DR,CASILLA,"
    "CIUDAD,EMAIL1,EMAIL2,TELEFONO,FAX,NACIM\r\n";
const std::string kPlainRow = "0,,,,QA2B,B,2,BETO,,,,,,,,,,,,,\r\n";
// The stored bytes, in CSV as import reads it.
const std::string kStoredRow =
    "0,,,,QA1A,A,1,ANA\x1b]0;owned\x07,\"LINE1\r\nLINE2\",,,SAN\tJOSE,,,,,,,,,\r\n";
// The same row as a terminal shows it.
const std::string kShownRow =
    "0,,,,QA1A,A,1,ANA\\x1b]0;owned\\x07,LINE1\\x0d\\x0aLINE2,,,SAN\\x09JOSE,,,,,,,,,\r\n";

TEST_F(ControlBytesStored, APipeGetsTheStoredBytesAndATerminalThemEscaped) {
    struct Case {
        Output output;
        std::string row;     // of the operator whose texts hold control characters
        std::string region;  // the start of the statistics' row
    };
    for (const Case& c : {Case{Output::Pipe, kStoredRow, "\r\n0,R1,0,NORTE\x1b[2J,,,0,"},
                          Case{Output::Terminal, kShownRow, "\r\n0,R1,0,NORTE\\x1b[2J,,,0,"}}) {
        SCOPED_TRACE(c.output == Output::Pipe ? "pipe" : "terminal");
        const auto exported =
            run_binary({"export", "--dir", data.string(), "--guide", "-"}, c.output);
        EXPECT_EQ(exported.second, 0);
        EXPECT_TRUE(exported.first == kHeader + kPlainRow + c.row) << exported.first;
        const auto stats = run_binary({"export", "--dir", data.string(), "--stats", "-"}, c.output);
        EXPECT_EQ(stats.second, 0);
        EXPECT_NE(stats.first.find(c.region), std::string::npos) << stats.first;
        const auto found =
            run_binary({"find", "--dir", data.string(), "--format", "csv", "QA1A"}, c.output);
        EXPECT_EQ(found.second, 0);
        EXPECT_TRUE(found.first == kHeader + c.row) << found.first;
        // The aligned lines were shown escaped already, wherever they went.
        EXPECT_EQ(run_binary({"find", "--dir", data.string(), "QA1A"}, c.output).first,
                  "QA1A    ANA\\x1b]0;owned\\x07" + std::string(36 - 13, ' ') + "  SAN\\x09JOSE\n");
    }
}

TEST_F(ControlBytesStored, AFileGetsTheStoredBytesAndATerminalNamedAsOneThemEscaped) {
    const fs::path file = tmp.path() / "g.csv";
    ASSERT_EQ(run({"export", "--dir", data.string(), "--guide", file.string()}).code, 0);
    EXPECT_TRUE(read_text(file) == kHeader + kPlainRow + kStoredRow) << read_text(file);
    Terminal named;
    const auto r = run({"export", "--dir", data.string(), "--guide", named.name});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(named.received() == kHeader + kPlainRow + kShownRow);
}

// list's rows as CSV go the same way: escaped onto a terminal it is told to write to, kept in a
// file.
TEST_F(ControlBytesStored, ListRowsOnANamedTerminalAreEscapedAndInAFileKept) {
    const fs::path file = tmp.path() / "list.csv";
    ASSERT_EQ(run({"list", "--dir", data.string(), "expired", "--format", "csv", "--output",
                   file.string()})
                  .code,
              0);
    EXPECT_NE(read_text(file).find("ANA\x1b]0;owned\x07"), std::string::npos) << read_text(file);
    Terminal named;
    const auto r =
        run({"list", "--dir", data.string(), "expired", "--format", "csv", "--output", named.name});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string got = named.received();
    EXPECT_NE(got.find("ANA\\x1b]0;owned\\x07"), std::string::npos) << got;
    EXPECT_EQ(got.find('\x1b'), std::string::npos) << got;
}

}  // namespace
