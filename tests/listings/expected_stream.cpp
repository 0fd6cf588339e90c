// Expected printer streams for the listing tests.
#include "tests/listings/expected_stream.h"

#include <algorithm>
#include <stdexcept>

namespace listing_test {

// Tests that cut a stream at fixed offsets rely on these being six bytes.
const std::string kSetup = "\x0A\x0D\x0F\x0D\x0A\x0D";

// A page is 66 line feeds: 5 in the header, one for each of up to 55 operators, the padding for
// the missing ones, and 6 here. The padding must not be negative, as the cast would turn it into a
// huge length.
std::string footer(int padding) {
    return "\x0D" + std::string(static_cast<std::size_t>(padding), '\x0A') +
           "\x0D\x0A\x0A\x0A\x0A\x0A\x0A\x0D";
}

std::string columns(int width, const std::vector<At>& texts, const std::string& end) {
    std::string s(static_cast<std::size_t>(width), ' ');
    for (const At& t : texts) {
        // A text may end exactly at the width: the ten bytes of the date at column 113 fill up to
        // 122. One byte more would lengthen the line and shift what follows, so it is refused.
        if (t.col - 1 + static_cast<int>(t.bytes.size()) > width)
            throw std::logic_error("expected text beyond its line");
        // Replaces as many bytes as it writes, so the width stays the same. A later text
        // overwrites an earlier one where they overlap.
        s.replace(static_cast<std::size_t>(t.col - 1), t.bytes.size(), t.bytes);
    }
    return s + end;
}

namespace {
const std::string kPagina = "P\xA0gina";
// The literal is split because a hex escape takes as many hex digits as follow, and the A would be
// read as part of it.
const std::string kSenal =
    "SE\xA5"
    "AL";
std::string rule(int n) {
    return std::string(static_cast<std::size_t>(n), '\xC4');
}
// Only a capital S selects the street address; any other value, blank included, takes CASILLA
// followed by six blanks.
std::string address(const GradioRecord& r) {
    return r.DR == "S" ? r.CALLE.str() : r.CASILLA.str() + "      ";
}
std::string commune(const GradioRecord& r) {
    return r.DR == "S" ? r.POBLACION.str() : r.CIUDAD.str();
}
}  // namespace

// 497 bytes: 122 + 2, 122 + 3, 119 + 2 and 124 + 3.
std::string full_header(const std::string& date10, const std::string& page3) {
    return columns(122,
                   {{23, "VELTRAMOS"},
                    {47, "GUIA DE RADIOAFICIONADOS"},
                    {97, "Actualizada al:"},
                    {113, date10}},
                   "\x0A\x0D") +
           columns(122, {{112, kPagina}, {120, page3}}, "\x0A\x0A\x0D") +
           columns(119,
                   {{8, kSenal},
                    {15, "C"},
                    {18, "NOMBRES"},
                    {55, "DIRECCION"},
                    {92, "COMUNA"},
                    {110, "RADIO CLUB"}},
                   "\x0A\x0D") +
           columns(124, {{8, rule(117)}}, "\x0D\x0A\x0D");
}

// 494 bytes. From the name column on, the headings stand one column further left than in the full
// header, and the rule is one shorter; zone_line is shifted in the same way.
std::string zone_header(char zone, const std::string& date10, const std::string& page3) {
    return columns(122,
                   {{23, "VELTRAMOS"},
                    {47, "GUIA DE RADIOAFICIONADOS"},
                    {73, "ZONA"},
                    {78, std::string(1, zone)},
                    {97, "Actualizada al:"},
                    {113, date10}},
                   "\x0A\x0D") +
           columns(121, {{112, kPagina}, {119, page3}}, "\x0A\x0A\x0D") +
           columns(118,
                   {{8, kSenal},
                    {15, "C"},
                    {17, "NOMBRE"},
                    {54, "DIRECCION"},
                    {91, "COMUNA"},
                    {109, "RADIO CLUB"}},
                   "\x0A\x0D") +
           columns(123, {{8, rule(116)}}, "\x0D\x0A\x0D");
}

std::string full_line(const GradioRecord& r) {
    return columns(124,
                   {{8, r.SENAL.str()},
                    {15, r.C.str()},
                    {18, r.NOMBRES.str()},
                    {55, address(r)},
                    {92, commune(r)},
                    {110, r.RADIOCLUB.str()}},
                   "\x0D\x0A\x0D");
}

std::string zone_line(const GradioRecord& r) {
    return columns(123,
                   {{8, r.SENAL.str()},
                    {15, r.C.str()},
                    {17, r.NOMBRES.str()},
                    {54, address(r)},
                    {91, commune(r)},
                    {109, r.RADIOCLUB.str()}},
                   "\x0D\x0A\x0D");
}

std::string listing(const std::vector<GradioRecord>& records, const std::string& date10,
                    char zone) {
    auto header = [&](int page) {
        std::string p = std::to_string(page);
        // Right-aligns the number in three places: 1 gives two blanks and "1". The min keeps the
        // subtraction from wrapping below zero. A four-digit page stays whole and makes columns()
        // throw, so this builder serves up to 999 pages.
        p = std::string(3 - std::min<std::size_t>(3, p.size()), ' ') + p;
        return zone ? zone_header(zone, date10, p) : full_header(date10, p);
    };
    std::string s = kSetup;
    int page = 1, on_page = 0;
    s += header(page);
    for (const GradioRecord& r : records) {
        // The page is changed when a further record needs the room, not when the page fills. 55
        // records therefore make one page, and the 56th starts the second.
        if (on_page == 55) {
            s += footer(0) + header(++page);
            on_page = 0;
        }
        s += zone ? zone_line(r) : full_line(r);
        ++on_page;
    }
    // The single 0D is the end line, which a listing stopped early does not have. The last page is
    // padded to full length: 56 records leave one on page two and need footer(54), and no records
    // need footer(55).
    return s + "\x0D" + footer(55 - on_page);
}

std::string interrupted_after(const std::vector<GradioRecord>& sorted, int n,
                              const std::string& date10) {
    std::string s = kSetup;
    for (int i = 0; i < n; ++i) {
        if (i % 55 == 0) {
            if (i > 0) s += footer(0);
            const std::string page = std::to_string(i / 55 + 1);
            s += full_header(date10, std::string(3 - page.size(), ' ') + page);
        }
        s += full_line(sorted[static_cast<std::size_t>(i)]);
    }
    return s + footer(n % 55 == 0 ? 0 : 55 - n % 55);
}

int line_feeds(const std::string& stream) {
    return static_cast<int>(std::count(stream.begin(), stream.end(), '\x0A'));
}

}  // namespace listing_test
