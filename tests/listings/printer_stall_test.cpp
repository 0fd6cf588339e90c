// The screen program's listing on printers that are slow, stall, lose their reader, fail at
// their end or are not printers: the keys keep working while the printer takes nothing, the
// prompts say what happened, and nothing is written where it must not be.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "print/listing.h"
#include "runtime/console/keys.h"
#include "tests/listings/listing_fixture.h"
#include "tests/report/paused_fifo.h"
#include "tests/support/folder_checks.h"

namespace listing_test {
namespace {

using report_test::PausedFifo;
using rt::test::Ending;

// Queues `keys` once `ready` holds for the screen, then runs `next`. Until then the script only
// waits: the keyboard checks between lines see no key, and the program's waits (on the printer
// or in a prompt) look at the screen again every virtual millisecond.
struct When {
    rt::ScriptedConsole* con;
    std::function<bool()> ready;
    std::vector<int> keys;
    std::function<void()> next;
    void operator()() const {
        if (!ready()) {
            con->delay(1);
            con->then(*this);
            return;
        }
        for (int k : keys) con->keys({k});
        if (next) next();
    }
    void queue() const {
        con->delay(1);
        con->then(*this);
    }
};

// Operators enough for a listing several times what a FIFO and the printer's buffer hold.
std::vector<GradioRecord> big_guide() {
    return zone_of('4', 2000);
}

bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

class PrinterStall : public ListingTest {
  protected:
    void use_fifo() { setenv("GUIARADIO_PRINTER", fifo.path().c_str(), 1); }
    std::string expected() const { return listing(in_key_order(big_guide()), " 5/03/2001"); }
    // Answers `key` at the device prompt once it shows `reason`; `seen` tells whether that
    // prompt offered to retry.
    void answer_prompt(std::string reason, int key, bool& seen) {
        When{&con,
             [this, reason, &seen] {
                 if (!con.shows(reason)) return false;
                 seen = con.shows("Press Enter to retry, Esc to abandon");
                 return true;
             },
             {key},
             {}}
            .queue();
    }
    void TearDown() override {
        unsetenv("GUIARADIO_PRINTER_TIMEOUT");
        ListingTest::TearDown();
    }
    PausedFifo fifo;
};

TEST_F(PrinterStall, SecondCtrlEscWhileTheWriteWaitsKeepsWhatWasTakenAndWritesNoMore) {
    make_guide(big_guide());
    use_fifo();
    GRADIO.get(7);
    con.delay(1);  // seen only once the program waits: on the stalled printer
    con.keys({rt::key::CtrlEsc, rt::key::CtrlEsc});
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(con.script_empty());
    const std::string got = fifo.drain(true);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), expected().size());
    EXPECT_TRUE(is_prefix(got, expected()));
    EXPECT_EQ(GRADIO.position(), 7);
}

