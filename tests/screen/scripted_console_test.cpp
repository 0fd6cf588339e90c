// The scripted console (keys, typing, delays in virtual time, callbacks, running out) and the
// screen buffer operations every window relies on.
#include "runtime/console/scripted_console.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/console/keys.h"
#include "runtime/core/clock.h"

namespace rt {
namespace {

TEST(ScriptedConsole, KeysAndTypedTextArriveInOrder) {
    ManualClock clock;
    ScriptedConsole con(clock);
    con.keys({key::Enter});
    con.type("añ");
    // key_waiting() only looks: it returns Enter and leaves it for read_key(). On an empty script
    // it returns 0, while read_key() throws.
    EXPECT_EQ(con.key_waiting(), key::Enter);
    EXPECT_EQ(con.read_key(), key::Enter);
    EXPECT_EQ(con.read_key(), 'a');
    // The UTF-8 ñ is two bytes in the source but arrives as one key, its code page 850 code.
    EXPECT_EQ(con.read_key(), 0xA4);
    EXPECT_EQ(con.key_waiting(), 0);
    EXPECT_THROW(con.read_key(), ScriptExhausted);
}

TEST(ScriptedConsole, TypingACharacterCodePage850LacksIsATestMistake) {
    ManualClock clock;
    ScriptedConsole con(clock);
    EXPECT_THROW(con.type("€"), std::invalid_argument);
}

TEST(ScriptedConsole, DelaysRunInVirtualTime) {
    ManualClock clock;
    ScriptedConsole con(clock);
    // The deadlines are absolute times on the clock, so each one is written relative to this
    // start.
    std::int64_t t0 = clock.monotonic_ms();
    con.keys({'a'});
    con.delay(800);
    con.keys({'b'});
    EXPECT_TRUE(con.wait_key_until(t0 + 500));  // 'a' is there at once
    EXPECT_EQ(con.read_key(), 'a');
    EXPECT_EQ(con.key_waiting(), 0);             // 'b' is held back by the delay
    EXPECT_FALSE(con.wait_key_until(t0 + 500));  // the half second passes first
    EXPECT_EQ(clock.monotonic_ms(), t0 + 500);
    // The key is due at t0 + 800. The previous wait used 500 ms of the delay, so this one advances
    // the clock by the remaining 300 and stops there, not at its deadline.
    EXPECT_TRUE(con.wait_key_until(t0 + 1000));  // the rest of the delay
    EXPECT_EQ(clock.monotonic_ms(), t0 + 800);
    EXPECT_EQ(con.read_key(), 'b');
    EXPECT_FALSE(con.wait_key_until(t0 + 1300));  // empty script: the deadline passes
    EXPECT_EQ(clock.monotonic_ms(), t0 + 1300);
}

TEST(ScriptedConsole, ReadKeyWaitsOutADelay) {
    ManualClock clock;
    ScriptedConsole con(clock);
    std::int32_t tod = clock.time_of_day();
    con.delay(2000);
    con.keys({'x'});
    EXPECT_EQ(con.read_key(), 'x');
    // time_of_day() counts hundredths of a second, so the 2000 ms delay moves it by 200.
    EXPECT_EQ(clock.time_of_day(), tod + 200);
}

TEST(ScriptedConsole, CallbacksRunWhenTheProgramLooksForAKey) {
    ManualClock clock;
    ScriptedConsole con(clock);
    int calls = 0;
    con.keys({'1'});
    // The callback is a step of the script like a key. Reading '1' does not reach it; the next
    // look for a key runs it first and then finds '2', so even key_waiting() can change the
    // screen.
    con.then([&] {
        ++calls;
        con.screen().put(1, 1, "hi", 2, 0x1E);
    });
    con.keys({'2'});
    EXPECT_EQ(con.read_key(), '1');
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(con.key_waiting(), '2');
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(con.text(1, 1, 2), "hi");
    EXPECT_EQ(con.attr(1, 1), 0x1E);
}

TEST(ScriptedConsole, SnapshotIsTheScreenAtTheLastWait) {
    ManualClock clock;
    ScriptedConsole con(clock);
    con.screen().put(2, 3, "seen", 4, 0x71);
    // The script is empty, so the read throws, but the snapshot has been taken by then. The put
    // that follows changes only the live screen.
    EXPECT_THROW(con.read_key(), ScriptExhausted);
    con.screen().put(2, 3, "gone", 4, 0x07);
    EXPECT_EQ(con.snapshot_text(2, 3, 4), "seen");
    EXPECT_EQ(con.snapshot_attr(2, 3), 0x71);
    EXPECT_EQ(con.text(2, 3, 4), "gone");
}

TEST(ScriptedConsole, FindRowLooksForATextOnTheLiveScreenOrTheSnapshot) {
    ManualClock clock;
    ScriptedConsole con(clock);
    con.screen().put(7, 10, "'Ctrl-Break'", 12, 0x70);
    con.screen().put(9, 1, "'Ctrl-Break'", 12, 0x70);
    EXPECT_THROW(con.read_key(), ScriptExhausted);
    // Clears rows 7 to 9 of the live screen, which removes both texts there and leaves the
    // snapshot as it was.
    con.screen().fill(7, 1, 3, 80, 0x07);
    con.screen().put(25, 70, "\xA5", 1, 0x07);            // code page 850 Ñ, looked for as UTF-8
    EXPECT_EQ(con.snapshot_find_row("'Ctrl-Break'"), 7);  // the first row that holds it
    EXPECT_TRUE(con.snapshot_shows("Ctrl"));
    // Rows count from 1, so 0 can stand for "not found".
    EXPECT_EQ(con.find_row("'Ctrl-Break'"), 0);
    EXPECT_FALSE(con.shows("Ctrl"));
    EXPECT_EQ(con.find_row("Ñ"), 25);
}

TEST(ScriptedConsole, RowTextShowsScreenGlyphs) {
    ManualClock clock;
    ScriptedConsole con(clock);
    // The bytes include a zero, so they are kept in an array and passed with an explicit length.
    // The zero is shown as a blank and 01 as ☺.
    const char bytes[] = {'\xC9', '\xCD', '\x01', '\x00', '\xB1'};
    con.screen().put(5, 1, bytes, 5, 0x07);
    EXPECT_EQ(con.text(5, 1, 5), "╔═☺ ▒");
    EXPECT_EQ(con.row_text(5), "╔═☺ ▒" + std::string(75, ' '));
}

TEST(ScriptedConsole, CtrlBreakStepRaisesTheFlag) {
    ManualClock clock;
    ScriptedConsole con(clock);
    con.ctrl_break();
    EXPECT_EQ(con.key_waiting(), key::CtrlBreak);
    EXPECT_EQ(con.read_key(), key::CtrlBreak);
    // Reading the key leaves the flag up. Taking the flag lowers it, so the second call returns
    // false.
    EXPECT_TRUE(con.take_ctrl_break());
    EXPECT_FALSE(con.take_ctrl_break());
}

// One scroll of five rows lettered a to e. A positive n moves rows up and a negative n moves them
// down: with 2 they read "cde..", with -1 ".abcd".
struct ScrollCase {
    const char* name;
    int n;
    const char* rows;  // the five rows' first letters afterwards ('.' = blank)
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}
class BufferScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(BufferScroll, MovesRowsAndFreesOthers) {
    ScreenBuffer s;
    for (int r = 1; r <= 5; ++r) {
        char ch = static_cast<char>('a' + r - 1);
        // Each row is ten columns wide, so there are lettered cells on both sides of the scrolled
        // area.
        s.fill(r, 1, 1, 10, static_cast<unsigned char>(0x10 + r), static_cast<unsigned char>(ch));
    }
    // The area is rows 1 to 5, columns 3 to 6. Columns 2 and 7, checked below, are its direct
    // neighbours.
    s.scroll(1, 3, 5, 4, GetParam().n);
    std::string got;
    for (int r = 1; r <= 5; ++r) {
        unsigned char ch = s.at(r, 3).ch;
        got += ch == ' ' ? '.' : static_cast<char>(ch);
        EXPECT_EQ(s.at(r, 2).ch, 'a' + r - 1);  // outside the area: untouched
        EXPECT_EQ(s.at(r, 7).ch, 'a' + r - 1);
    }
    EXPECT_EQ(got, GetParam().rows);
}

// A count larger than the area blanks it completely, and 0 leaves it alone. GoogleTest needs the
// generated names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferScroll,
    ::testing::Values(ScrollCase{"UpOne", 1, "bcde."}, ScrollCase{"UpTwo", 2, "cde.."},
                      ScrollCase{"DownOne", -1, ".abcd"}, ScrollCase{"DownThree", -3, "...ab"},
                      ScrollCase{"MoreThanTheArea", 9, "....."}, ScrollCase{"Zero", 0, "abcde"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenBufferOps, FreedRowsKeepTheirAttribute) {
    ScreenBuffer s;
    s.fill(1, 1, 1, 5, 0x17, 'x');
    s.fill(2, 1, 1, 5, 0x71, 'y');
    s.scroll(1, 1, 2, 5, 1);
    // Row 2 moves up with its colour. The row it frees becomes blank but stays 0x71; it does not
    // fall back to the default 07.
    EXPECT_EQ(s.at(1, 1), (Cell{'y', 0x71}));
    EXPECT_EQ(s.at(2, 1), (Cell{' ', 0x71}));
}

TEST(ScreenBufferOps, PutAndFillClipAtTheEdges) {
    ScreenBuffer s;
    // Columns 78 to 80 take "abc"; the rest is dropped and does not wrap to row 4 or any other.
    s.put(1, 78, "abcdef", 6, 0x1E);
    EXPECT_EQ(s.at(1, 80), (Cell{'c', 0x1E}));
    s.put(0, 1, "zz", 2, 0x1E);  // off the screen: nothing
    s.put(26, 1, "zz", 2, 0x1E);
    s.put(3, -1, "abc", 3, 0x4F);  // starts left of the screen
    // The text starts at column -1, so a and b fall on columns -1 and 0 and c is the first
    // character on the screen.
    EXPECT_EQ(s.at(3, 1), (Cell{'c', 0x4F}));
    // Only rows 24 and 25, columns 79 and 80, of this 5 by 5 area exist. Row 23 keeps the
    // attribute of a new buffer, 07.
    s.fill(24, 79, 5, 5, 0x44);
    EXPECT_EQ(s.at(25, 80).attr, 0x44);
    EXPECT_EQ(s.at(23, 80).attr, 0x07);
    s.scroll(24, 79, 10, 10, 1);  // clipped, no fault
    EXPECT_EQ(s.at(25, 80).ch, ' ');
}

}  // namespace
}  // namespace rt
