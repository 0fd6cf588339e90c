// Printers that fail or stall, made to happen: a FIFO whose reader leaves or stops reading, a
// command that ends or never reads, and settings that name files that are not printers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/report/printer.h"
#include "tests/report/paused_fifo.h"
#include "tests/report/temp_folder.h"

namespace {

using report_test::PausedFifo;
using report_test::read_all;
using report_test::TempFolder;

// The step of 7 spells the same 26 letters over and over, and i / 251 moves them on by one letter
// every 251 bytes, so a block lost, repeated or out of place shows in a comparison. Index 0 gives
// 'a', index 1 'h'; index 251 gives (1757 + 1) % 26 = 16, 'q', where the plain cycle would give
// 'p'.
std::string pattern(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// An empty part counts as a prefix of anything, so a caller that needs some bytes to have arrived
// has to check that separately.
bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// A keyboard for the printer's waits: the descriptor is polled in short steps, and after
// `quiet_steps` of them a key is "typed", whose handling ends the output when `ends` is true.
struct FakeKeyboard {
    // With 5, the sixth quiet poll in a row is the key: at most 20 ms each, so about 120 ms of
    // stall.
    int quiet_steps = 5;
    int steps = 0;
    // Atomic because a reader thread may watch it while the writing thread counts; steps is
    // touched only from the printer's waits.
    std::atomic<int> keys_taken = 0;
    // Gives the printer two callbacks. The first waits on the descriptor and is true only when a
    // key is due; false means either that the descriptor is ready or that a short step passed
    // quietly. The second takes the key, restarts the quiet count and tells whether the output
    // ends. Both point into this object, so it has to be alive whenever the printer waits.
    rt::PrinterWatch watch(bool ends = true) {
        return {[this](int fd, short events, int ms) {
                    pollfd p{fd, events, 0};
                    if (::poll(&p, 1, std::min(ms, 20)) > 0) return false;
                    return ++steps > quiet_steps;
                },
                [this, ends] {
                    ++keys_taken;
                    steps = 0;
                    return ends;
                }};
    }
};

// The handler runs inside write: it brings a reader back and answers true, so the same call opens
// the FIFO again and sends "second" whole. One reason in the list means that a single retry was
// enough.
TEST(PrinterFault, FifoWhoseReaderLeavesIsBrokenPipeAndRetryOpensItAgain) {
    PausedFifo fifo;
    std::vector<std::string> reasons;
    rt::Printer p(fifo.path(), [&](std::string_view why) {
        reasons.emplace_back(why);
        fifo.open_reader();  // a new reader comes before the retry
        return true;
    });
    ASSERT_TRUE(p.write("first"));
    EXPECT_EQ(fifo.drain(false), "first");
    fifo.close_reader();
    EXPECT_TRUE(p.write("second"));  // the program is still here: no SIGPIPE
    EXPECT_EQ(reasons, std::vector<std::string>{std::strerror(EPIPE)});
    EXPECT_TRUE(p.close());
    // Draining to the end has to follow close: while the writer stays open, drain(true) goes on
    // polling for more.
    EXPECT_EQ(fifo.drain(true), "second");
}

// The flag file tells the two runs apart: the first finds none, creates it and exits, the second
// finds it and copies its input to the out file.
TEST(PrinterFault, CommandThatEndedIsStartedAgainOnRetry) {
    TempFolder tmp;
    const std::string flag = tmp.file("flag"), out = tmp.file("out");
    // The first command ends at once without reading; the one started on retry takes the rest.
    rt::Printer p(
        "|if [ -e '" + flag + "' ]; then cat > '" + out + "'; else touch '" + flag + "'; fi",
        [&](std::string_view) { return true; });
    // One MiB is more than the pipe takes unread, so the write cannot finish before the first
    // command's end is noticed.
    const std::string data = pattern(1 << 20);
    EXPECT_TRUE(p.write(data));
    EXPECT_TRUE(p.close());
    const std::string got = read_all(out);
    ASSERT_FALSE(got.empty());
    // Bytes already in the first command's pipe are gone with it, so the output is compared with
    // the tail of the data, as long as what arrived, and not with the whole.
    EXPECT_EQ(data.compare(data.size() - got.size(), got.size(), got), 0) << "not the rest";
}

// What the command writes to stderr leads the reason and its exit status or signal closes it; a
// silent command gets "printer command failed" instead. The shell puts its own words before "not
// found", so that case leaves the beginning open.
TEST(PrinterFault, SpoolerWordsAreThePartOfTheReasonShown) {
    struct Case {
        std::string command;
        std::string begins;  // the reason begins with this
        std::string ends;    // and ends with this
    };
    const std::vector<Case> cases = {
        {"cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1",
         "lp: The printer or class does not exist.", " (exit status 1)"},
        {"no-such-spooler-here -o raw", "", "no-such-spooler-here: not found (exit status 127)"},
        {"cat > /dev/null; echo first >&2; echo second >&2; kill -9 $$", "first", " (signal 9)"},
        {"cat > /dev/null; exit 2", "printer command failed", " (exit status 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> reasons;
        rt::Printer p("|" + c.command, [&](std::string_view why) {
            reasons.emplace_back(why);
            return false;
        });
        // The result is left unchecked: a command that does not read may end before or after these
        // few bytes land in its pipe. The failure has to be known by close at the latest.
        p.write("a few bytes");
        EXPECT_FALSE(p.close());
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_EQ(reasons[0].rfind(c.begins, 0), 0u) << reasons[0];
        // Without this check a reason shorter than the expected ending would make the subtraction
        // below wrap around.
        ASSERT_GE(reasons[0].size(), c.ends.size());
        EXPECT_EQ(reasons[0].substr(reasons[0].size() - c.ends.size()), c.ends) << reasons[0];
    }
}

TEST(PrinterFault, SecondKeyThatEndsTheOutputWhileAWriteWaitsKeepsWhatWasTaken) {
    PausedFifo fifo;
    int calls = 0;
    rt::Printer p(fifo.path(), [&](std::string_view) { return ++calls, false; });
    FakeKeyboard keyboard;
    p.watch(keyboard.watch());
    const std::string data = pattern(1 << 20);  // far more than the FIFO holds
    EXPECT_FALSE(p.write(data));
    EXPECT_TRUE(p.end_asked());
    EXPECT_TRUE(p.interrupted());
    EXPECT_TRUE(p.abandoned());
    EXPECT_EQ(keyboard.keys_taken, 2);  // the first only asks for the end at the page end
    EXPECT_FALSE(p.put("more"));
    EXPECT_FALSE(p.write("more"));
    EXPECT_FALSE(p.close());
    EXPECT_EQ(calls, 0);  // ended by the user: no device-error prompt
    const std::string got = fifo.drain(true);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), data.size());
    EXPECT_TRUE(is_prefix(got, data));
}

TEST(PrinterFault, KeyThatEndsTheOutputWhileASlowPrinterTakesDataLetsItTakeEverything) {
    PausedFifo fifo;
    rt::Printer p(fifo.path(), [](std::string_view) { return false; });
    // One key that ends the output, typed at the printer's first wait; after it the writes
    // wait on the printer alone.
    std::atomic<int> waits = 0;
    p.watch({[&](int fd, short events, int ms) {
                 if (++waits == 1) return true;
                 pollfd pfd{fd, events, 0};
                 ::poll(&pfd, 1, ms);
                 return false;
             },
             [] { return true; }});
    const std::string data = pattern(1 << 20);
    std::string got;
    std::thread printer([&] {
        while (waits == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got = fifo.trickle(16384, 1);
    });
    EXPECT_TRUE(p.write(data));
    EXPECT_TRUE(p.end_asked());
    EXPECT_FALSE(p.interrupted());
    EXPECT_TRUE(p.put("the page's end"));
    EXPECT_TRUE(p.close());
    printer.join();
    EXPECT_TRUE(got == data + "the page's end") << got.size() << " bytes taken";
}

// Here the key's handling answers false, so the wait is resumed and nothing is lost or sent twice.
TEST(PrinterFault, OtherKeysWhileAWriteWaitsAreHandledAndTheWriteGoesOn) {
    PausedFifo fifo;
    rt::Printer p(fifo.path(), nullptr);
    FakeKeyboard keyboard;
    p.watch(keyboard.watch(false));
    const std::string data = pattern(300000);
    std::string got;
    std::thread reader([&] {
        // Starts reading only once the writer has waited through a few keys.
        while (keyboard.keys_taken < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        got = fifo.drain(true);
    });
    EXPECT_TRUE(p.write(data));
    // Close comes before join because the reader drains until the writer's end; the other way
    // round, both would wait for ever. Only after the join may this thread look at the received
    // text.
    EXPECT_TRUE(p.close());
    reader.join();
    EXPECT_GE(keyboard.keys_taken, 3);
    EXPECT_EQ(got, data);
}

// With exec the sleep takes the shell's place and is itself the command, holding the pipe without
// reading it. Waiting for it in close would take up to thirty seconds.
TEST(PrinterFault, CommandThatNeverReadsDoesNotHoldTheProgram) {
    rt::Printer p("|exec sleep 30", nullptr);
    FakeKeyboard keyboard;
    p.watch(keyboard.watch());
    EXPECT_FALSE(p.write(pattern(1 << 20)));
    EXPECT_TRUE(p.interrupted());
    EXPECT_FALSE(p.close());  // returns at once: the command is left to end on its own
}

// Whether process `pid` is still there (a zombie has ended).
bool running(pid_t pid) {
    const std::string st = read_all("/proc/" + std::to_string(pid) + "/stat");
    const auto at = st.rfind(") ");
    return at != std::string::npos && at + 2 < st.size() && st[at + 2] != 'Z';
}

// The process ids a command wrote to `file`, once it has written them.
std::vector<pid_t> pids_in(const std::string& file) {
    std::vector<pid_t> pids;
    for (int i = 0; i < 300 && pids.size() < 2; ++i) {
        std::istringstream in(read_all(file));
        pids.clear();
        for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
        if (pids.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pids;
}

TEST(PrinterFault, AbandonedCommandEndsWithEverythingItStarted) {
    struct Case {
        const char* name;
        const char* first;   // what the command does before it starts its sleep
        std::size_t bytes;   // written to it
        bool keys;           // abandoned by two Ctrl-Esc rather than Esc at the prompt
        const char* reason;  // the prompt answered with Esc
    };
    const std::vector<Case> cases = {
        {"takes nothing", "", 1 << 20, false, "the printer is not taking data"},
        {"does not end", "", 100, false, "the printer command has not ended"},
        {"second Ctrl-Esc", "", 1 << 20, true, ""},
        {"stops reading", "exec 0<&-; ", 1 << 20, false, "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("GUIARADIO_PRINTER_TIMEOUT", c.keys ? "10" : "0.2", 1);
        TempFolder tmp;
        const std::string pid_file = tmp.file("pids");
        std::vector<std::string> reasons;
        {
            // A shell and the sleep it started, as a spooler script and its helpers.
            rt::Printer p(
                std::string("|") + c.first + "sleep 600 & echo $$ $! > '" + pid_file + "'; wait",
                [&](std::string_view why) {
                    reasons.emplace_back(why);
                    return false;
                });
            FakeKeyboard keyboard;
            if (c.keys) p.watch(keyboard.watch());
            p.write(pattern(c.bytes));
            EXPECT_FALSE(p.close());
        }
        EXPECT_EQ(reasons,
                  c.keys ? std::vector<std::string>{} : std::vector<std::string>{c.reason});
        const std::vector<pid_t> pids = pids_in(pid_file);
        ASSERT_EQ(pids.size(), 2u);
        for (const pid_t pid : pids) {
            bool gone = false;
            for (int i = 0; i < 300 && !gone; ++i) {
                gone = !running(pid);
                if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(gone) << "process " << pid << " still runs";
            if (!gone) ::kill(pid, SIGKILL);
        }
    }
    unsetenv("GUIARADIO_PRINTER_TIMEOUT");
}

TEST(PrinterFault, CommandThatFailsAtItsEndIsRunAgainWithEverythingItWasGiven) {
    struct Case {
        const char* name;
        std::size_t bytes;
        bool kept;  // there is room for the bytes in TMPDIR
    };
    for (const Case c : {Case{"in the pipe", 3000, true}, Case{"more than the pipe", 1 << 20, true},
                         Case{"nowhere to keep them", 3000, false}}) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string flag = tmp.file("failed-once"), out = tmp.file("out");
        const std::string missing = tmp.file("missing");
        if (!c.kept) setenv("TMPDIR", missing.c_str(), 1);
        std::vector<std::string> reasons;
        std::vector<bool> retry;
        rt::Printer* device = nullptr;
        // Takes everything and fails the first time, as a spooler whose queue refuses the job.
        rt::Printer p("|if [ -e '" + flag + "' ]; then cat > '" + out + "'; else touch '" + flag +
                          "'; cat > /dev/null; echo 'lp: unable to print' >&2; exit 1; fi",
                      [&](std::string_view why) {
                          reasons.emplace_back(why);
                          retry.push_back(device->retry_possible());
                          return true;  // Enter
                      });
        device = &p;
        const std::string data = pattern(c.bytes);
        EXPECT_TRUE(p.write(data));
        EXPECT_EQ(p.close(), c.kept);
        unsetenv("TMPDIR");
        if (c.kept) {
            EXPECT_EQ(reasons, std::vector<std::string>{"lp: unable to print (exit status 1)"});
            EXPECT_EQ(retry, std::vector<bool>{true});
            EXPECT_TRUE(read_all(out) == data) << read_all(out).size() << " bytes printed";
        } else {
            // Without its words either: the command's standard error had nowhere to go.
            EXPECT_EQ(reasons, std::vector<std::string>{"printer command failed (exit status 1)"});
            EXPECT_EQ(retry, std::vector<bool>{false});
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

TEST(PrinterFault, PrinterThatTakesNothingForTheTimeoutIsADeviceError) {
    // A fifth of a second in place of the default ten, so that each prompt comes quickly.
    setenv("GUIARADIO_PRINTER_TIMEOUT", "0.2", 1);
    struct Case {
        const char* name;
        bool drain_on_second;  // the reader comes back while the second prompt is up
    };
    for (const Case c : {Case{"reader comes back", true}, Case{"abandoned", false}}) {
        SCOPED_TRACE(c.name);
        PausedFifo fifo;
        std::vector<std::string> reasons;
        std::string got;
        std::thread reader;
        // The first prompt is answered with a retry while nothing has changed, so the timeout has
        // to run out a second time. The second prompt then either starts the reader, after which
        // the write completes, or abandons the output.
        rt::Printer p(fifo.path(), [&](std::string_view why) {
            reasons.emplace_back(why);
            if (reasons.size() != 2) return true;  // Enter: wait again
            if (!c.drain_on_second) return false;  // Esc: abandon
            reader = std::thread([&] { got = fifo.drain(true); });
            return true;
        });
        const std::string data = pattern(300000);
        EXPECT_EQ(p.write(data), c.drain_on_second);
        // Closing gives the drain its end, so it has to precede the join. In the abandoned case no
        // thread was started, hence the joinable test.
        p.close();
        if (reader.joinable()) reader.join();
        // A loaded machine may let the reader start late, so a drain may see one more prompt.
        ASSERT_GE(reasons.size(), 2u);
        if (!c.drain_on_second) {
            EXPECT_EQ(reasons.size(), 2u);
        }
        for (const auto& r : reasons) EXPECT_EQ(r, "the printer is not taking data");
        if (c.drain_on_second) {
            EXPECT_EQ(got, data);
        }
    }
    unsetenv("GUIARADIO_PRINTER_TIMEOUT");
}

// The value has to be a positive number and nothing else: 0.5 gives 500 ms, while zero, a negative
// number, a word or "5s" with its unit all give 10000 ms.
TEST(PrinterFault, TimeoutSettingIsSecondsAndFallsBackToTen) {
    struct Case {
        const char* value;
        int ms;
    };
    for (const Case c : {Case{nullptr, 10000}, Case{"", 10000}, Case{"2", 2000}, Case{"0.5", 500},
                         Case{"30", 30000}, Case{"0", 10000}, Case{"-3", 10000}, Case{"abc", 10000},
                         Case{"5s", 10000}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            setenv("GUIARADIO_PRINTER_TIMEOUT", c.value, 1);
        } else {
            unsetenv("GUIARADIO_PRINTER_TIMEOUT");
        }
        EXPECT_EQ(rt::printer_timeout_ms(), c.ms);
    }
    unsetenv("GUIARADIO_PRINTER_TIMEOUT");
}

TEST(PrinterFault, SettingThatNamesAProtectedFileOrTheTerminalIsRefused) {
    TempFolder tmp;
    const std::filesystem::path dir = tmp.path();
    for (const char* name : {"GRADIO.DAT", "GRADIO.K01"}) std::ofstream(dir / name) << "data";
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "GRADIO.DAT", dir / "guide-link");
    std::filesystem::create_hard_link(dir / "GRADIO.K01", dir / "key-link");
    struct Case {
        std::string setting;
        std::string reason;  // empty: written
    };
    const std::vector<Case> cases = {
        {(dir / "GRADIO.DAT").string(), "refused: GRADIO.DAT is a file of the guide"},
        {(dir / "sub/../GRADIO.K01").string(), "refused: GRADIO.K01 is a file of the guide"},
        {(dir / "./guide-link").string(), "refused: GRADIO.DAT is a file of the guide"},
        {(dir / "key-link").string(), "refused: GRADIO.K01 is a file of the guide"},
        {"/dev/tty", "refused: the program's own terminal"},
        {"/dev/./tty", "refused: the program's own terminal"},
        {(dir / "PRN").string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<std::string> reasons;
        std::vector<bool> retry;
        rt::Printer* device = nullptr;
        rt::Printer p(c.setting, [&](std::string_view why) {
            reasons.emplace_back(why);
            retry.push_back(device->retry_possible());
            return true;  // asking again cannot make it a printer
        });
        device = &p;
        p.protect([&](const std::filesystem::path& path) -> std::string {
            for (const char* name : {"GRADIO.DAT", "GRADIO.K01", "GRADIO.K02"}) {
                std::error_code ec;
                if (std::filesystem::equivalent(path, dir / name, ec)) return name;
            }
            return {};
        });
        const bool written = p.write("listing");
        p.close();
        if (c.reason.empty()) {
            EXPECT_TRUE(written);
            EXPECT_TRUE(reasons.empty());
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
            EXPECT_EQ(retry, std::vector<bool>{false});
        }
    }
    EXPECT_EQ(read_all((dir / "GRADIO.DAT").string()), "data");
    EXPECT_EQ(read_all((dir / "GRADIO.K01").string()), "data");
    EXPECT_EQ(read_all((dir / "PRN").string()), "listing");
}

TEST(PrinterFault, BufferedBytesReachTheDeviceInOrderAtFlushAndClose) {
    PausedFifo fifo;
    rt::Printer p(fifo.path(), nullptr);
    EXPECT_TRUE(p.put("one "));
    EXPECT_TRUE(p.put("two "));
    EXPECT_EQ(fifo.drain(false), "");  // still collected
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(fifo.drain(false), "one two ");
    const std::string big = pattern(70000);  // more than the buffer: handed over at once
    EXPECT_TRUE(p.put("three "));
    std::string got;
    // The reader has to be running before the big put: 70006 bytes are more than a FIFO holds by
    // default on Linux, and the put would wait for room.
    std::thread reader([&] { got = fifo.drain(true); });
    EXPECT_TRUE(p.put(big));
    EXPECT_TRUE(p.write("four"));
    EXPECT_TRUE(p.put("five"));
    EXPECT_TRUE(p.close());
    reader.join();
    // Bytes still collected go out ahead of a later direct write: "three " before the big block,
    // then "four", and "five" at close.
    EXPECT_EQ(got, "three " + big + "fourfive");
}

}  // namespace
