// The five other look-ups: each first page as the user sees it (frame, colours, shadow, a row
// and the bar), TAB_SUFIJO over the screen beneath, and the landing rules of the two-part keys.
#include "lookup/lookups.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "runtime/console/keys.h"
#include "tests/lookup/guide_fixture.h"

namespace {

using namespace lookup_test;
namespace k = rt::key;

// Two operators; the first sorts first in every key order.
GradioRecord first_operator() {
    GradioRecord r = op("CA1AAA", "ALFA ALFA");
    r.AP_PAT = "ALFA";
    r.AP_MAT = "ZETA";
    r.POBLACION = "ARICA";
    r.RADIOCLUB = "ANTENA";
    return r;
}
GradioRecord second_operator() {
    GradioRecord r = op("CE2BBB", "BETA BETA");
    r.AP_PAT = "BETA";
    r.POBLACION = "BULNES";
    r.RADIOCLUB = "BANDA";
    return r;
}

struct Column {
    int col, width, color;
    std::string first, second;  // what rows 1 and 2 show
};

struct View {
    const char* name;
    void (*procedure)();
    int col, width, color;
    const char* title;
    int title_color;
    int locator_col, locator_color;
    std::vector<Column> columns;
    int bar_width;
    const char* shade;
    int shadow_right, shadow_bottom;
    int footer_gap, footer_color;
    bool cleared;
};

const std::string kAlfa = "ALFA ALFA", kBeta = "BETA BETA";

class LookupView : public GuideTest, public ::testing::WithParamInterface<View> {};

TEST_P(LookupView, FirstPageAsTheUserSeesIt) {
    const View& v = GetParam();
    left = v.col;
    guide({second_operator(), first_operator()});
    paint_beneath();
    EXPECT_FALSE(run(v.procedure));

    const int right = v.width - 1;  // the frame's right column
    EXPECT_EQ(w(1, 1, 1), "╔");
    EXPECT_EQ(w(1, right, 2), "╗M");
    EXPECT_EQ(w(19, 1, 1), "╚");
    EXPECT_EQ(w(19, right, 1), "╝");
    EXPECT_EQ(w(3, 3, 1), "─");
    EXPECT_EQ(w(17, right - 2, 1), "─");
    EXPECT_EQ(w(2, 3, static_cast<int>(std::string(v.title).size())), v.title);
    EXPECT_EQ(wattr(2, 3), v.title_color);
    EXPECT_EQ(wattr(2, v.locator_col), v.locator_color);
    EXPECT_EQ(w(18, 3, 27 + v.footer_gap),
              "MAS DATOS = ENTER" + std::string(static_cast<std::size_t>(v.footer_gap), ' ') +
                  "ESC = MENU");
    EXPECT_EQ(wattr(18, 3), v.footer_color);
    EXPECT_EQ(wattr(18, 3 + 17 + v.footer_gap), v.footer_color);

    for (const Column& c : v.columns) {
        EXPECT_EQ(list(1, c.col, c.width), rt::fit(c.first, c.width)) << "column " << c.col;
        EXPECT_EQ(list(2, c.col, c.width), rt::fit(c.second, c.width)) << "column " << c.col;
        EXPECT_EQ(wattr(4, c.col), reversed(c.color)) << "bar over column " << c.col;
        EXPECT_EQ(wattr(5, c.col + c.width - 1), c.color) << "column " << c.col;
    }
    EXPECT_EQ(wattr(4, 2), reversed(v.color));  // bar cell that no column covers
    int last_colour = v.color;                  // the bar's last cell: its column's colour reversed
    for (const Column& c : v.columns)
        if (v.bar_width + 1 >= c.col && v.bar_width + 1 < c.col + c.width) last_colour = c.color;
    EXPECT_EQ(wattr(4, 1 + v.bar_width), reversed(last_colour));
    EXPECT_EQ(list(3, 2, v.bar_width), std::string(static_cast<std::size_t>(v.bar_width), ' '));

    EXPECT_EQ(w(2, v.width, 1), v.shade);
    EXPECT_EQ(w(20, 2, 1), v.shade);
    EXPECT_EQ(w(20, v.width, 1), v.shade);
    EXPECT_EQ(wattr(10, v.width), v.shadow_right);
    EXPECT_EQ(wattr(20, 10), v.shadow_bottom);
    EXPECT_EQ(w(20, 1, 1), "M");
    EXPECT_EQ(wattr(20, 1), 0x1E);

    // A cell inside the frame that no element paints: cleared, or what the menu showed there.
    EXPECT_EQ(w(2, right - 1, 1), v.cleared ? " " : "M");
    EXPECT_EQ(wattr(2, right - 1), v.cleared ? v.color : 0x1E);
}

const std::string kA = "CA1AAA", kB = "CE2BBB";

INSTANTIATE_TEST_SUITE_P(
    Views, LookupView,
    ::testing::Values(
        View{"TAB_SEN",
             TAB_SEN,
             16,
             50,
             0x71,
             "BUSCAR POR DISTINTIVO A:",
             0x78,
             28,
             0x71,
             {{3, 6, 0x71, kA, kB}, {11, 36, 0x71, kAlfa, kBeta}},
             46,
             "▒",
             0x10,
             0x10,
             18,
             0x7E,
             true},
        View{"TAB_NOM",
             TAB_NOM,
             16,
             51,
             0x74,
             "BUSCAR A:",
             0x7E,
             13,
             0x74,
             {{3, 36, 0x74, kAlfa, kBeta}, {41, 6, 0x79, kA, kB}},
             46,
             "░",
             0x01,
             0x01,
             19,
             0x74,
             true},
        View{
            "TAB_RADIOC",
            TAB_RADIOC,
            9,
            64,
            0x71,
            "BUSCAR POR RADIOCLUB :",
            0x74,
            26,
            0x71,
            {{3, 15, 0x71, "ANTENA", "BANDA"}, {19, 36, 0x7E, kAlfa, kBeta}, {56, 6, 0x74, kA, kB}},
            61,
            "▒",
            0x01,
            0x01,
            32,
            0x71,
            true},
        View{"TAB_SUFIJO",
             TAB_SUFIJO,
             17,
             49,
             0x71,
             "BUSCAR SUFIJO:",
             0x71,
             18,
             0x71,
             {{3, 6, 0x71, kA, kB}, {10, 36, 0x71, kAlfa, kBeta}},
             45,
             "▒",
             0x10,
             0x10,
             17,
             0x71,
             false},
        View{
            "TAB_POBLA",
            TAB_POBLA,
            8,
            67,
            0x31,
            "BUSCAR POR COMUNA:",
            0x31,
            22,
            0x37,
            {{3, 17, 0x37, "ARICA", "BULNES"}, {22, 36, 0x3A, kAlfa, kBeta}, {59, 6, 0x3F, kA, kB}},
            64,
            "░",
            0x08,
            0x00,
            35,
            0x31,
            true},
        View{"TAB_APAT",
             TAB_APAT,
             17,
             49,
             0x76,
             "BUSCAR APELLIDO:",
             0x71,
             20,
             0x71,
             {{3, 36, 0x74, kAlfa, kBeta}, {40, 6, 0x71, kA, kB}},
             45,
             "▒",
             0x01,
             0x01,
             17,
             0x74,
             true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Searching on two-part keys ----

class TwoPartKeys : public GuideTest {
  protected:
    // Call sign on list row i of a window whose call-sign column is `col`.
    std::string call(int i, int col) const { return list(i, col, 6); }
    int bar_row(int color) const {
        for (int i = 1; i <= 13; ++i)
            if (wattr(3 + i, 2) == reversed(color)) return i;
        return 0;
    }
};

// Communes: ARICA x12 (names A01-A12), TALCA x5 (T1-T5), ZAPALLAR x13 (Z01-Z13); the call signs
// CE0001... follow the same order.
std::vector<GradioRecord> commune_guide() {
    std::vector<GradioRecord> v;
    auto add = [&](const char* commune, const std::string& name) {
        char call[8];
        std::snprintf(call, sizeof call, "CE%04d", static_cast<int>(v.size() % 10000) + 1);
        GradioRecord r = op(call, name);
        r.POBLACION = commune;
        v.push_back(r);
    };
    for (int i = 1; i <= 12; ++i)
        add("ARICA", "A" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (int i = 1; i <= 5; ++i) add("TALCA", "T" + std::to_string(i));
    for (int i = 1; i <= 13; ++i)
        add("ZAPALLAR", "Z" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    return v;
}

TEST_F(TwoPartKeys, CommuneSearchUsesTheNameTheBufferHolds) {
    struct Case {
        const char* name;
        std::vector<int> moves;
        const char* typed;
        const char* top_name;  // name on list row 1 after the search
    };
    const Case cases[] = {
        // After painting a page the buffer is clear: the first record of the commune.
        {"AfterPainting", {}, "TALCA", "T1"},
        // Down on the last row read T2: typing the whole commune now lands on T2.
        {"WholeCommuneAfterDown", {k::End, k::Down}, "TALCA", "T2"},
        // A prefix shorter than the component is below every TALCA record.
        {"PrefixAfterDown", {k::End, k::Down}, "TAL", "T1"},
    };
    left = 8;
    for (const Case& c : cases) {
        GRADIO.close();
        guide(commune_guide());
        for (int key : c.moves) con.keys({key});
        con.delay(600);  // the moves are acted on once typing pauses
        con.type(c.typed);
        EXPECT_FALSE(run(TAB_POBLA)) << c.name;
        EXPECT_EQ(list(1, 22, 2), c.top_name) << c.name;
        EXPECT_EQ(list(1, 3, 17), rt::fit("TALCA", 17)) << c.name;
        EXPECT_EQ(bar_row(0x31), 1) << c.name;
    }
}

// Clubs: ANTENA x3, QRP CLUB x4 (CE1BAA-CE1BAD), VHF x13.
std::vector<GradioRecord> club_guide() {
    std::vector<GradioRecord> v;
    auto add = [&](const char* club, const std::string& call) {
        GradioRecord r = op(call, "SOCIO " + call);
        r.RADIOCLUB = club;
        v.push_back(r);
    };
    for (char c = 'A'; c <= 'C'; ++c) add("ANTENA", std::string("CE1AA") + c);
    for (char c = 'A'; c <= 'D'; ++c) add("QRP CLUB", std::string("CE1BA") + c);
    for (char c = 'A'; c <= 'M'; ++c) add("VHF", std::string("CE1CA") + c);
    return v;
}

TEST_F(TwoPartKeys, ClubSearchAfterEnterLandsOnTheRecordShown) {
    struct Case {
        const char* name;
        std::vector<int> before;
        const char* top_call;
    };
    const Case cases[] = {
        {"AfterPainting", {}, "CE1BAA"},
        // Enter on row 5 read CE1BAB into the buffer; Esc leaves its form.
        {"AfterEnter", {k::Down, k::Down, k::Down, k::Down, k::Enter, k::Esc}, "CE1BAB"},
    };
    left = 9;
    for (const Case& c : cases) {
        GRADIO.close();
        guide(club_guide());
        for (int key : c.before) con.keys({key});
        con.type("QRP CLUB");
        EXPECT_FALSE(run(TAB_RADIOC)) << c.name;
        EXPECT_EQ(call(1, 56), c.top_call) << c.name;
        EXPECT_EQ(w(2, 26, 15), rt::fit("QRP CLUB", 15)) << c.name;
    }
}

// Suffixes: a fourth character is ignored, and the records of one suffix follow one another.
TEST_F(TwoPartKeys, SuffixSearchTakesThreeCharacters) {
    left = 17;
    guide({op("CE1ABD", "UNO"), op("CE2ABC", "DOS"), op("CA4ABB", "TRES"), op("CE3ABC", "CUATRO"),
           op("CE1ABC", "CINCO")});
    con.type("abcd");
    EXPECT_FALSE(run(TAB_SUFIJO));
    EXPECT_EQ(w(2, 18, 3), "abc");
    const char* expected[] = {"CA4ABB", "CE2ABC", "CE3ABC", "CE1ABC", "CE1ABD"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(call(i, 3), expected[i - 1]) << "row " << i;
    EXPECT_EQ(bar_row(0x71), 2);
}

TEST_F(TwoPartKeys, NameAndSurnameSearches) {
    struct Case {
        void (*procedure)();
        int left, locator_col, call_col;
        const char* typed;
        const char* call;
    };
    std::vector<GradioRecord> v;
    const char* names[] = {"ANA MARIA", "JOSE LUIS PEREZ DE LA FUENTE Y ARRAU", "ZOILA"};
    const char* surnames[] = {"ARAYA", "MUNOZ", "ZAPATA"};
    for (int i = 0; i < 3; ++i) {
        GradioRecord r = op(std::string("CE1AA") + static_cast<char>('A' + i), names[i]);
        r.AP_PAT = surnames[i];
        v.push_back(r);
    }
    const Case cases[] = {
        {TAB_NOM, 16, 13, 41, "JOSE LUIS PEREZ DE LA FUENTE Y ARRAU", "CE1AAB"},
        {TAB_APAT, 17, 20, 40, "MU", "CE1AAB"},
        {TAB_APAT, 17, 20, 40, "ZZZ", "CE1AAC"},
    };
    for (const Case& c : cases) {
        GRADIO.close();
        guide(v);
        left = c.left;
        con.type(c.typed);
        EXPECT_FALSE(run(c.procedure)) << c.typed;
        EXPECT_EQ(w(2, c.locator_col, static_cast<int>(std::string(c.typed).size())), c.typed);
        // The search lands on the record; with three records the page is all of them.
        int row = 0;
        for (int i = 1; i <= 3; ++i)
            if (wattr(3 + i, c.call_col) != wattr(7, c.call_col)) row = i;
        ASSERT_GT(row, 0) << c.typed;
        EXPECT_EQ(call(row, c.call_col), c.call) << c.typed;
    }
}

}  // namespace

namespace {

// Every look-up on an empty guide: the first key opens the add form; left without a record,
// the look-up closes by itself and REQUEST is as it was.
TEST_F(GuideTest, EveryViewClosesByItselfOnAnEmptyGuide) {
    using Procedure = void (*)();
    for (Procedure procedure : std::initializer_list<Procedure>{TAB_SEN, TAB_SUFIJO, TAB_NOM,
                                                                TAB_APAT, TAB_POBLA, TAB_RADIOC}) {
        GRADIO.close();
        guide({});
        REQUEST = 0;
        con.keys({'x'});
        con.delay(600);
        con.then([&] { EXPECT_EQ(con.text(10, 28, 5), "00000") << "the add form is open"; });
        con.keys({rt::key::Esc});
        EXPECT_TRUE(run(procedure));
        EXPECT_EQ(REQUEST, 0);
        EXPECT_EQ(GRADIO.record_count(), 0);
    }
}

}  // namespace