TEST_F(PrinterStall, CtrlEscWhileASlowPrinterTakesDataEndsTheListingAtItsPageEnd) {
    make_guide(big_guide());
    use_fifo();
    GRADIO.get(7);
    // The reader takes nothing until the program waits on the full FIFO with Ctrl-Esc next in
    // its keys, then takes the bytes slowly, as a printer does.
    std::atomic<bool> key_due = false;
    con.delay(1);
    con.then([&] { key_due = true; });
    con.keys({rt::key::CtrlEsc});
    std::string got;
    std::thread printer([&] {
        while (!key_due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got = fifo.trickle(4096, 1);
    });
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    printer.join();
    EXPECT_TRUE(con.script_empty());
    // Whole pages, the last one padded to its end and closed by its footer, without the end line.
    const auto sorted = in_key_order(big_guide());
    ASSERT_GT(PAGINA, 0);
    int lines = 0;
    for (int n = 55 * (PAGINA - 1) + 1; n <= 55 * PAGINA && lines == 0; ++n) {
        if (got == interrupted_after(sorted, n, " 5/03/2001")) lines = n;
    }
    EXPECT_GT(lines, 0) << got.size() << " bytes, not a listing ended at a page end";
    EXPECT_LT(lines, 2000);
    EXPECT_EQ(line_feeds(got), 2 + 66 * PAGINA);
    EXPECT_EQ(GRADIO.position(), 7);
}

TEST_F(PrinterStall, CtrlEscOnAPrinterThatTakesNothingWaitsForItUntilTheTimeoutPrompt) {
    make_guide(big_guide());
    use_fifo();
    setenv("GUIARADIO_PRINTER_TIMEOUT", "0.2", 1);
    con.delay(1);
    con.keys({rt::key::CtrlEsc});
    bool prompt_seen = false;
    answer_prompt("'the printer is not taking data'", rt::key::Esc, prompt_seen);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(con.script_empty());
    const std::string got = fifo.drain(true);
    EXPECT_LT(got.size(), expected().size());
    EXPECT_TRUE(is_prefix(got, expected()));
}

// Whether another program can take `file` for writing at once (no reader holds a lock on it).
bool writable_by_another(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

TEST_F(PrinterStall, ListingThatWaitsOnThePrinterHoldsNoLockOnTheGuide) {
    make_guide(big_guide());
    use_fifo();
    GRADIO.get(3);  // the screens' reads before the listing
    bool data_free = false, key_free = false;
    con.delay(1);  // runs once the listing waits on the full FIFO
    con.then([&] {
        data_free = writable_by_another(files->dir() / "GRADIO.DAT");
        key_free = writable_by_another(files->dir() / "GRADIO.K07");
    });
    con.keys({rt::key::CtrlEsc, rt::key::CtrlEsc});
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(data_free);
    EXPECT_TRUE(key_free);
    EXPECT_TRUE(is_prefix(fifo.drain(true), expected()));
}

TEST_F(PrinterStall, CtrlBreakWhileTheWriteWaitsShowsItsPrompt) {
    make_guide(big_guide());
    use_fifo();
    bool prompt_seen = false;
    con.delay(1);
    con.ctrl_break();
    When{&con,
         [&] { return prompt_seen = con.shows("'Ctrl-Break'"); },
         {rt::key::Enter},
         [&] {
             con.delay(1);
             con.keys({rt::key::CtrlEsc, rt::key::CtrlEsc});
         }}
        .queue();
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(con.script_empty());
    EXPECT_TRUE(is_prefix(fifo.drain(true), expected()));
}

TEST_F(PrinterStall, PrinterThatTakesNothingAsksAndEnterWaitsAgain) {
    make_guide(big_guide());
    use_fifo();
    setenv("GUIARADIO_PRINTER_TIMEOUT", "0.2", 1);
    const std::string heading = "Printer " + fifo.path();
    int prompts = 0;
    auto prompt_up = [&] {
        return con.shows("'the printer is not taking data'") && con.shows(heading) &&
               con.shows("Press Enter to retry, Esc to abandon");
    };
    // Enter at the first prompt, Esc at the second (after the first has gone).
    When{&con,
         [&] { return prompt_up() && ++prompts; },
         {rt::key::Enter},
         [&] {
             When{&con,
                  [&] { return !prompt_up(); },
                  {},
                  [&] {
                      When{&con, [&] { return prompt_up() && ++prompts; }, {rt::key::Esc}, {}}
                          .queue();
                  }}
                 .queue();
         }}
        .queue();
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(con.script_empty());
    const std::string got = fifo.drain(true);
    EXPECT_LT(got.size(), expected().size());
    EXPECT_TRUE(is_prefix(got, expected()));
}

TEST_F(PrinterStall, ReaderThatLeavesIsADeviceErrorWithTheSystemsReason) {
    make_guide(big_guide());
    use_fifo();
    std::thread reader([&] {
        fifo.take(1000);
        fifo.close_reader();
    });
    bool prompt_seen = false;
    When{&con,
         [&] {
             return prompt_seen = con.shows("'Broken pipe'") &&
                                  con.shows("Press Enter to retry, Esc to abandon");
         },
         {rt::key::Esc},
         {}}
        .queue();
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);  // the program is still here
    reader.join();
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(con.script_empty());
}

TEST_F(PrinterStall, RetryAfterTheReaderLeftOpensTheFifoAgain) {
    make_guide(big_guide());
    use_fifo();
    std::string first, rest;
    std::thread reader([&] {
        first = fifo.take(1000);
        fifo.close_reader();
    });
    std::thread second;
    When{&con,
         [&] {
             if (!con.shows("'Broken pipe'")) return false;
             // The first reader has gone for good (its thread no longer touches the FIFO), and
             // a new reader is there before Enter asks for the printer again.
             reader.join();
             fifo.open_reader();
             // The program opens the FIFO again only after Enter: wait for its first byte.
             second = std::thread([&] {
                 rest = fifo.take(1);
                 rest += fifo.drain(true);
             });
             return true;
         },
         {rt::key::Enter},
         {}}
        .queue();
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    if (reader.joinable()) reader.join();
    second.join();
    const std::string all = expected();
    ASSERT_FALSE(rest.empty());
    // The new open takes the listing from where the old one failed to its very end.
    EXPECT_EQ(all.compare(all.size() - rest.size(), rest.size(), rest), 0);
    EXPECT_EQ(PAGINA, (2000 + 54) / 55);
}

TEST_F(PrinterStall, SpoolerThatFailsAtItsEndIsRunAgainOnEnterWithTheWholeListing) {
    const auto guide = zone_of('2', 70);
    make_guide(guide);
    const std::string flag = (files->dir() / "failed-once").string();
    const std::string out = (files->dir() / "spooled.prn").string();
    // Takes the whole listing and fails the first time; the run after it prints.
    const std::string command = "|if [ -e '" + flag + "' ]; then cat > '" + out +
                                "'; else touch '" + flag +
                                "'; cat > /dev/null; echo 'lp: unable to print' >&2; exit 1; fi";
    setenv("GUIARADIO_PRINTER", command.c_str(), 1);
    bool prompt_seen = false;
    answer_prompt("'lp: unable to print (exit status 1)'", rt::key::Enter, prompt_seen);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(con.script_empty());
    ASSERT_TRUE(std::filesystem::exists(out)) << "not printed";
    EXPECT_EQ(printed(out), listing(in_key_order(guide), " 5/03/2001"));
}

TEST_F(PrinterStall, SettingThatNamesAFileOfTheGuideIsRefusedAndNeverWritten) {
    struct Case {
        std::string name;     // the setting, in the guide's folder
        std::string message;  // the reason shown
    };
    for (const Case& c :
         {Case{"GRADIO.DAT", "'refused: GRADIO.DAT is a file of the guide'"},
          Case{"./gradio.k01-link", "'refused: GRADIO.K01 is a file of the guide'"},
          Case{"sub/../FECHA.DAT", "'refused: FECHA.DAT is a file of the guide'"},
          // The folder's other files, there already or not yet.
          Case{"GUIARADIO.RUN", "'refused: GUIARADIO.RUN is a file of the guide'"},
          Case{"./GUIARADIO.LCK", "'refused: GUIARADIO.LCK is a file of the guide'"},
          Case{"GUIARADIO.INS", "'refused: GUIARADIO.INS is a file of the guide'"},
          Case{"GRADIO.DAT-journal", "'refused: GRADIO.DAT-journal is a file of the g"},
          Case{"sub/../GRADIO.K02-journal", "'refused: GRADIO.K02-journal is a file of the g"},
          Case{"GRADIO.DAT-mj0A1B2C3D", "'refused: GRADIO.DAT-mj0A1B2C3D is a file of th"}}) {
        SCOPED_TRACE(c.name);
        make_guide(zone_of('2', 3));
        std::filesystem::create_symlink(files->dir() / "GRADIO.K01",
                                        files->dir() / "gradio.k01-link");
        std::filesystem::create_directory(files->dir() / "sub");
        const std::string setting = (files->dir() / c.name).string();
        setenv("GUIARADIO_PRINTER", setting.c_str(), 1);
        // Every file of the folder, its size and identity: nothing made, written or replaced.
        const auto sizes = [&] { return rt::test::folder_state(files->dir()); };
        const auto before = sizes();
        const std::string data = files->data_bytes();
        bool shown = false;
        con.then([&] { shown = con.shows(c.message) && con.shows("Press Enter or Esc to go on"); });
        con.keys({rt::key::Enter});
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(con.script_empty());
        EXPECT_EQ(files->data_bytes(), data);
        EXPECT_EQ(sizes(), before);
    }
}

}  // namespace
}  // namespace listing_test
