#include "runtime/console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/cp850.h"

namespace rt {
namespace {

using Kind = KeyDecoder::Event::Kind;
using Events = std::vector<KeyDecoder::Event>;

// Builds the event for one key. Text and named keys share the code field: text uses its code page
// 850 byte, so n tilde is K(0xA4), while named keys have codes above 255.
KeyDecoder::Event K(int code) {
    return {Kind::Key, code};
}
// Ctrl-C and Ctrl-Z have event kinds of their own, so the rows expect these instead of a Key event
// with a Ctrl letter code.
const KeyDecoder::Event kBreak{Kind::CtrlBreak, 0};
const KeyDecoder::Event kSuspend{Kind::Suspend, 0};

// Takes only the events that are complete. Bytes the decoder still holds, such as a lone ESC, give
// nothing here until more input or expire() settles them.
Events drain(KeyDecoder& d) {
    Events out;
    while (d.has_event()) out.push_back(d.take());
    return out;
}

// Feeds the bytes in one piece, then lets the escape wait pass.
Events decode(std::string_view bytes) {
    KeyDecoder d;
    d.feed(bytes);
    // Without this a row that is just "\x1b" would give no event, as the decoder would still be
    // waiting for the rest of a sequence.
    d.expire();
    return drain(d);
}

// The same, one byte per read, as a slow line delivers them.
Events decode_bytewise(std::string_view bytes) {
    KeyDecoder d;
    Events out;
    for (char c : bytes) {
        d.feed(c);
        // Draining after each byte keeps events in order and exposes one given too early: "\x1b[A"
        // must stay silent for two bytes and then give Up alone.
        for (auto& e : drain(d)) out.push_back(e);
    }
    // Called once, after the last byte. Inside the loop it would end the wait after ESC and turn
    // "\x1b[A" into Esc, '[' and 'A'.
    d.expire();
    for (auto& e : drain(d)) out.push_back(e);
    return out;
}

// One table entry. Where a sequence carries a modifier number, it is 1 plus Shift 1, Alt 2 and
// Ctrl 4, so 5 means Ctrl, 6 Ctrl with Shift and 3 Alt. The "u" form puts the key first, as in
// "\x1b[13;5u"; the "27" form puts it last, as in "\x1b[27;5;13~".
struct Row {
    const char* name;
    // Built from a literal, so it ends at the first zero byte; a row that needs one must give its
    // length. A hex escape also swallows following hex digits, which is why "\x1b" and "f" are
    // written as two literals.
    std::string bytes;
    // Must match exactly, in number and order. An empty list means the bytes are consumed without
    // any event.
    Events want;
};

// GoogleTest finds this through the argument's namespace and prints the row's name in failure
// messages instead of dumping the object.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

// Holds no state; each decode call makes its own decoder, so rows cannot influence one another
// here.
class KeyTable : public ::testing::TestWithParam<Row> {};

TEST_P(KeyTable, WholeAndSplit) {
    const Row& r = GetParam();
    EXPECT_EQ(decode(r.bytes), r.want);
    EXPECT_EQ(decode_bytewise(r.bytes), r.want);
}

// Every encoding of every PC key the screens use, and the fallbacks.
const Row kRows[] = {
    {"EscLone", "\x1b", {K(key::Esc)}},
    {"EscKitty", "\x1b[27u", {K(key::Esc)}},
    {"EnterCR", "\r", {K(key::Enter)}},
    {"EnterSS3", "\x1bOM", {K(key::Enter)}},
    {"EnterKitty", "\x1b[13u", {K(key::Enter)}},
    {"BackspaceDEL", "\x7f", {K(key::Backspace)}},
    {"BackspaceBS", "\b", {K(key::Backspace)}},
    {"BackspaceKitty", "\x1b[127u", {K(key::Backspace)}},
    {"TabHT", "\t", {K(key::Tab)}},
    {"TabKitty", "\x1b[9u", {K(key::Tab)}},
    {"ShiftTabCsiZ", "\x1b[Z", {K(key::ShiftTab)}},
    {"ShiftTabKitty", "\x1b[9;2u", {K(key::ShiftTab)}},
    {"ShiftTabXterm", "\x1b[27;2;9~", {K(key::ShiftTab)}},
    {"HomeCsiH", "\x1b[H", {K(key::Home)}},
    {"HomeSS3", "\x1bOH", {K(key::Home)}},
    {"Home1Tilde", "\x1b[1~", {K(key::Home)}},
    {"Home7Tilde", "\x1b[7~", {K(key::Home)}},
    {"EndCsiF", "\x1b[F", {K(key::End)}},
    {"EndSS3", "\x1bOF", {K(key::End)}},
    {"End4Tilde", "\x1b[4~", {K(key::End)}},
    {"End8Tilde", "\x1b[8~", {K(key::End)}},
    {"Up", "\x1b[A", {K(key::Up)}},
    {"Down", "\x1b[B", {K(key::Down)}},
    {"Right", "\x1b[C", {K(key::Right)}},
    {"Left", "\x1b[D", {K(key::Left)}},
    {"UpSS3", "\x1bOA", {K(key::Up)}},
    {"DownSS3", "\x1bOB", {K(key::Down)}},
    {"RightSS3", "\x1bOC", {K(key::Right)}},
    {"LeftSS3", "\x1bOD", {K(key::Left)}},
    {"UpAltIgnored", "\x1b[1;3A", {K(key::Up)}},
    {"LeftShiftIgnored", "\x1b[1;2D", {K(key::Left)}},
    {"PgUp", "\x1b[5~", {K(key::PgUp)}},
    {"PgDn", "\x1b[6~", {K(key::PgDn)}},
    {"Ins", "\x1b[2~", {K(key::Ins)}},
    {"Del", "\x1b[3~", {K(key::Del)}},
    {"PgUpShiftStaysPgUp", "\x1b[5;2~", {K(key::PgUp)}},
    {"CtrlPgUp", "\x1b[5;5~", {K(key::CtrlPgUp)}},
    {"CtrlPgDn", "\x1b[6;5~", {K(key::CtrlPgDn)}},
    {"CtrlShiftPgDn", "\x1b[6;6~", {K(key::CtrlPgDn)}},
    {"CtrlHomeCsiH", "\x1b[1;5H", {K(key::CtrlHome)}},
    {"CtrlHomeTilde", "\x1b[1;5~", {K(key::CtrlHome)}},
    {"CtrlHome7Tilde", "\x1b[7;5~", {K(key::CtrlHome)}},
    {"CtrlEndCsiF", "\x1b[1;5F", {K(key::CtrlEnd)}},
    {"CtrlEndTilde", "\x1b[4;5~", {K(key::CtrlEnd)}},
    {"CtrlEnd8Tilde", "\x1b[8;5~", {K(key::CtrlEnd)}},
    {"CtrlEnterKitty", "\x1b[13;5u", {K(key::CtrlEnter)}},
    {"CtrlEnterXterm", "\x1b[27;5;13~", {K(key::CtrlEnter)}},
    {"CtrlEnterLF", "\n", {K(key::CtrlEnter)}},
    {"CtrlJKitty", "\x1b[106;5u", {K(key::CtrlEnter)}},
    {"CtrlJXterm", "\x1b[27;5;106~", {K(key::CtrlEnter)}},
    {"CtrlEscKitty", "\x1b[27;5u", {K(key::CtrlEsc)}},
    {"CtrlEscXterm", "\x1b[27;5;27~", {K(key::CtrlEsc)}},
    {"CtrlEscAltEsc", "\x1b\x1b", {K(key::CtrlEsc)}},
    {"CtrlEscAltEscKitty", "\x1b[27;3u", {K(key::CtrlEsc)}},
    {"CtrlEscF10", "\x1b[21~", {K(key::CtrlEsc)}},
    {"CtrlBreakByte", "\x03", {kBreak}},
    {"CtrlBreakKitty", "\x1b[99;5u", {kBreak}},
    {"CtrlBreakXterm", "\x1b[27;5;99~", {kBreak}},
    {"CtrlShiftCKitty", "\x1b[99;6u", {kBreak}},
    {"SuspendByte", "\x1a", {kSuspend}},
    {"SuspendKitty", "\x1b[122;5u", {kSuspend}},
    {"SuspendXterm", "\x1b[27;5;122~", {kSuspend}},
    {"KittyPrintable", "\x1b[97u", {K('a')}},
    {"KittyShiftedLetter", "\x1b[97;2u", {K('A')}},
    {"KittyAccented", "\x1b[233u", {K(0x82)}},  // e acute
    {"XtermShiftedPrintable", "\x1b[27;2;33~", {K('!')}},
    {"KittyKeypadDigit", "\x1b[57400u", {K('1')}},
    {"KittyKeypadEnter", "\x1b[57414u", {K(key::Enter)}},
    {"KittyKeypadCtrlPgDn", "\x1b[57422;5u", {K(key::CtrlPgDn)}},
    {"KittyReleaseIgnored", "\x1b[97;1:3u", {}},
    {"SS3KeypadDigit", "\x1bOq", {K('1')}},
    {"AltEscThenArrow", "\x1b\x1b[A", {K(key::Up)}},
    {"PlainText", "Ab1 ", {K('A'), K('b'), K('1'), K(' ')}},
    {"Utf8TwoBytes", "\xc3\xb1", {K(0xA4)}},                         // n tilde
    {"Utf8ThreeBytes", "\xe2\x95\x94", {K(0xC9)}},                   // double top-left corner
    {"Utf8NotInCp850", "\xe2\x82\xac", {{Kind::Rejected, 0x20AC}}},  // euro sign
    {"Utf8FourBytesNotInCp850", "\xf0\x9f\x98\x80", {{Kind::Rejected, 0x1F600}}},
    {"KittyNotInCp850", "\x1b[8364u", {{Kind::Rejected, 0x20AC}}},
    {"CtrlLetterKitty", "\x1b[120;5u", {K(key::ctrl_letter('X'))}},
    {"AltLetter", "\x1bx", {K(key::alt_letter('X'))}},
    {"AltCtrlCIsCtrlBreak", "\x1b\x03", {kBreak}},
    {"AltEnterIsEnter", "\x1b\r", {K(key::Enter)}},
    {"AltTabIsTab", "\x1b\t", {K(key::Tab)}},
    {"FunctionKeys", "\x1bOP\x1b[15~\x1b[1;2Q", {K(key::F1), K(key::F5), K(key::F2)}},
    {"FocusReportDropped", "\x1b[I\x1b[O", {}},
    {"ControlBytesAreCtrlLetters",
     "\x01\x02\x1f",
     {K(key::ctrl_letter('A')), K(key::ctrl_letter('B'))}},
    {"KittyAnswer", "\x1b[?1u", {{Kind::KittyReply, 0}}},
    {"DeviceAnswer", "\x1b[?62;22c", {{Kind::DeviceReply, 0}}},
    {"SecondaryDeviceAnswerDropped", "\x1b[>41;330;0c", {}},
    {"KeysAroundASequence", "a\x1b[Bb", {K('a'), K(key::Down), K('b')}},
    {"TwoSequencesBackToBack", "\x1b[5~\x1b[6~", {K(key::PgUp), K(key::PgDn)}},
};

// The row's name becomes part of the test name, so it must be made of letters and digits and be
// unique within its table.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that no screen gives a role but that are keys of their own (the lists beep for them, a
// window can arm them): Ctrl with the cursor keys, the function keys, Ctrl and Alt letters.
const Row kOwnKeys[] = {
    {"CtrlUpXterm", "\x1b[1;5A", {K(key::CtrlUp)}},
    {"CtrlDownXterm", "\x1b[1;5B", {K(key::CtrlDown)}},
    {"CtrlRightXterm", "\x1b[1;5C", {K(key::CtrlRight)}},
    {"CtrlLeftXterm", "\x1b[1;5D", {K(key::CtrlLeft)}},
    {"CtrlShiftLeftXterm", "\x1b[1;6D", {K(key::CtrlLeft)}},
    {"CtrlUpSS3Modifier", "\x1bO5A", {K(key::CtrlUp)}},
    {"CtrlUpRxvt", "\x1bOa", {K(key::CtrlUp)}},
    {"CtrlLeftRxvt", "\x1bOd", {K(key::CtrlLeft)}},
    {"ShiftDownRxvt", "\x1b[b", {K(key::Down)}},
    {"CtrlPgUpRxvt", "\x1b[5^", {K(key::CtrlPgUp)}},
    {"CtrlHomeRxvt", "\x1b[7^", {K(key::CtrlHome)}},
    {"ShiftInsRxvt", "\x1b[2$", {K(key::Ins)}},
    {"CtrlUpKittyKeypad", "\x1b[57419;5u", {K(key::CtrlUp)}},
    {"CtrlRightKittyKeypad", "\x1b[57418;5u", {K(key::CtrlRight)}},
    {"F1SS3", "\x1bOP", {K(key::F1)}},
    {"F2SS3", "\x1bOQ", {K(key::F2)}},
    {"F3SS3", "\x1bOR", {K(key::F3)}},
    {"F4SS3", "\x1bOS", {K(key::F4)}},
    {"F1Csi", "\x1b[P", {K(key::F1)}},
    {"F3CtrlXterm", "\x1b[1;5R", {K(key::F3)}},
    {"F4ShiftXterm", "\x1b[1;2S", {K(key::F4)}},
    {"F1Vt220", "\x1b[11~", {K(key::F1)}},
    {"F3Kitty", "\x1b[13~", {K(key::F3)}},
    {"F4Vt220", "\x1b[14~", {K(key::F4)}},
    {"F6", "\x1b[17~", {K(key::F6)}},
    {"F7", "\x1b[18~", {K(key::F7)}},
    {"F8", "\x1b[19~", {K(key::F8)}},
    {"F9", "\x1b[20~", {K(key::F9)}},
    {"F11", "\x1b[23~", {K(key::F11)}},
    {"F12", "\x1b[24~", {K(key::F12)}},
    {"F12Shift", "\x1b[24;2~", {K(key::F12)}},
    {"F1Rxvt", "\x1b[11^", {K(key::F1)}},
    {"F10WithCtrlStaysCtrlEsc", "\x1b[21;5~", {K(key::CtrlEsc)}},
    {"F1LinuxConsole", "\x1b[[A", {K(key::F1)}},
    {"F5LinuxConsole", "\x1b[[E", {K(key::F5)}},
    {"LinuxConsoleOther", "\x1b[[Zx", {K('Z'), K('x')}},
    {"CtrlAByte", "\x01", {K(key::ctrl_letter('A'))}},
    {"CtrlFByte", "\x06", {K(key::CtrlF)}},
    {"CtrlYByte", "\x19", {K(key::ctrl_letter('Y'))}},
    {"CtrlFKitty", "\x1b[102;5u", {K(key::CtrlF)}},
    {"CtrlShiftFKitty", "\x1b[102;6u", {K(key::CtrlF)}},
    {"CtrlFXterm", "\x1b[27;5;102~", {K(key::CtrlF)}},
    {"CtrlAltFIsCtrlF", "\x1b\x06", {K(key::CtrlF)}},
    {"CtrlDigitDropped", "\x1b[49;5u", {}},
    {"AltSmallLetter",
     "\x1b"
     "f",
     {K(key::alt_letter('F'))}},
    {"AltCapitalLetter",
     "\x1b"
     "F",
     {K(key::alt_letter('F'))}},
    {"AltLetterKitty", "\x1b[102;3u", {K(key::alt_letter('F'))}},
    {"AltShiftLetterKitty", "\x1b[102;4u", {K(key::alt_letter('F'))}},
    {"AltLetterXterm", "\x1b[27;3;102~", {K(key::alt_letter('F'))}},
    {"AltDigit",
     "\x1b"
     "7",
     {K(key::alt_digit('7'))}},
    {"AltPunctuationDropped", "\x1b,", {}},
};

// A second set of parameters for the same fixture; its prefix must differ from the other sets'
// prefixes.
INSTANTIATE_TEST_SUITE_P(OwnKeys, KeyTable, ::testing::ValuesIn(kOwnKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Lists the codes of the named keys and of the numbered and lettered families, then looks for a
// clash. A new key is covered only once it is added to this list.
TEST(KeyCodes, NoNewKeyTakesACodeOfAnother) {
    std::vector<int> codes = {
        key::Esc,      key::Enter,    key::Backspace, key::Tab,      key::Home,      key::Up,
        key::PgUp,     key::Left,     key::Right,     key::End,      key::Down,      key::PgDn,
        key::Ins,      key::Del,      key::ShiftTab,  key::CtrlEsc,  key::CtrlEnter, key::CtrlHome,
        key::CtrlEnd,  key::CtrlUp,   key::CtrlPgUp,  key::CtrlLeft, key::CtrlRight, key::CtrlDown,
        key::CtrlPgDn, key::CtrlBreak};
    for (int n = 1; n <= 12; ++n) codes.push_back(key::function_key(n));
    // The whole alphabet is checked, even letters the decoder reports as something else: Ctrl-J,
    // for one, arrives as CtrlEnter.
    for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(key::ctrl_letter(c));
    for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(key::alt_letter(c));
    for (char c = '0'; c <= '9'; ++c) codes.push_back(key::alt_digit(c));
    // Sorting puts equal codes side by side, so adjacent_find sees any duplicate.
    std::vector<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The smallest code speaks for all of them. Staying above 255 keeps keys apart from typed
    // characters, whose codes are single bytes.
    EXPECT_GT(sorted.front(), 255);
    // Letter case must not matter, since a control byte such as 0x06 does not tell whether Shift
    // was held.
    EXPECT_EQ(key::ctrl_letter('f'), key::ctrl_letter('F'));
    EXPECT_EQ(key::alt_letter('z'), key::alt_letter('Z'));
}

// Bad input is dropped whole, and what follows it is read correctly.
const Row kGarbage[] = {
    {"StrayContinuationBytes",
     "\x80\xbf"
     "a",
     {K('a')}},
    {"InvalidLeadBytes",
     "\xc0\xc1\xf5\xff"
     "a",
     {K('a')}},
    {"Utf8CutByAscii",
     "\xc3"
     "a",
     {K('a')}},
    {"Utf8CutByEscape", "\xe2\x95\x1b[A", {K(key::Up)}},
    {"OverlongUtf8",
     "\xe0\x80\xaf"
     "a",
     {K('a')}},
    {"Surrogate",
     "\xed\xa0\x80"
     "a",
     {K('a')}},
    {"CsiCutByControl", "\x1b[5\r", {K(key::Enter)}},
    {"CsiCutByEscape", "\x1b[1;\x1b[B", {K(key::Down)}},
    {"UnknownFinal", "\x1b[5;5yz", {K('z')}},
    {"UnknownTilde", "\x1b[99~z", {K('z')}},
    {"IntermediateBytes", "\x1b[1 qz", {K('z')}},
    {"OverlongSequence", "\x1b[" + std::string(200, '1') + "~z", {K('z')}},
    {"HugeNumber",
     "\x1b[99999999999999999999u"
     "z",
     {K('z')}},
    {"SS3CutByText", "\x1bO\x1cz", {K('z')}},
    {"EscThenUtf8", "\x1b\xc3\xb1", {K(0xA4)}},
};

// Bad input goes through the same two decodings, so it must also be dropped when it arrives in
// pieces. In "\xe2\x95\x1b[A" the ESC cuts the character short but is not lost with it: it starts
// the sequence that gives Up.
INSTANTIATE_TEST_SUITE_P(Garbage, KeyTable, ::testing::ValuesIn(kGarbage),
                         [](const auto& info) { return std::string(info.param.name); });

// Every row of both tables in one stream, one byte at a time: no row leaves state behind that
// changes the next. (Rows that end while an ESC still waits are settled by the next byte, so
// they are left out.)
TEST(KeyDecoderStream, AllRowsBackToBack) {
    std::string stream;
    Events want;
    // Appends a row's bytes and its events together, so both lists stay in step, unless the row
    // ends unfinished.
    auto add = [&](const Row& r) {
        // Fed without expire() on purpose, as expiry would hide the wait being tested for. After
        // "\x1b" pending() is Escape, and the row is skipped: joined to a following "\x1b[A" it
        // would read as Alt with an arrow.
        KeyDecoder probe;
        probe.feed(r.bytes);
        if (probe.pending() != KeyDecoder::Pending::None) return;
        stream += r.bytes;
        want.insert(want.end(), r.want.begin(), r.want.end());
    };
    for (const auto& r : kRows) add(r);
    for (const auto& r : kGarbage) add(r);
    for (const auto& r : kOwnKeys) add(r);
    // No expiry happens between rows, so each must end by its own bytes alone.
    EXPECT_EQ(decode_bytewise(stream), want);
    EXPECT_EQ(decode(stream), want);
}

// An ESC may be the Esc key or the start of a sequence, and only time can tell. The decoder's user
// reports that time with expire(), so no clock is needed here.
TEST(KeyDecoderWait, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    d.feed('\x1b');
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Escape);
    d.expire();
    EXPECT_EQ(drain(d), Events{K(key::Esc)});
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::None);
}

// Once expired, the ESC is spent and "[A" is ordinary text. Calling expire() too early therefore
// breaks an arrow key into three keys.
TEST(KeyDecoderWait, EscThenKeyAfterTheDelayIsTwoKeys) {
    KeyDecoder d;
    d.feed('\x1b');
    d.expire();
    d.feed("[A");
    EXPECT_EQ(drain(d), (Events{K(key::Esc), K('['), K('A')}));
}

// Two ESCs cannot be settled at once either: "\x1b\x1b[A" is still Up, so CtrlEsc has to wait for
// the delay.
TEST(KeyDecoderWait, DoubleEscWaitsThenIsCtrlEsc) {
    KeyDecoder d;
    d.feed("\x1b\x1b");
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Escape);
    d.expire();
    EXPECT_EQ(drain(d), Events{K(key::CtrlEsc)});
}

// The first two ESCs pair up as CtrlEsc; the third stands alone and becomes Esc on expiry.
TEST(KeyDecoderWait, TripleEscIsCtrlEscThenEsc) {
    EXPECT_EQ(decode("\x1b\x1b\x1b"), (Events{K(key::CtrlEsc), K(key::Esc)}));
}

// Pending reads Sequence here, not Escape, so a half-read sequence can be told from a possible Esc
// key. Three feeds join into "\x1b[5;5~", which is CtrlPgUp.
TEST(KeyDecoderWait, IncompleteSequenceIsHeldThenDropped) {
    KeyDecoder d;
    d.feed("\x1b[5");
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Sequence);
    d.feed(";5");
    EXPECT_FALSE(d.has_event());
    d.feed("~");
    EXPECT_EQ(drain(d), Events{K(key::CtrlPgUp)});

