// The terminal console against a terminal played by the test: the demo runs on a pseudo
// terminal whose every output byte the test sees and whose answers the test chooses. This
// checks what tmux cannot show: the kitty keyboard protocol and the order of the sequences that
// set up and undo modified-key reporting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace {

// What the console asks a terminal at its start: the kitty keyboard flags, then the device.
constexpr std::string_view kQuery = "\x1b[?u\x1b[c";

class PtyDemo {
  public:
    explicit PtyDemo(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        dir_ = e2e::make_temp_dir();
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const std::string slave = ::ptsname(master_);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        const std::string log = dir_ + "/log.txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0) ::_exit(126);
            ::ioctl(fd, TIOCSCTTY, 0);
            ::ioctl(fd, TIOCSWINSZ, &ws);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(CONSOLE_DEMO, CONSOLE_DEMO, log.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PtyDemo() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        e2e::remove_tree(dir_);
    }

    // The start as most terminals answer it: the query read, a device reply without the kitty's
    // answer sent, and the demo's first screen drawn.
    bool start_answered() {
        if (!read_until(kQuery)) return false;
        send("\x1b[?62c");
        return read_until("Console demo");
    }

    // Reads output until it contains `text` after `from`; false after the timeout.
    bool read_until(std::string_view text, std::size_t from = 0, int timeout_ms = 15000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= until) return false;
            if (!read_some(50)) return out_.find(text, from) != std::string::npos;
        }
        return true;
    }
    void send(std::string_view bytes) {
        [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size());
    }
    // Sends bytes larger than the terminal's buffers: what the demo draws meanwhile is read,
    // so neither side waits on the other.
    bool send_all(std::string_view bytes, int timeout_ms = 60000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!bytes.empty()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            pollfd p{master_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (p.revents & POLLIN) read_some(0);
            if (p.revents & POLLOUT) {
                const ssize_t n = ::write(master_, bytes.data(), bytes.size());
                if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        return true;
    }
    // Reads until the demo has ended; its wait status.
    int finish() {
        while (read_some(50)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return status;
    }
    std::string log() const { return e2e::read_file(dir_ + "/log.txt"); }
    bool wait_log(std::string_view text, int timeout_ms = 15000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (log().find(text) != std::string::npos) return true;
            read_some(25);
        }
        return log().find(text) != std::string::npos;
    }
    const std::string& out() const { return out_; }

  private:
    // False at the end of output (the demo closed the terminal).
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return true;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string out_;
};

constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";

TEST(PtyConsole, KittyTerminalGetsTheKittyProtocolAndItsUndo) {
    PtyDemo t;
    ASSERT_TRUE(t.read_until(kQuery));
    t.send("\x1b[?0u\x1b[?62;22c");
    ASSERT_TRUE(t.read_until("\x1b[>1u"));
    ASSERT_TRUE(t.read_until("Console demo"));
    EXPECT_EQ(t.out().find("\x1b[>4;2m"), std::string::npos);
    // Keys as a kitty terminal sends them.
    t.send("\x1b[99;5u");
    EXPECT_TRUE(t.wait_log("\n300\n"));
    t.send("\x1b[13;5u");
    EXPECT_TRUE(t.wait_log("\n280\n"));
    t.send("\x1b[81;2u");  // Shift-q as the protocol reports it: 'Q', which ends the demo
    EXPECT_TRUE(WIFEXITED(t.finish()));
    const std::string& o = t.out();
    const auto undo = o.rfind("\x1b[<u");
    ASSERT_NE(undo, std::string::npos);
    EXPECT_GT(undo, o.find("\x1b[>1u"));
    EXPECT_LT(undo, o.rfind(kLeaveAltScreen));  // popped while still on the alternate screen
}

TEST(PtyConsole, OtherTerminalGetsModifyOtherKeysAndItsUndo) {
    PtyDemo t;
    ASSERT_TRUE(t.read_until(kQuery));
    t.send("\x1b[?62;22c");
    ASSERT_TRUE(t.read_until("\x1b[>4;2m"));
    ASSERT_TRUE(t.read_until("Console demo"));
    t.send("\x1b[27;5;106~");  // Ctrl-J as modifyOtherKeys reports it
    EXPECT_TRUE(t.wait_log("\n280\n"));
    t.send("Q");
    EXPECT_TRUE(WIFEXITED(t.finish()));
    const std::string& o = t.out();
    EXPECT_EQ(o.find("\x1b[>1u"), std::string::npos);
    const auto undo = o.rfind("\x1b[>4m");
    ASSERT_NE(undo, std::string::npos);
    EXPECT_LT(undo, o.rfind(kLeaveAltScreen));
}

TEST(PtyConsole, SilentTerminalStillStarts) {
    PtyDemo t;
    ASSERT_TRUE(t.read_until(kQuery));
    // No answer at all: after its wait the console goes on with modifyOtherKeys.
    ASSERT_TRUE(t.read_until("\x1b[>4;2m"));
    ASSERT_TRUE(t.read_until("Console demo"));
    t.send("Q");
    EXPECT_TRUE(WIFEXITED(t.finish()));
}

TEST(PtyConsole, KeysTypedDuringTheQueryAreKept) {
    PtyDemo t;
    ASSERT_TRUE(t.read_until(kQuery));
    t.send("ab\x1b[?62c");
    ASSERT_TRUE(t.read_until("Console demo"));
    EXPECT_TRUE(t.wait_log("\n97\n98\n"));
    t.send("Q");
    t.finish();
}

// Ctrl-Z (or SIGTSTP from outside) without a shell to continue the program: the terminal is
// handed back and taken again at once, in the right order, and the screen is drawn again.
TEST(PtyConsole, SuspendGivesTheTerminalBackAndTakesItAgain) {
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTSTP" : "Ctrl-Z");
        PtyDemo t;
        ASSERT_TRUE(t.start_answered());
        const std::size_t mark = t.out().size();
        if (by_signal) {
            ASSERT_EQ(::kill(std::stoi(t.log().substr(4)), SIGTSTP), 0);
        } else {
            t.send("\x1a");
        }
        // Each sequence is waited for after the one before it: the screen may be drawn again
        // before key reporting is asked for once more, so no one of them marks the end.
        std::size_t at = mark;
        for (const std::string_view seq :
             {std::string_view("\x1b[>4m"), kLeaveAltScreen, std::string_view("\x1b[?1049h"),
              std::string_view("\x1b[>4;2m")}) {
            ASSERT_TRUE(t.read_until(seq, at)) << t.out().substr(mark);
            at = t.out().find(seq, at) + seq.size();
        }
        ASSERT_TRUE(t.read_until("Console demo", mark));
        t.send("x");
        EXPECT_TRUE(t.wait_log("\n120\n"));
        t.send("Q");
        t.finish();
    }
}

