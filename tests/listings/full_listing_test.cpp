// IMPRTODO: the whole guide's printer stream, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "print/listing.h"
#include "runtime/console/keys.h"
#include "runtime/report/report.h"
#include "tests/listings/listing_fixture.h"

namespace listing_test {
namespace {

using rt::test::Ending;

class FullListing : public ListingTest {};

// A guide of n operators spread over zones 1-3.
std::vector<GradioRecord> guide_of(int n) {
    std::vector<GradioRecord> v;
    // Zones alternate 1, 2, 3, 1 and so on, so tests sort the result with in_key_order before they
    // build the stream they expect.
    for (int i = 0; i < n; ++i) v.push_back(operator_record(static_cast<char>('1' + i % 3), i));
    return v;
}

TEST_F(FullListing, PagesOf55OperatorsEach66LinesLong) {
    struct Case {
        int operators, pages;
    };
    // The cases lie around the page limit: no operator still prints a page, 55 fill one, 56 need a
    // second, and 111 are two full pages and one operator more.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{55, 1}, Case{56, 2}, Case{111, 3}}) {
        SCOPED_TRACE(c.operators);
        const auto guide = guide_of(c.operators);
        make_guide(guide);
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        const std::string out = output();
        EXPECT_EQ(out, listing(in_key_order(guide), " 5/03/2001"));
        // The set-up gives 2 line feeds and each page 66, so even the empty guide gives 68.
        EXPECT_EQ(line_feeds(out), 2 + 66 * c.pages);
        EXPECT_EQ(PAGINA, c.pages);
        // LINEA ends one past the 66 lines of a page, however many operators there were.
        EXPECT_EQ(LINEA, 67);
    }
}

TEST_F(FullListing, LayoutsHaveTheirFixedSizes) {
    // Checks the expected-stream builder itself against the sizes the layout gives.
    EXPECT_EQ(full_header(" 5/03/2001", "  1").size(), 497u);
    // 124 columns and three closing bytes. The offsets used to cut out single lines elsewhere
    // depend on this 127.
    EXPECT_EQ(full_line(operator_record('1', 0)).size(), 127u);
    EXPECT_EQ(zone_header('3', " 5/03/2001", "  1").size(), 494u);
    EXPECT_EQ(zone_line(operator_record('1', 0)).size(), 126u);
}

TEST_F(FullListing, AddressIsChosenByExactS) {
    std::vector<GradioRecord> guide;
    // Lower-case s, another letter and a blank must all take the CASILLA and CIUDAD side.
    for (const char* dr : {"S", "s", "N", ""}) {
        // With one zone and rising numbers the records are already in print order, so the guide is
        // compared without sorting.
        GradioRecord r = operator_record('5', static_cast<int>(guide.size()));
        r.DR = dr;
        r.CALLE = "AV. LIBERTAD 1234";
        r.POBLACION =
            "VI\xA5"
            "A DEL MAR";
        r.CASILLA = std::string(30, 'K');
        r.CIUDAD = "VALPARAISO";
        guide.push_back(r);
    }
    make_guide(guide);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    const std::string out = output();
    ASSERT_EQ(out, listing(guide, " 5/03/2001"));
    // Columns 55-108 of each operator line, after the set-up bytes and the header.
    for (std::size_t i = 0; i < guide.size(); ++i) {
        // Skips the 6 set-up bytes, the 497 of the header and the operator lines before this one.
        const std::string line = out.substr(6 + 497 + 127 * i, 127);
        // Index 54 is column 55 and index 91 is column 92; the cuts cover columns 55-90 and
        // 92-108.
        const std::string addr = line.substr(54, 36), commune = line.substr(91, 17);
        if (i == 0) {
            EXPECT_EQ(addr, "AV. LIBERTAD 1234" + std::string(19, ' '));
            EXPECT_EQ(commune,
                      "VI\xA5"
                      "A DEL MAR     ");
        } else {
            SCOPED_TRACE(guide[i].DR.str());
            EXPECT_EQ(addr, std::string(30, 'K') + std::string(6, ' '));  // 55-84, 85-90 blank
            EXPECT_EQ(commune, "VALPARAISO       ");
        }
    }
}

TEST_F(FullListing, UpdateDateInTheHeader) {
    struct Case {
        std::int32_t day;
        const char* printed;
    };
    // The two day numbers differ by 70, the days from 25 December 2000 to 5 March 2001. Day 0
    // stands for no date and leaves just the slashes.
    for (const Case c :
         {Case{73116, " 5/03/2001"}, Case{73046, "25/12/2000"}, Case{0, "  /  /    "}}) {
        make_guide(guide_of(2), c.day);
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        // The date starts at column 113 of the first header line, which is index 112 after the six
        // set-up bytes.
        EXPECT_EQ(output().substr(6 + 112, 10), c.printed);
        EXPECT_EQ(output(), listing(in_key_order(guide_of(2)), c.printed));
    }
}

// Counts the listing's polls and puts Ctrl-Esc in the queue at the poll after line `at`.
class CtrlEscAfter : public rt::ScriptedConsole {
  public:
    CtrlEscAfter(rt::ManualClock& clock, int at) : ScriptedConsole(clock), at_(at) {}
    int key_waiting() override {
        // Relies on the listing polling once after each operator line. The key is queued before
        // the base class is asked, so this same poll already finds it.
        if (++polls_ == at_) keys({rt::key::CtrlEsc});
        return ScriptedConsole::key_waiting();
    }

