// Screen-test helpers: console installation, the procedure runner and picture comparison.
#include "tests/support/screen_test.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/core/cp850.h"
#include "runtime/screen/window.h"
#ifdef GR_TEST_SUPPORT_HAS_DATA
#include "data/records.h"
#endif

namespace rt::test {

namespace {

// Decodes UTF-8; an invalid sequence becomes U+FFFD so that the comparison reports it.
std::u32string decode_utf8(std::string_view s) {
    // Each pass reads one lead byte, whose high bits give the number of continuation bytes, 0 to
    // 3, or -1 for a byte that cannot start a character.
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        // A bad lead byte, or a sequence running past the end, gives one U+FFFD and moves on a
        // single byte, so the loop always advances.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte keeps its payload bits and each continuation byte adds six: C3 A9 gives 3,
        // then (3 << 6) | 0x29 = 0xE9, "é".
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        // A wrong continuation byte still uses up the full length, so C3 41 becomes one U+FFFD for
        // both bytes.
        out.push_back(ok ? c : 0xFFFD);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encode(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

std::string hex(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

std::vector<std::string> split_lines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With `<=`, text ending in a newline makes one more pass that finds nothing and adds no line:
    // "a\nb\n" gives two lines, "a\n\n" gives "a" and "".
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < content.size()) lines.emplace_back(content.substr(start));
            break;
        }
        std::string line(content.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// GoogleTest prints through this operator, found because it is in the enum's namespace, so a
// failed comparison shows the name of the ending.
std::ostream& operator<<(std::ostream& os, Ending e) {
    switch (e) {
        case Ending::Returned:
            return os << "Returned";
        case Ending::ProgramExit:
            return os << "ProgramExit";
        case Ending::ScriptExhausted:
            return os << "ScriptExhausted";
    }
    return os << "?";
}

ScriptedScreen::ScriptedScreen() {
    set_console(&con);
    set_clock(&clock);
#ifdef GR_TEST_SUPPORT_HAS_DATA
    reset_program_state();
#endif
}

ScriptedScreen::~ScriptedScreen() {
    // This body runs before the members are destroyed, so the program's console and clock never
    // point at dead objects.
    set_console(nullptr);
    set_clock(nullptr);
}

// `exit` changes only when the procedure ends in ProgramExit; after another ending it still holds
// the earlier value. Exceptions of other types pass through to the caller.
Ending ScriptedScreen::run(const std::function<void()>& procedure) {
    try {
        procedure();
        return Ending::Returned;
    } catch (const ProgramExit& e) {
        exit = e;
        return Ending::ProgramExit;
    } catch (const ScriptExhausted&) {
        return Ending::ScriptExhausted;
    }
}

ScreenPicture parse_picture(std::string_view content) {
    std::vector<std::string> lines = split_lines(content);
    // The minimum is 1 + 2 * 25 = 51 lines; further lines are ignored.
    if (lines.size() < 1 + 2 * kRows)
        throw std::invalid_argument(
            "a picture needs a legend line, 25 text rows and 25 colour rows; got " +
            std::to_string(lines.size()) + " lines");
    ScreenPicture p;
    std::istringstream legend(lines[0]);
    std::string item;
    while (legend >> item) {
        if (item.size() < 3 || item[1] != '=')
            throw std::invalid_argument("legend item is not c=HH: " + item);
        // "a=1B" stores 27 under 'a'. A value that does not start with a hexadecimal number makes
        // std::stoi throw std::invalid_argument too.
        p.legend[item[0]] = std::stoi(item.substr(2), nullptr, 16);
    }
    for (int r = 0; r < kRows; ++r) {
        // Decoding comes before the length check so that the limit of 80 counts glyphs, not bytes.
        std::u32string row = decode_utf8(lines[static_cast<std::size_t>(1 + r)]);
        if (row.size() > static_cast<std::size_t>(kCols))
            throw std::invalid_argument("text row " + std::to_string(r + 1) + " is longer than 80");
        row.resize(kCols, U' ');
        p.text.push_back(row);
    }
    for (int r = 0; r < kRows; ++r) {
        std::string row = lines[static_cast<std::size_t>(1 + kRows + r)];
        // An empty row is refused because the padding below repeats its last character: "ab"
        // becomes one 'a' and 79 'b's.
        if (row.empty() || row.size() > static_cast<std::size_t>(kCols))
            throw std::invalid_argument("colour row " + std::to_string(r + 1) +
                                        " must have 1 to 80 characters");
        // Checking every map character here lets matches_picture call legend.at() without throwing
        // on a parsed picture.
        for (char c : row)
            if (c != '*' && !p.legend.count(c))
                throw std::invalid_argument(std::string("colour map character not in legend: ") +
                                            c);
        row.resize(kCols, row.back());
        p.colours.push_back(row);
    }
    return p;
}

std::string read_file(const std::string& path) {
    // Binary mode leaves the bytes as they are on disk; split_lines drops the '\r' of CRLF line
    // ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScreenPicture load_picture(const std::string& path) {
    return parse_picture(read_file(path));
}

std::string picture_text(const ScreenBuffer& screen) {
    std::map<int, char> names;
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string map_rows;
    // Letters go to attributes in the order they are first met, row by row, but the legend follows
    // the map's numeric order: if 0x1E comes first and 0x1B next, it reads "b=1B a=1E". After 62
    // attributes the rest share '?'.
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            int a = screen.at(r, c).attr;
            if (!names.count(a)) {
                // The size is read before `names[a]` inserts the new entry, so the first attribute
                // gets index 0, 'a'.
                std::size_t n = names.size();
                names[a] = n < letters.size() ? letters[n] : '?';
            }
            map_rows += names[a];
        }
        map_rows += '\n';
    }
    std::string legend;
    for (auto [attr, name] : names)
        legend += std::string(legend.empty() ? "" : " ") + name + "=" + hex(attr);
    std::string out = legend + "\n";
    for (int r = 1; r <= kRows; ++r) out += screen_text(screen, r, 1, kCols) + "\n";
    return out + map_rows;
}

::testing::AssertionResult matches_picture(const ScreenBuffer& screen, const ScreenPicture& p) {
    std::ostringstream report;
    int differences = 0;
    std::vector<int> rows;
    for (int r = 1; r <= kRows; ++r) {
        bool row_differs = false;
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = screen.at(r, c);
            // Screen rows and columns count from 1, the picture's vectors from 0.
            char32_t want_ch =
                p.text[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
            char name = p.colours[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
            char32_t got_ch = screen_glyph(cell.ch);
            bool ch_ok = want_ch == got_ch;
            // '*' is tested first because it need not be in the legend, where at() would throw.
            bool attr_ok = name == '*' || p.legend.at(name) == cell.attr;
            if (ch_ok && attr_ok) continue;
            row_differs = true;
            // Every difference is counted, but only the first 12 are described, so a wholly wrong
            // screen still gives a readable report.
            if (++differences <= 12) {
                report << "  row " << r << " col " << c << ": expected '" << encode(want_ch) << "' "
                       << (name == '*' ? std::string("any") : hex(p.legend.at(name))) << ", got '"
                       << encode(got_ch) << "' " << hex(cell.attr) << "\n";
            }
        }
        if (row_differs) rows.push_back(r);
    }
    if (differences == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << differences << " cell(s) differ:\n" << report.str();
    // Up to four differing rows are also shown whole, expected above actual, which makes a shifted
    // text easy to spot.
    for (std::size_t i = 0; i < rows.size() && i < 4; ++i) {
        int r = rows[i];
        std::string want;
        for (char32_t ch : p.text[static_cast<std::size_t>(r - 1)]) want += encode(ch);
        failure << "  row " << r << " expected |" << want << "|\n"
                << "  row " << r << " actual   |" << screen_text(screen, r, 1, kCols) << "|\n";
    }
    return failure;
}

}  // namespace rt::test