// Ctrl-Z while the start still waits for the terminal's answers: the resume does not ask for
// key reporting of its own, so the kitty protocol chosen afterwards is the only one to undo.
TEST(PtyConsole, SuspendDuringTheStartAsksForOneProtocolOnly) {
    PtyDemo t;
    ASSERT_TRUE(t.read_until(kQuery));
    t.send("\x1a");
    ASSERT_TRUE(t.read_until(kLeaveAltScreen));  // handed back (and at once taken again)
    t.send("\x1b[?0u\x1b[?62c");
    ASSERT_TRUE(t.read_until("Console demo"));
    t.send("Q");
    t.finish();
    EXPECT_EQ(t.out().find("\x1b[>4;2m"), std::string::npos);
    EXPECT_NE(t.out().find("\x1b[>1u"), std::string::npos);
}

// Stopped and continued by someone else (SIGSTOP, SIGCONT): the screen is drawn again in full,
// since the terminal may have been used in between.
TEST(PtyConsole, ContinuedAfterAStopRepaints) {
    PtyDemo t;
    ASSERT_TRUE(t.start_answered());
    const int pid = std::stoi(t.log().substr(4));
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const std::size_t mark = t.out().size();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_TRUE(t.read_until("Console demo", mark));
    t.send("Q");
    t.finish();
}

