// The printer device: files appended to, pipes to commands, and failures reaching the handler.
#include "runtime/report/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

using report_test::read_all;
using report_test::TempFolder;

// Records every reason and answers from a script (the last answer repeats).
struct Handler {
    std::vector<std::string> reasons;
    // Must hold at least one answer; the default abandons at the first failure.
    std::vector<bool> answers{false};
    // The callback points at this object, so the Handler has to outlive the printer's use of it;
    // the tests declare it first.
    rt::DeviceErrorHandler fn() {
        return [this](std::string_view why) {
            reasons.emplace_back(why);
            // The reason has just been added, so the count is at least 1. With answers {true,
            // false}, the first reason takes index 0, the second index 1, and a third min(3, 2) -
            // 1 = 1 again.
            return answers[std::min(reasons.size(), answers.size()) - 1];
        };
    }
};

std::string every_byte() {
    std::string s;
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256. The zero
    // byte, LF and CR are all in the string, so text conversion or a C-string copy on the way
    // would show.
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(Printer, SettingDefaultsToPrnWhenUnsetOrEmpty) {
    struct Case {
        const char* value;
        std::string expected;
    };
    for (const Case& c : {Case{nullptr, "PRN"}, Case{"", "PRN"},
                          Case{"/dev/usb/lp0", "/dev/usb/lp0"}, Case{"|lp -o raw", "|lp -o raw"}}) {
        // Unset and set to empty are separate cases, and setenv cannot be given a null value.
        if (c.value) {
            setenv("GUIARADIO_PRINTER", c.value, 1);
        } else {
            unsetenv("GUIARADIO_PRINTER");
        }
        EXPECT_EQ(rt::standard_printer_setting(), c.expected) << (c.value ? c.value : "(unset)");
    }
    unsetenv("GUIARADIO_PRINTER");
}

TEST(Printer, FileIsCreatedThenAppendedToWithBytesUnchanged) {
    TempFolder tmp;
    const std::string path = tmp.file("spool");
    // A new printer on each run: the second has to open the existing file at its end, giving 512
    // bytes and not 256.
    for (int run = 0; run < 2; ++run) {
        rt::Printer p(path, nullptr);
        ASSERT_TRUE(p.open());
        EXPECT_TRUE(p.write(every_byte()));
        EXPECT_TRUE(p.close());
    }
    EXPECT_EQ(read_all(path), every_byte() + every_byte());
}

TEST(Printer, PipeCommandReceivesBytesUnchanged) {
    TempFolder tmp;
    const std::string path = tmp.file("piped");
    Handler h;
    rt::Printer p("|cat > '" + path + "'", h.fn());
    EXPECT_TRUE(p.write(every_byte()));  // opens on first use
    EXPECT_TRUE(p.close());              // waits for the command
    EXPECT_EQ(read_all(path), every_byte());
    EXPECT_TRUE(h.reasons.empty());
}

// Opening a FIFO for writing without blocking fails with ENXIO when nobody reads it, whereas a
// blocking open would wait for a reader. Two equal reasons stand for the first try and the one
// retry.
TEST(Printer, FifoWithoutReaderIsADeviceErrorNotAHang) {
    TempFolder tmp;
    const std::string path = tmp.file("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Handler h;
    h.answers = {true, false};  // retry once, then abandon
    rt::Printer p(path, h.fn());
    EXPECT_FALSE(p.open());
    EXPECT_EQ(h.reasons, (std::vector<std::string>{std::strerror(ENXIO), std::strerror(ENXIO)}));
    EXPECT_TRUE(p.abandoned());
}

TEST(Printer, FifoWithReaderGetsTheBytesAndWritesWait) {
    TempFolder tmp;
    const std::string path = tmp.file("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reading end comes first, since the printer's open fails without it. O_NONBLOCK lets this
    // open succeed before there is a writer.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    rt::Printer p(path, nullptr);
    ASSERT_TRUE(p.open());
    // A write larger than the FIFO holds blocks until the reader has drained it.
    const std::string big(1 << 20, 'x');
    std::string got;
    std::thread drain([&] {
        pollfd fd{reader, POLLIN, 0};
        char buf[4096];
        // Stops on the number of bytes, not on the writer's end, so this thread can be joined
        // before the printer is closed.
        while (got.size() < big.size() && ::poll(&fd, 1, -1) > 0) {
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
    });
    EXPECT_TRUE(p.write(big));
    drain.join();
    EXPECT_TRUE(p.close());
    ::close(reader);
    EXPECT_EQ(got, big);
}

// The command starts, so open succeeds, and the failure comes later. Depending on timing, a write
// meets the closed pipe or close collects the exit status, so either reason is accepted, but only
// one of them, since the handler abandons.
TEST(Printer, CommandThatFailsReachesTheHandlerOnce) {
    Handler h;
    rt::Printer p("|exit 3", h.fn());
    ASSERT_TRUE(p.open());
    p.write("\x0A\x0D\x0F\x0D\x0A\x0D");  // may land in the pipe before the command ends
    p.write("more");
    EXPECT_FALSE(p.close());
    ASSERT_EQ(h.reasons.size(), 1u);
    EXPECT_TRUE(h.reasons[0] == "Broken pipe" ||
                h.reasons[0] == "printer command failed (exit status 3)")
        << h.reasons[0];
}

TEST(Printer, HandlerIsToldWhetherRetryingCanHelp) {
    struct Case {
        std::string setting;
        bool retry_possible;  // when the (only) failure reaches the handler
    };
    TempFolder tmp;
    for (const Case& c : {Case{tmp.file("missing/PRN"), true}, Case{"/dev/full", true},
                          Case{"|cat > /dev/null; exit 3", true}, Case{"/dev/tty", false}}) {
        SCOPED_TRACE(c.setting);
        std::vector<bool> seen;
        rt::Printer* device = nullptr;
        rt::Printer p(c.setting, [&](std::string_view) {
            seen.push_back(device->retry_possible());
            return false;
        });
        device = &p;
        p.write("bytes");
        EXPECT_FALSE(p.close());
        EXPECT_EQ(seen, std::vector<bool>{c.retry_possible});
    }
}

// That the test goes on at all shows that SIGPIPE did not end the process. The later write and
// close fail without a second reason.
TEST(Printer, ReaderThatLeavesGivesBrokenPipeNotASignal) {
    Handler h;
    rt::Printer p("|exit 0", h.fn());
    EXPECT_FALSE(p.write(std::string(1 << 20, 'x')));  // more than any pipe holds
    ASSERT_EQ(h.reasons.size(), 1u);
    EXPECT_EQ(h.reasons[0], "Broken pipe");
    EXPECT_FALSE(p.write("x"));  // abandoned: fails at once
    EXPECT_EQ(h.reasons.size(), 1u);
    EXPECT_FALSE(p.close());
}

// Three answers, three attempts: /dev/full opens normally but refuses every write. The false ends
// it, and neither write nor open asks again.
TEST(Printer, RetriesUntilAbandonedThenFailsWithoutAsking) {
    Handler h;
    h.answers = {true, true, false};
    rt::Printer p("/dev/full", h.fn());
    EXPECT_FALSE(p.write("line\x0D\x0A"));
    EXPECT_EQ(h.reasons, (std::vector<std::string>(3, "No space left on device")));
    EXPECT_TRUE(p.abandoned());
    EXPECT_FALSE(p.write("next"));
    EXPECT_FALSE(p.open());
    EXPECT_EQ(h.reasons.size(), 3u);
}

// The handler creates the missing folder before it answers true, so the retry inside the same
// write can create the file and deliver the bytes.
TEST(Printer, OpenFailureCanBeMendedAndRetried) {
    TempFolder tmp;
    const std::filesystem::path dir = tmp.path() / "later";
    const std::string path = (dir / "PRN").string();
    std::vector<std::string> reasons;
    rt::Printer p(path, [&](std::string_view why) {
        reasons.emplace_back(why);
        std::filesystem::create_directory(dir);
        return true;
    });
    EXPECT_TRUE(p.write("ok"));
    EXPECT_TRUE(p.close());
    EXPECT_EQ(reasons, std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(read_all(path), "ok");
}

TEST(Printer, GivenDescriptorIsWrittenButNotClosed) {
    TempFolder tmp;
    const std::string path = tmp.file("out");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    {
        rt::Printer p(fileno(f), "out", nullptr);
        EXPECT_TRUE(p.write("abc"));
        EXPECT_TRUE(p.close());
    }
    // Both writers share one file position, so the "d" lands after "abc".
    EXPECT_EQ(std::fputs("d", f), 1);  // still open
    // Also flushes the "d" out of the stream's buffer, so it has to come before the file is read
    // back.
    std::fclose(f);
    EXPECT_EQ(read_all(path), "abcd");
}

}  // namespace

namespace {

// A pseudo-terminal stands in for a printer on a terminal line: the printer opens the slave side
// and the test reads from the master what really came out.
TEST(Printer, TerminalDeviceGetsRawOutputWhileOpenAndItsModesBack) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    // Looks at the modes through a descriptor of its own, so it sees the state of the device
    // itself and not the printer's idea of it. O_NOCTTY keeps the slave from becoming the test's
    // controlling terminal.
    auto opost = [&] {
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(fd, &t);
        ::close(fd);
        return (t.c_oflag & OPOST) != 0;
    };
    ASSERT_TRUE(opost());
    {
        rt::Printer p(slave, nullptr);
        ASSERT_TRUE(p.open());
        p.set_raw(true);
        EXPECT_FALSE(opost());
        EXPECT_TRUE(p.write("\x0A\x0D"));
        char got[8] = {};
        // With output processing on, the LF would come out as CR LF and the read would give three
        // bytes.
        EXPECT_EQ(::read(master, got, sizeof got), 2);  // no CR added before the LF
        EXPECT_EQ(std::string(got, 2), "\x0A\x0D");
        p.set_raw(false);
        EXPECT_TRUE(opost());
        // Left raw on purpose, so that leaving the scope has modes to restore.
        p.set_raw(true);
    }  // closing gives the modes back too
    EXPECT_TRUE(opost());
    ::close(master);
}

}  // namespace
