#include "runtime/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/cp850.h"

namespace rt {
namespace {

using Kind = KeyDecoder::Event::Kind;
using Events = std::vector<KeyDecoder::Event>;

KeyDecoder::Event K(int code) {
    return {Kind::Key, code};
}
const KeyDecoder::Event kBreak{Kind::CtrlBreak, 0};
const KeyDecoder::Event kSuspend{Kind::Suspend, 0};

Events drain(KeyDecoder& d) {
    Events out;
    while (d.has_event()) out.push_back(d.take());
    return out;
}

// Feeds the bytes in one piece, then lets the escape wait pass.
Events decode(std::string_view bytes) {
    KeyDecoder d;
    d.feed(bytes);
    d.expire();
    return drain(d);
}

// The same, one byte per read, as a slow line delivers them.
Events decode_bytewise(std::string_view bytes) {
    KeyDecoder d;
    Events out;
    for (char c : bytes) {
        d.feed(c);
        for (auto& e : drain(d)) out.push_back(e);
    }
    d.expire();
    for (auto& e : drain(d)) out.push_back(e);
    return out;
}

struct Row {
    const char* name;
    std::string bytes;
    Events want;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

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
    {"UpModifierIgnored", "\x1b[1;5A", {K(key::Up)}},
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
    {"OtherCtrlLetterDropped", "\x1b[120;5u", {}},
    {"AltLetterDropped", "\x1bx", {}},
    {"AltCtrlCIsCtrlBreak", "\x1b\x03", {kBreak}},
    {"AltEnterIsEnter", "\x1b\r", {K(key::Enter)}},
    {"AltTabIsTab", "\x1b\t", {K(key::Tab)}},
    {"FunctionKeysDropped", "\x1bOP\x1b[15~\x1b[1;2Q", {}},
    {"FocusReportDropped", "\x1b[I\x1b[O", {}},
    {"OtherControlBytesDropped", "\x01\x02\x1f", {}},
    {"KittyAnswer", "\x1b[?1u", {{Kind::KittyReply, 0}}},
    {"DeviceAnswer", "\x1b[?62;22c", {{Kind::DeviceReply, 0}}},
    {"SecondaryDeviceAnswerDropped", "\x1b[>41;330;0c", {}},
    {"KeysAroundASequence", "a\x1b[Bb", {K('a'), K(key::Down), K('b')}},
    {"TwoSequencesBackToBack", "\x1b[5~\x1b[6~", {K(key::PgUp), K(key::PgDn)}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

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
    {"SS3CutByText", "\x1bO\x01z", {K('z')}},
    {"EscThenUtf8", "\x1b\xc3\xb1", {K(0xA4)}},
};

INSTANTIATE_TEST_SUITE_P(Garbage, KeyTable, ::testing::ValuesIn(kGarbage),
                         [](const auto& info) { return std::string(info.param.name); });

// Every row of both tables in one stream, one byte at a time: no row leaves state behind that
// changes the next. (Rows that end while an ESC still waits are settled by the next byte, so
// they are left out.)
TEST(KeyDecoderStream, AllRowsBackToBack) {
    std::string stream;
    Events want;
    auto add = [&](const Row& r) {
        KeyDecoder probe;
        probe.feed(r.bytes);
        if (probe.pending() != KeyDecoder::Pending::None) return;
        stream += r.bytes;
        want.insert(want.end(), r.want.begin(), r.want.end());
    };
    for (const auto& r : kRows) add(r);
    for (const auto& r : kGarbage) add(r);
    EXPECT_EQ(decode_bytewise(stream), want);
    EXPECT_EQ(decode(stream), want);
}

TEST(KeyDecoderWait, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    d.feed('\x1b');
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Escape);
    d.expire();
    EXPECT_EQ(drain(d), Events{K(key::Esc)});
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::None);
}

TEST(KeyDecoderWait, EscThenKeyAfterTheDelayIsTwoKeys) {
    KeyDecoder d;
    d.feed('\x1b');
    d.expire();
    d.feed("[A");
    EXPECT_EQ(drain(d), (Events{K(key::Esc), K('['), K('A')}));
}

TEST(KeyDecoderWait, DoubleEscWaitsThenIsCtrlEsc) {
    KeyDecoder d;
    d.feed("\x1b\x1b");
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Escape);
    d.expire();
    EXPECT_EQ(drain(d), Events{K(key::CtrlEsc)});
}

TEST(KeyDecoderWait, TripleEscIsCtrlEscThenEsc) {
    EXPECT_EQ(decode("\x1b\x1b\x1b"), (Events{K(key::CtrlEsc), K(key::Esc)}));
}

TEST(KeyDecoderWait, IncompleteSequenceIsHeldThenDropped) {
    KeyDecoder d;
    d.feed("\x1b[5");
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Sequence);
    d.feed(";5");
    EXPECT_FALSE(d.has_event());
    d.feed("~");
    EXPECT_EQ(drain(d), Events{K(key::CtrlPgUp)});

    d.feed("\x1b[1;");
    d.expire();
    EXPECT_FALSE(d.has_event());
    d.feed("x");
    EXPECT_EQ(drain(d), Events{K('x')});
}

TEST(KeyDecoderWait, IncompleteUtf8IsHeldThenDropped) {
    KeyDecoder d;
    d.feed("\xe2\x95");
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::Sequence);
    d.expire();
    EXPECT_FALSE(d.has_event());
    EXPECT_EQ(d.pending(), KeyDecoder::Pending::None);
}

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
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F) continue;
        std::string utf8;
        append_utf8(utf8, cp850_to_unicode(static_cast<unsigned char>(b)));
        EXPECT_EQ(decode(utf8), Events{K(b)}) << "byte " << b;
    }
}

// Random bytes never crash the decoder, and once they stop a key still comes through.
TEST(KeyDecoderText, NoiseNeverStalls) {
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        KeyDecoder d;
        std::string noise;
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1103515245u + 12345u;
            noise.push_back(static_cast<char>(seed >> 16));
        }
        d.feed(noise);
        d.expire();
        drain(d);
        d.feed("\x1b[B");
        EXPECT_EQ(drain(d), Events{K(key::Down)}) << "round " << round;
    }
}

}  // namespace
}  // namespace rt
