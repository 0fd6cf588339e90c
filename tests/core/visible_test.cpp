// Bytes shown in messages: controls and invalid bytes escaped, long values cut.
#include "runtime/core/visible.h"

#include <gtest/gtest.h>

namespace {

TEST(Visible, EscapesWhatATerminalWouldActOn) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ASCII, and á ñ € kept", "plain ASCII, and á ñ € kept"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},   // retitles a terminal
        {"\x1b[2J", "\\x1b[2J"},                      // clears it
        {std::string("a\0b", 3), "a\\x00b"},          // NUL
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},  // every C0
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},  // C1 CSI as a UTF-8 character
        {"\xc2\x85", "\\u0085"},
        {"\x9b"
         "2J",
         "\\x9b2J"},                        // C1 as a raw byte: no UTF-8
        {"\xef\xbb\xbfLIC", "\\ufeffLIC"},  // a byte order mark, invisible otherwise
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc3", "\\xc3"},                    // cut UTF-8 sequence
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},  // overlong
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::visible(c.in), c.out) << c.out;
}

TEST(Visible, LongValuesAreCutToAReadableLength) {
    EXPECT_EQ(rt::visible_value("short"), "short");
    EXPECT_EQ(rt::visible_value(std::string(60, 'x')), std::string(60, 'x'));
    EXPECT_EQ(rt::visible_value(std::string(1000, 'x')), std::string(60, 'x') + "... (1000 bytes)");
    // Characters are counted, never split; escapes count as one.
    EXPECT_EQ(rt::visible_value("ñññ", 2), "ññ... (6 bytes)");
    EXPECT_EQ(rt::visible_value("\x1b\x1b\x1b", 2), "\\x1b\\x1b... (3 bytes)");
}

}  // namespace