// A burst of keys far larger than one read, while the program is busy after each key: a
// sequence cut between two reads is completed from the bytes already waiting, never taken for a
// lone Esc followed by text. Every key of every kind comes through once, in order.
TEST(PtyConsole, KeyBurstsWhileBusyLoseAndSplitNoKey) {
    struct Sent {
        std::string_view bytes;
        int code;
    };
    const Sent kinds[] = {
        {"\x1b[B", 269},        {"\x1bOA", 262},        {"\x1b[C", 266},
        {"\x1bOD", 265},        {"\x1b[6~", 270},       {"\x1b[5;5~", 284},
        {"\x1bOP", 301},        {"\x1b[15~", 305},      {"\x1b[24~", 312},
        {"\x1b[13;5u", 280},    {"\x1b[102;5u", 325},   {"\x1b[57419;5u", 283},
        {"\x1b[27;5;13~", 280}, {"\x1b[1;5D", 285},     {"\x1b[97;3u", 350},
        {"\xc3\xb1", 0xA4},     {"\xc3\xa9", 0x82},     {"\xe2\x95\x94", 0xC9},
        {"\x1b[233u", 0x82},    {"\x1b[27;2;33~", '!'}, {"z", 'z'},
    };
    std::string burst;
    std::string want;
    auto add = [&](const Sent& k) {
        burst += k.bytes;
        want += std::to_string(k.code) + "\n";
    };
    // 85 Downs fill a read of 256 bytes but for the ESC of the 86th.
    for (int i = 0; i < 86; ++i) add(kinds[0]);
    for (int i = 86; i < 500; ++i) add(kinds[static_cast<std::size_t>(i * 5) % std::size(kinds)]);
    add({"Q", 'Q'});

    PtyDemo t({std::pair<std::string, std::string>("CONSOLE_DEMO_KEY_MS", "5")});
    ASSERT_TRUE(t.start_answered());
    ASSERT_TRUE(t.send_all(burst));
    EXPECT_TRUE(WIFEXITED(t.finish()));
    const std::string log = t.log();
    EXPECT_EQ(log.substr(log.find('\n') + 1), want);
}

TEST(PtyConsole, PeekingAndTimedWaitsLoseNoKey) {
    PtyDemo t;
    ASSERT_TRUE(t.start_answered());
    t.send("P");
    ASSERT_TRUE(t.read_until("PEEKING"));
    t.send("x");
    EXPECT_TRUE(t.wait_log("peek 120\n120\n"));
    // A lone Esc is seen by a peek once its delay has passed, and still read after.
    t.send("P");
    ASSERT_TRUE(t.wait_log("\n80\n"));
    t.send("\x1b");
    EXPECT_TRUE(t.wait_log("peek 256\n256\n"));
    t.send("w");
    EXPECT_TRUE(t.wait_log("\n119\nwait 0\n"));
    t.send("W");
    ASSERT_TRUE(t.wait_log("\n87\n"));
    t.send("y");
    EXPECT_TRUE(t.wait_log("wait 1\n121\n"));
    t.send("Q");
    t.finish();
}

// ESCDELAY lengthens the wait for what follows an ESC: ESC and "[A" a tenth of a second apart
// are still one Up.
TEST(PtyConsole, EscDelayComesFromTheEnvironment) {
    PtyDemo t({std::pair<std::string, std::string>("ESCDELAY", "5000")});
    ASSERT_TRUE(t.start_answered());
    t.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.send("[A");
    t.send("Q");
    t.finish();
    EXPECT_EQ(t.log().substr(t.log().find('\n') + 1), "262\n81\n");
}

// After the first drawing only what changed is sent: a key changes one row of the demo.
TEST(PtyConsole, OnlyChangedCellsAreSent) {
    PtyDemo t;
    ASSERT_TRUE(t.start_answered());
    t.send("x");
    ASSERT_TRUE(t.read_until("last key 120"));
    const std::size_t mark = t.out().size();
    t.send("y");
    EXPECT_TRUE(t.wait_log("\n121\n"));
    t.send("Q");
    t.finish();
    // The new digit, then the way out: far from the thousands of bytes of a whole screen.
    const std::string since = t.out().substr(mark);
    EXPECT_LT(since.size(), 300u) << since;
    EXPECT_NE(since.find('1'), std::string::npos);
}

TEST(PtyConsole, FatalSignalUndoesEverything) {
    PtyDemo t;
    ASSERT_TRUE(t.start_answered());
    const std::size_t mark = t.out().size();
    const auto lines = t.log();
    const int pid = std::stoi(lines.substr(4));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = t.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const std::string after = t.out().substr(mark);
    const auto undo = after.find("\x1b[>4m");
    ASSERT_NE(undo, std::string::npos) << after;
    EXPECT_LT(undo, after.find(kLeaveAltScreen));
    EXPECT_NE(after.find("\x1b[?25h"), std::string::npos);  // the cursor shown again
}

}  // namespace
