// The real program in tmux printing the demo guide to printers that fail or stall: it stays
// alive and answers the keyboard, and gives the terminal back as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace {

class PrinterE2E : public e2e::DemoGuideTest {
  protected:
    // Starts the program with `printer` as GUIARADIO_PRINTER; `before` runs in the shell first.
    void start_with(const std::string& printer, const std::string& before = "",
                    std::vector<std::string> env = {}) {
        make_demo(GUIARADIO_DATA);
        env.push_back("GUIARADIO_PRINTER=" + printer);
        start(before + "stty -a > before.txt; '" GUIARADIO
                       "'; echo $? > rc.txt; stty -a > after.txt; echo APP-ENDED; exec sleep 600",
              "TERMINAR", env);
    }
    // From the main menu to the full listing's notice, and Enter to print.
    void print_whole_guide() {
        session_->keys({"i", "Enter"});
        ASSERT_TRUE(session_->wait_for("IMPRESION GUIA DE RADIO")) << session_->screen();
        session_->keys({"Down", "Enter"});
        ASSERT_TRUE(session_->wait_for("Prepare la impresora y")) << session_->screen();
        session_->keys({"Enter"});
    }
    // Back from the notice to the main menu and out; the terminal as it was before.
    void leave_and_expect_clean_end() {
        session_->keys({"Escape"});
        ASSERT_TRUE(session_->wait_gone("Prepare la impresora")) << session_->screen();
        session_->keys({"Escape"});
        ASSERT_TRUE(session_->wait_gone("IMPRESION GUIA DE RADIO")) << session_->screen();
        session_->keys({"Escape"});
        ASSERT_TRUE(session_->wait_for("APP-ENDED")) << session_->screen();
        EXPECT_EQ(e2e::read_file(dir_ + "/rc.txt"), "0\n");
        const std::string before = e2e::read_file(dir_ + "/before.txt");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(e2e::read_file(dir_ + "/after.txt"), before);
        // Off the alternate screen: the shell's own screen shows again, not the program's.
        EXPECT_EQ(session_->screen().find("Prepare la impresora"), std::string::npos)
            << session_->screen();
    }
};

TEST_F(PrinterE2E, FifoWhoseReaderLeavesIsADeviceErrorAndTheProgramGoesOn) {
    // The reader takes 1000 bytes of a listing of some 400 KB and goes.
    start_with("fifo", "mkfifo fifo; (head -c 1000 fifo > taken.prn &); ");
    print_whole_guide();
    ASSERT_TRUE(session_->wait_for("'Broken pipe'")) << session_->screen();
    EXPECT_TRUE(session_->wait_for("Printer fifo"));
    session_->keys({"Escape"});  // abandon
    ASSERT_TRUE(session_->wait_gone("'Broken pipe'")) << session_->screen();
    EXPECT_TRUE(session_->wait_for("Prepare la impresora y"));
    leave_and_expect_clean_end();
}