  private:
    int at_;
    int polls_ = 0;
};

TEST_F(FullListing, CtrlEscEndsAtThePageBoundaryAndRestoresTheBuffer) {
    const auto guide = guide_of(30);
    make_guide(guide);
    // Makes record 7 current, so that the restored buffer and position can be told from those the
    // listing leaves while it reads.
    GRADIO.get(7);
    const GradioRecord before = GRA;
    CtrlEscAfter keyboard(screen.clock, 10);
    // Replaces the fixture's console for this run. It has to be set back afterwards, because
    // keyboard is a local object.
    rt::set_console(&keyboard);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    rt::set_console(&con);

    const auto sorted = in_key_order(guide);
    std::string expected = kSetup + full_header(" 5/03/2001", "  1");
    for (int i = 0; i < 10; ++i) expected += full_line(sorted[static_cast<std::size_t>(i)]);
    // Ten lines are on the page, so 45 line feeds of padding bring it to its full length.
    expected += footer(45);  // no end line
    EXPECT_EQ(output(), expected);
    EXPECT_EQ(std::memcmp(&GRA, &before, sizeof GRA), 0);
    EXPECT_EQ(GRADIO.position(), 7);
    EXPECT_TRUE(keyboard.script_empty());
}

TEST_F(FullListing, CtrlEscAfterALineInTheMiddleOfABufferLeavesExactlyItsLines) {
    // Some 1.5 buffers of 64 KB before line 777 ends; more than two in the whole guide.
    const auto guide = guide_of(1300);
    make_guide(guide);
    const auto sorted = in_key_order(guide);
    const std::string whole = listing(sorted, " 5/03/2001");
    ASSERT_GT(whole.size(), 2u * 65536);
    for (const int n : {777, 1, 55, 56, 1299}) {
        SCOPED_TRACE(n);
        ::truncate(files->printer_file().c_str(), 0);
        CtrlEscAfter keyboard(screen.clock, n);
        rt::set_console(&keyboard);
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        rt::set_console(&con);
        const std::string out = output();
        EXPECT_EQ(out.size(), interrupted_after(sorted, n, " 5/03/2001").size());
        EXPECT_TRUE(out == interrupted_after(sorted, n, " 5/03/2001")) << "the bytes differ";
    }
}

// Reads what the printer has received at the keyboard check after line `at`.
class LookAfter : public rt::ScriptedConsole {
  public:
    LookAfter(rt::ManualClock& clock, int at, std::function<void()> look)
        : ScriptedConsole(clock), at_(at), look_(std::move(look)) {}
    int key_waiting() override {
        // Looks before the poll is answered, while the listing is held inside this call and can
        // send nothing more.
        if (++polls_ == at_) look_();
        return ScriptedConsole::key_waiting();
    }