    // On expiry the unfinished sequence vanishes without leaving an Esc or its digits behind, and
    // the next 'x' is read as plain text.
    d.feed("\x1b[1;");
    d.expire();
    EXPECT_FALSE(d.has_event());
    d.feed("x");
    EXPECT_EQ(drain(d), Events{K('x')});
}

// These are the first two of the three bytes of the double top-left corner. They count as a
// Sequence too, and expiry drops them without even a Rejected event, which is kept for complete
// characters outside the code page.
TEST(KeyDecoderWait, IncompleteUtf8IsHeldThenDropped) {
    KeyDecoder d;
    d.feed("\xe2\x95");
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Sequence);
    d.expire();
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::None);
}

// Events queue in the order typed. peek() shows the oldest without removing it, so 'x' is seen
// twice, and plain text needs no expire().
TEST(KeyDecoderWait, PeekLeavesTheEvent) {
    KeyDecoder d;
    d.feed("xy");
    ASSERT_TRUE(d.has_event());
    EXPECT_EQ(d.peek(), K('x'));
    EXPECT_EQ(d.take(), K('x'));
    EXPECT_EQ(d.take(), K('y'));
    EXPECT_FALSE(d.has_event());
}

// Every code page 850 character typed as UTF-8 comes out as its own byte.
TEST(KeyDecoderText, EveryPrintableCp850CharacterRoundTrips) {
    // Starts at 0x20 because lower bytes arrive as control keys, not text. As an example, 0xC9 is
    // written as the three bytes E2 95 94 and must come back as K(0xC9).
    for (int b = 0x20; b <= 0xFF; ++b) {
        // 0x7F is what terminals send for Backspace, so it cannot come back as text.
        if (b == 0x7F) continue;
        std::string utf8;
        append_utf8(utf8, cp850_to_unicode(static_cast<unsigned char>(b)));
        EXPECT_EQ(decode(utf8), Events{K(b)}) << "byte " << b;
    }
}

// Random bytes never crash the decoder, and once they stop a key still comes through.
TEST(KeyDecoderText, NoiseNeverStalls) {
    // A fixed seed gives the same noise on each run, so a failing round can be repeated. It
    // carries on between rounds, which gives them different bytes.
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        KeyDecoder d;
        std::string noise;
        for (int i = 0; i < 64; ++i) {
            // Unsigned arithmetic wraps by definition, so overflow is harmless here.
            seed = seed * 1103515245u + 12345u;
            // Uses bits 16 to 23, because the low bits of such a generator repeat after very few
            // steps.
            noise.push_back(static_cast<char>(seed >> 16));
        }
        d.feed(noise);
        // Ends whatever the noise left unfinished, so the arrow key below meets a settled decoder.
        d.expire();
        // The noise may have produced events of its own; they must be taken out first, as the next
        // check expects Down and nothing else.
        drain(d);
        d.feed("\x1b[B");
        EXPECT_EQ(drain(d), Events{K(key::Down)}) << "round " << round;
    }
}

}  // namespace
}  // namespace rt