TEST_F(PrinterE2E, SecondCtrlEscWhileThePrinterTakesNothingKeepsWhatWasTaken) {
    start_with("fifo", "mkfifo fifo; echo $$ > shell.pid; ");
    ASSERT_FALSE(HasFatalFailure());
    // A reader that takes nothing until the listing has been ended.
    const int reader = ::open((dir_ + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    print_whole_guide();
    // The program waits on the printer: every page of the FIFO taken (the last perhaps in part)
    // and the program asleep, several looks in a row (formatting a buffer takes a millisecond).
    const std::string shell = e2e::read_file(dir_ + "/shell.pid");
    const std::string pid = shell.substr(0, shell.find('\n'));
    const std::string child = e2e::read_file("/proc/" + pid + "/task/" + pid + "/children");
    ASSERT_FALSE(child.empty()) << "the program is not running";
    const std::string stat = "/proc/" + child.substr(0, child.find(' ')) + "/stat";
    auto waiting = [&] {
        int n = 0;
        const std::string st = e2e::read_file(stat);
        const auto state = st.find(") ");
        return ::ioctl(reader, FIONREAD, &n) == 0 && n > capacity - 4096 &&
               state != std::string::npos && st[state + 2] == 'S';
    };
    int asleep = 0;
    for (int i = 0; i < 1500 && asleep < 5; ++i) {
        asleep = waiting() ? asleep + 1 : 0;
        ::usleep(10000);
    }
    ASSERT_EQ(asleep, 5) << "the listing never came to wait on the FIFO";
    // Ctrl-Esc twice: the first asks for the page's end, the second ends the listing while its
    // write waits.
    session_->keys({"F10", "F10"});
    // The program closes the printer: the reader finds exactly what it had taken, then the end.
    std::string got;
    char buf[65536];
    for (int i = 0; i < 1500; ++i) {
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (n == 0) break;
        if (n < 0) ::usleep(10000);
    }
    ::close(reader);
    EXPECT_GT(got.size(), static_cast<std::size_t>(capacity - 4096));
    EXPECT_LE(got.size(), static_cast<std::size_t>(capacity));
    const auto r =
        e2e::run({GUIARADIO_DATA, "print", "--dir", dir_, "--output", dir_ + "/all.prn"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(e2e::read_file(dir_ + "/all.prn").compare(0, got.size(), got), 0);
    EXPECT_TRUE(session_->wait_for("Prepare la impresora y"));
    leave_and_expect_clean_end();
}

// The processes `pid` started, and theirs, as far down as they go.
std::vector<std::string> descendants(const std::string& pid) {
    std::vector<std::string> all;
    std::istringstream in(e2e::read_file("/proc/" + pid + "/task/" + pid + "/children"));
    for (std::string child; in >> child;) {
        all.push_back(child);
        for (const std::string& below : descendants(child)) all.push_back(below);
    }
    return all;
}

// Whether process `pid` is still there (a zombie has ended).
bool running(const std::string& pid) {
    const std::string st = e2e::read_file("/proc/" + pid + "/stat");
    const auto at = st.rfind(") ");
    return at != std::string::npos && at + 2 < st.size() && st[at + 2] != 'Z';
}

TEST_F(PrinterE2E, PrinterThatTakesNothingAsksAfterTheTimeout) {
    start_with("|sleep 600", "echo $$ > shell.pid; ", {"GUIARADIO_PRINTER_TIMEOUT=1"});
    print_whole_guide();
    ASSERT_TRUE(session_->wait_for("'the printer is not taking data'")) << session_->screen();
    EXPECT_TRUE(session_->wait_for("Press Enter to retry, Esc to abandon"));
    // The spooler command: the shell the program started, and the sleep the shell started.
    const std::string shell = e2e::read_file(dir_ + "/shell.pid");
    const std::vector<std::string> below = descendants(shell.substr(0, shell.find('\n')));
    ASSERT_GE(below.size(), 2u) << "the program and its command";
    const std::vector<std::string> command(below.begin() + 1, below.end());
    session_->keys({"Enter"});  // wait again: the prompt comes back after another second
    ASSERT_TRUE(session_->wait_gone("not taking data")) << session_->screen();
    ASSERT_TRUE(session_->wait_for("'the printer is not taking data'")) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("not taking data")) << session_->screen();
    leave_and_expect_clean_end();
    // Abandoned: the command ended with everything it started, not left running.
    for (const std::string& pid : command) {
        bool gone = false;
        for (int i = 0; i < 300 && !gone; ++i) {
            gone = !running(pid);
            if (!gone) ::usleep(10000);
        }
        EXPECT_TRUE(gone) << "process " << pid << " of the command still runs";
        if (!gone) ::kill(std::stoi(pid), SIGKILL);
    }
}

TEST_F(PrinterE2E, OwnTerminalIsRefused) {
    start_with("/dev/tty");
    print_whole_guide();
    ASSERT_TRUE(session_->wait_for("'refused: the program's own terminal'")) << session_->screen();
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_gone("refused")) << session_->screen();
    leave_and_expect_clean_end();
}

}  // namespace