  private:
    int at_;
    int polls_ = 0;
    std::function<void()> look_;
};

TEST_F(FullListing, PrinterThatPrintsAsItReceivesGetsEachPageWhenItIsComplete) {
    const auto guide = guide_of(120);
    make_guide(guide);
    const auto sorted = in_key_order(guide);
    const std::string whole = listing(sorted, " 5/03/2001");
    // The first page as it stands once line 56 has started the second one.
    const std::string first_page = interrupted_after(sorted, 55, " 5/03/2001");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    struct Case {
        std::string printer;
        bool prints_as_received;
    };
    for (const Case& c : {Case{terminal, true}, Case{files->printer_file(), false}}) {
        SCOPED_TRACE(c.printer);
        setenv("GUIARADIO_PRINTER", c.printer.c_str(), 1);
        std::string got;
        std::mutex got_lock;
        std::atomic<bool> done = false;
        auto received = [&] {
            std::lock_guard<std::mutex> hold(got_lock);
            return got;
        };
        std::thread reader([&] {
            char buf[4096];
            for (;;) {
                pollfd p{master, POLLIN, 0};
                const int r = ::poll(&p, 1, 20);
                if (r > 0 && (p.revents & POLLIN) != 0) {
                    const ssize_t n = ::read(master, buf, sizeof buf);
                    if (n > 0) {
                        std::lock_guard<std::mutex> hold(got_lock);
                        got.append(buf, static_cast<std::size_t>(n));
                        continue;
                    }
                }
                if (done) break;
                if (r > 0) ::usleep(5000);  // nobody has the terminal open just now
            }
        });
        std::string seen;
        LookAfter keyboard(screen.clock, 56, [&] {
            if (!c.prints_as_received) {
                seen = output();
                return;
            }
            // The page is on its way; wait until it has all come, then see that nothing more did.
            for (int i = 0; i < 1000 && received().size() < first_page.size(); ++i) ::usleep(5000);
            ::usleep(20000);
            seen = received();
        });
        rt::set_console(&keyboard);
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        rt::set_console(&con);
        done = true;
        reader.join();
        if (c.prints_as_received) {
            EXPECT_TRUE(seen == first_page) << seen.size() << " bytes of " << first_page.size();
            EXPECT_TRUE(got == whole) << got.size() << " of " << whole.size();
        } else {
            EXPECT_EQ(seen, kSetup);  // the set-up's own report; the pages are still collected
            EXPECT_TRUE(output() == whole);
        }
    }
    ::close(master);
}

TEST_F(FullListing, WaitingKeysAreTakenAndDropped) {
    const auto guide = guide_of(12);
    make_guide(guide);
    // Twelve operators give enough polls to take all four keys. Esc among them must not end the
    // listing; Ctrl-Esc does that.
    con.keys({rt::key::Esc, 'x', rt::key::Enter, rt::key::Esc});
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_EQ(output(), listing(in_key_order(guide), " 5/03/2001"));
    EXPECT_TRUE(con.script_empty());
}

TEST_F(FullListing, BufferWithoutCurrentRecordGetsItsBytesBack) {
    make_guide(guide_of(3));
    // With no current record there is nothing to read again from the file, so the half-typed name
    // comes back only if the listing kept the bytes of the buffer.
    GRADIO.clear(0);
    GRA.NOMBRES = "A MEDIO ESCRIBIR";
    const GradioRecord before = GRA;
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_EQ(std::memcmp(&GRA, &before, sizeof GRA), 0);
}

TEST_F(FullListing, CtrlBreakShowsTheStopPromptAndEnterGoesOn) {
    const auto guide = guide_of(5);
    make_guide(guide);
    bool prompt_seen = false;
    con.ctrl_break();
    // Stands between the break and the answer, so it sees the prompt before Enter removes it.
    con.then([&] { prompt_seen = con.shows("'Ctrl-Break'"); });
    con.keys({rt::key::Enter});
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_TRUE(prompt_seen);
    EXPECT_EQ(output(), listing(in_key_order(guide), " 5/03/2001"));
}

TEST_F(FullListing, EscAtTheStopPromptEndsTheProgramWithWhatWasPrintedKept) {
    const auto guide = guide_of(5);
    make_guide(guide);
    con.ctrl_break();
    con.keys({rt::key::Esc});
    // Unlike Ctrl-Esc, which returns to the caller after finishing the page, this ends the whole
    // program.
    ASSERT_EQ(screen.run(IMPRTODO), Ending::ProgramExit);
    EXPECT_EQ(screen.exit.status, 0) << "the user's own end, no failure";
    EXPECT_EQ(screen.exit.report, "");
    // The break is seen after the first line; that line and everything before it arrived.
    EXPECT_EQ(output(),
              kSetup + full_header(" 5/03/2001", "  1") + full_line(in_key_order(guide)[0]));
}

TEST_F(FullListing, DamagedGuideEndsInTheStopPromptAndWholePages) {
    // 300 operators make the data file large enough to have pages beyond the part that is left
    // intact.
    make_guide(guide_of(300));
    {
        // Garbage over the pages that hold the records, after the file was opened.
        const std::string path = (files->dir() / "GRADIO.DAT").string();
        // The stream is closed at the end of this block, so the damage is written out before the
        // listing reads.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        const std::streamoff size = f.tellp();
        ASSERT_GT(size, 16384);
        // The first 8192 bytes stay as they are, so the start of the database, with its header,
        // remains readable and the error comes while records are read.
        f.seekp(8192);
        // A fixed pattern (3, 10, 17, ...) makes the damage the same on each run.
        for (std::streamoff i = 8192; i < size; ++i) f.put(static_cast<char>(i * 7 + 3));
    }
    std::string prompt;
    con.delay(1000);  // so that the listing's own polling does not take the answer
    con.then([&] {
        // find_row gives 0 when the text is not on the screen, and the prompt then stays empty and
        // fails the check below.
        if (const int row = con.find_row("Reading GRADIO")) prompt = con.row_text(row);
    });
    con.keys({rt::key::Enter});
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    EXPECT_NE(prompt.find("'Error: "), std::string::npos) << prompt;
    EXPECT_TRUE(con.script_empty());
    // What did print is a proper listing: whole pages, ended by the footer.
    const std::string out = output();
    // Without the 2 line feeds of the set-up, a multiple of 66 means that no page was left short.
    EXPECT_EQ((line_feeds(out) - 2) % 66, 0);
    // Compares the last 8 bytes of the footer. The padding stands before them, so this holds
    // however many lines the last page had.
    EXPECT_TRUE(out.ends_with(footer(0).substr(footer(0).size() - 8)));
}

TEST_F(FullListing, PageNumberOverThreeDigitsPrintsAsterisks) {
    // The listing's own header and line through the engine, with PAGINA driven to 999.
    const auto guide = guide_of(1);
    make_guide(guide);
    // IMPRTODO is not run here, so the records and the two printed address fields that the layout
    // reads are filled by hand.
    FECHA.get(1);
    GRADIO.get(1);
    IMP_DIRECCION = GRA.CALLE;
    IMP_COMUNA = GRA.POBLACION;
    {
        rt::Printer printer(files->printer_file(), nullptr);
        rt::Report report(printer, {&full_listing().page_header, nullptr, 55, &PAGINA, &LINEA});
        report.open();
        // open() has already printed the header of page 1. The next page change raises 998 to 999,
        // and the one after it gives 1000, which does not fit in three places.
        PAGINA = 998;
        // 112 lines are 55 on the first page, 55 on page 999 and 2 on the page marked with
        // asterisks. The expected stream has no set-up bytes or footer, as the engine is driven
        // directly.
        for (int i = 0; i < 56 * 2; ++i) report.print(full_listing().operator_line);
        report.close();
    }
    EXPECT_EQ(PAGINA, 1000);
    std::string lines;
    for (int i = 0; i < 55; ++i) lines += full_line(guide[0]);
    EXPECT_TRUE(output() == full_header(" 5/03/2001", "  1") + lines +
                                full_header(" 5/03/2001", "999") + lines +
                                full_header(" 5/03/2001", "***") + lines.substr(0, 2 * 127));
}

TEST_F(FullListing, WithoutSettingPrintsToPrnInTheCurrentFolder) {
    const auto guide = guide_of(1);
    make_guide(guide);
    unsetenv("GUIARADIO_PRINTER");
    const std::filesystem::path before = std::filesystem::current_path();
    // PRN is a relative name, so the current folder decides where it lands; this keeps it in the
    // test's own folder.
    std::filesystem::current_path(files->dir());
    const Ending ending = screen.run(IMPRTODO);
    // The current folder belongs to the whole process. It is put back before the assertion, which
    // would otherwise leave later tests in the wrong folder when it fails.
    std::filesystem::current_path(before);
    ASSERT_EQ(ending, Ending::Returned);
    EXPECT_EQ(printed((files->dir() / "PRN").string()), listing(guide, " 5/03/2001"));
}

TEST_F(FullListing, PrinterFileIsAppendedTo) {
    const auto guide = guide_of(2);
    make_guide(guide);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    const std::string one = listing(in_key_order(guide), " 5/03/2001");
    // The second run adds a complete listing, set-up bytes included, and leaves the first
    // untouched.
    EXPECT_EQ(output(), one + one);
}

}  // namespace
}  // namespace listing_test
