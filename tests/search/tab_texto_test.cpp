// The search window as the user sees it: the first page, the entry and its keys, the results
// after the typing pause, the count, paging over several pages, Enter into the detail form and
// back, and Esc back to the look-up beneath exactly as it was.
#include <gtest/gtest.h>

#include <cstdio>

#include "lookup/lookups.h"
#include "runtime/console/keys.h"
#include "search/search.h"
#include "tests/lookup/guide_fixture.h"

namespace {

using namespace lookup_test;
namespace k = rt::key;

std::string pad(std::string s, std::size_t n) {
    return s + std::string(n - s.size(), ' ');
}

// `n` operators CE1AAA ... named "OPERADOR 001" ..., living in "TALCA" or, every third, "ÑUÑOA".
std::vector<GradioRecord> guide_of(int n) {
    std::vector<GradioRecord> v = numbered(n);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i].POBLACION = i % 3 == 2 ? "\xA5U\xA5OA" : "TALCA";  // code page 850 Ñ
    return v;
}

class TabTextoTest : public GuideTest {
  protected:
    void SetUp() override {
        GuideTest::SetUp();
        left = 8;
    }
    // The text of list row i (the whole inside of the frame).
    std::string row(int i) const { return list(i, 2, 64); }
    std::string call(int i) const { return list(i, 3, 6); }
    int bar_row() const {
        for (int i = 1; i <= 13; ++i)
            if (wattr(3 + i, 2) == reversed(0x71)) return i;
        return 0;
    }
    std::string count() const { return w(18, 24, 26); }
    std::string entry() const { return w(2, 17, 30); }
    // Live read-back while the program waits: the screen row of list row i, its call sign.
    static int screen_row(int i) { return 7 + i; }
    std::string live_call(int i) const { return con.text(screen_row(i), 10, 6); }
};

TEST_F(TabTextoTest, FirstPageAsTheUserSeesIt) {
    guide(guide_of(20));
    paint_beneath();
    con.then([&] {
        EXPECT_TRUE(con.cursor_visible());  // on the entry, where typing goes
        EXPECT_EQ(con.cursor_row(), 5 + 1);
        EXPECT_EQ(con.cursor_col(), 8 + 16);
    });
    EXPECT_FALSE(run(TAB_TEXTO));

    EXPECT_EQ(w(1, 1, 68), "╔" + rep("═", 64) + "╗MM");
    EXPECT_EQ(w(2, 1, 67), "║ BUSCAR TEXTO:" + rep(" ", 50) + "║▒");
    EXPECT_EQ(w(3, 1, 67), "║ " + rep("─", 62) + " ║▒");
    EXPECT_EQ(w(4, 1, 67), "║ CE1AAA  " + pad("OPERADOR 001", 36) + " " + pad("TALCA", 17) + " ║▒");
    EXPECT_EQ(w(6, 1, 67), "║ CE1AAC  " + pad("OPERADOR 003", 36) + " " + pad("ÑUÑOA", 19) + " ║▒");
    EXPECT_EQ(call(13), "CE1AAM");
    EXPECT_EQ(w(17, 1, 67), "║ " + rep("─", 62) + " ║▒");
    EXPECT_EQ(w(18, 1, 67),
              "║ MAS DATOS = ENTER    " + pad("20 ENCONTRADOS", 26) + "   ESC = VOLVER ║▒");
    EXPECT_EQ(w(19, 1, 67), "╚" + rep("═", 64) + "╝▒");
    EXPECT_EQ(w(20, 1, 68), "M" + rep("▒", 66) + "M");

    EXPECT_EQ(wattr(1, 1), 0x71);
    EXPECT_EQ(wattr(2, 3), 0x78);   // title
    EXPECT_EQ(wattr(2, 17), 0x71);  // entry
    for (int col : {2, 3, 10, 11, 47, 48, 64, 65})
        EXPECT_EQ(wattr(4, col), reversed(0x71)) << "bar column " << col;
    EXPECT_EQ(wattr(4, 66), 0x71);
    EXPECT_EQ(wattr(5, 3), 0x71);
    EXPECT_EQ(wattr(18, 3), 0x7E);
    EXPECT_EQ(wattr(18, 24), 0x71);
    EXPECT_EQ(wattr(18, 53), 0x7E);
    EXPECT_EQ(wattr(2, 67), 0x10);  // shadow
    EXPECT_EQ(wattr(20, 2), 0x10);
    EXPECT_EQ(wattr(1, 67), 0x1E);  // left as the screen beneath showed it
    EXPECT_EQ(wattr(20, 1), 0x1E);
}

TEST_F(TabTextoTest, ResultsFollowAfterTheTypingPause) {
    guide(guide_of(40));
    con.type("operador 02");
    con.then([&] {
        EXPECT_EQ(con.text(6, 8 + 16, 11), "operador 02");
        EXPECT_EQ(con.text(22, 8 + 23, 26), pad("40 ENCONTRADOS", 26)) << "no search yet";
    });
    con.type("ñ");  // typed on, then the pause
    con.keys({k::Backspace});
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(entry(), pad("operador 02", 30));
    // "02" is in OPERADOR 002 and in 020 to 029.
    EXPECT_EQ(count(), pad("11 ENCONTRADOS", 26));
    EXPECT_EQ(call(1), "CE1AAB");
    EXPECT_EQ(call(2), "CE1AAT");
    EXPECT_EQ(call(11), "CE1BAC");
    EXPECT_EQ(row(12), std::string(64, ' '));
    EXPECT_EQ(bar_row(), 1);
}

TEST_F(TabTextoTest, CaseAccentsAndSeveralWords) {
    guide(guide_of(40));
    con.type("NUNOA 3");
    EXPECT_FALSE(run(TAB_TEXTO));
    // OPERADOR 003, 030 and 033 live in ÑUÑOA... and 036, 039 ("3" anywhere in the text).
    EXPECT_EQ(count(), pad("5 ENCONTRADOS", 26));
    EXPECT_EQ(call(1), "CE1AAC");
    EXPECT_EQ(call(5), "CE1BAM");
}

TEST_F(TabTextoTest, NothingFound) {
    guide(guide_of(5));
    con.type("ZZZ");
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(count(), pad("NINGUNO", 26));
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(row(i), std::string(64, ' ')) << i;
    EXPECT_EQ(bar_row(), 0);
}

TEST_F(TabTextoTest, OneAndThousandsAreCounted) {
    std::vector<GradioRecord> v;
    for (int i = 0; i < 1234; ++i) {
        char call[8], name[16];
        std::snprintf(call, sizeof call, "Q%05d", i);
        std::snprintf(name, sizeof name, "NUMERO %04d", i);
        v.push_back(op(call, name));
    }
    guide(v);
    con.then([&] { EXPECT_EQ(con.text(22, 8 + 23, 18), "1.234 ENCONTRADOS "); });
    con.type("numero 1233");
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(count(), pad("1 ENCONTRADO", 26));
}

// The entry's own keys: the cursor moves inside the text, Del and Backspace take a character,
// a full entry takes no more.
TEST_F(TabTextoTest, TheEntryIsEditedWhereTheCursorIs) {
    guide(guide_of(3));
    con.type("ABCD");
    con.keys({k::Left, k::Left, k::Del, k::Home});
    con.type("X");
    con.keys({k::End, k::Backspace, k::Right});
    con.then([&] {
        EXPECT_EQ(con.text(6, 8 + 16, 30), pad("XAB", 30));
        EXPECT_EQ(con.cursor_col(), 8 + 16 + 3);
    });
    con.keys({k::Home, k::Right});
    con.then([&] { EXPECT_EQ(con.cursor_col(), 8 + 16 + 1); });
    con.keys({k::End});
    con.type(rep("Y", 30));
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(entry(), "XAB" + rep("Y", 27));
}

// A key that leaves the entry as it is, typed within the pause, still lets the search that is
// due follow: after the pause the results are those of the text shown.
struct UnchangingKeyCase {
    const char* name;
    const char* searched;   // typed, then the pause and its results
    std::vector<int> keys;  // then these at once
    const char* entry;      // the entry shown afterwards
    const char* count;      // and the count of its results
};

const UnchangingKeyCase kUnchangingKeys[] = {
    {"BackspaceOnAnEmptyEntry",
     "ab",
     {k::Backspace, k::Backspace, k::Backspace},
     "",
     "40 ENCONTRADOS"},
    {"DelAtTheEnd", "ab", {k::Backspace, k::Backspace, k::Del}, "", "40 ENCONTRADOS"},
    {"ACharacterPastAFullEntry", "", std::vector<int>(31, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
     "NINGUNO"},
};

class UnchangingKey : public TabTextoTest,
                      public ::testing::WithParamInterface<UnchangingKeyCase> {};

TEST_P(UnchangingKey, TheResultsBelongToTheTextShown) {
    const UnchangingKeyCase& c = GetParam();
    guide(guide_of(40));
    con.type(c.searched);
    con.delay(600);
    for (int key : c.keys) con.keys({key});
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(entry(), pad(c.entry, 30));
    EXPECT_EQ(count(), pad(c.count, 26));
    EXPECT_EQ(call(1), std::string(c.entry).empty() ? "CE1AAA" : "      ");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnchangingKey, ::testing::ValuesIn(kUnchangingKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program deletes one operator and renames another while the window waits: the next
// search counts and lists what the guide holds now.
TEST_F(TabTextoTest, SearchesWhatTheGuideHoldsNow) {
    guide(guide_of(40));
    con.then([&] {
        GradioRecord buf{};
        rt::IndexedFile other(gradio_layout(), &buf);
        other.set_directory(dir.path());
        other.open();
        other.get(1);  // CE1AAA, OPERADOR 001
        other.remove();
        ASSERT_EQ(other.error_number(), 0) << other.error_detail();
        other.get(2);  // CE1AAB, OPERADOR 002
        buf.NOMBRES = "OTRO NOMBRE";
        other.rewrite();
        ASSERT_EQ(other.error_number(), 0) << other.error_detail();
    });
    con.type("operador");
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(count(), pad("38 ENCONTRADOS", 26));
    EXPECT_EQ(call(1), "CE1AAC");
    EXPECT_EQ(call(13), "CE1AAO");
}

TEST_F(TabTextoTest, PagingGoesOverEveryResult) {
    guide(guide_of(40));
    con.keys({k::Down, k::Down});
    con.then([&] { EXPECT_EQ(con.attr(screen_row(3), 10), reversed(0x71)) << "bar on row 3"; });
    for (int i = 0; i < 10; ++i) con.keys({k::Down});  // the bar to the last row
    con.keys({k::Down});                               // past the page: one row scrolls in
    con.then([&] { EXPECT_EQ(live_call(13), "CE1AAN"); });
    con.keys({k::PgDn});
    con.then([&] {
        EXPECT_EQ(live_call(1), "CE1AAO");  // result 15
    });
    con.keys({k::PgDn, k::PgDn});  // the last page: results 28-40
    con.then([&] { EXPECT_EQ(live_call(1), "CE1BAB"); });
    con.keys({k::CtrlPgUp});
    con.then([&] { EXPECT_EQ(live_call(1), "CE1AAA"); });
    con.keys({k::CtrlPgDn, k::Up, k::Up});
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(call(1), "CE1BAB");
    EXPECT_EQ(call(13), "CE1BAN");  // result 40
    EXPECT_EQ(bar_row(), 11);
    EXPECT_EQ(count(), pad("40 ENCONTRADOS", 26));
}

TEST_F(TabTextoTest, UpFromTheFirstRowScrollsBackAndPgUpGoesToTheTop) {
    guide(guide_of(40));
    con.keys({k::PgDn, k::Up});  // bar stays on row 1: the row before scrolls in
    con.then([&] { EXPECT_EQ(live_call(1), "CE1AAM"); });
    con.keys({k::PgUp, k::PgUp});
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(call(1), "CE1AAA");
    EXPECT_EQ(bar_row(), 1);
}

TEST_F(TabTextoTest, EnterShowsTheOperatorAndComesBackToTheSameRow) {
    guide(guide_of(40));
    REQUEST = 7;
    con.type("talca");
    con.delay(600);
    con.keys({k::PgDn, k::Down, k::Down});
    std::string before;
    con.then([&] { before = con.row_text(screen_row(3)); });
    con.keys({k::Enter});
    con.then([&] {
        EXPECT_EQ(REQUEST, 2);
        EXPECT_TRUE(con.shows(GRA.NOMBRES.trimmed()));
        EXPECT_EQ(GRA.SENAL.trimmed(), "CE1AAW");  // result 16 of TALCA: OPERADOR 023
    });
    con.keys({k::Esc});
    con.then([&] { EXPECT_EQ(REQUEST, 7); });
    EXPECT_FALSE(run(TAB_TEXTO));
    EXPECT_EQ(con.snapshot_row_text(screen_row(3)), before);
    EXPECT_EQ(bar_row(), 3);
    EXPECT_EQ(count(), pad("27 ENCONTRADOS", 26));
}

TEST_F(TabTextoTest, EscAndCtrlEscCloseItGivingBackScreenBufferAndRequest) {
    for (int close : {k::Esc, k::CtrlEsc}) {
        guide(guide_of(10));
        paint_beneath();
        GRA = op("ZZ9ZZZ", "IN THE BUFFER");
        REQUEST = 5;
        con.type("oper");
        con.delay(600);
        con.keys({k::Down, close});
        EXPECT_TRUE(run(TAB_TEXTO));
        EXPECT_EQ(con.text(5, 1, 80), rep("M", 80));
        EXPECT_EQ(con.text(24, 16, 50), rep("M", 50));
        EXPECT_EQ(con.attr(10, 30), 0x1E);
        EXPECT_EQ(REQUEST, 5);
        EXPECT_EQ(GRA.SENAL.trimmed(), "ZZ9ZZZ");
        GRADIO.close();
    }
}

// From a look-up: F3 or Ctrl-F opens the window over the list, Esc brings back every cell of
// the look-up as it was, and the list goes on from the same row.
class FromALookUp : public TabTextoTest, public ::testing::WithParamInterface<int> {};

TEST_P(FromALookUp, EscBringsTheLookUpBackUnchanged) {
    guide(guide_of(30));
    con.keys({k::Down, k::Down});
    rt::ScreenBuffer before;
    bool cursor = false;
    int cursor_col = 0;
    con.then([&] {
        before = con.screen();
        cursor = con.cursor_visible();
        cursor_col = con.cursor_col();
    });
    con.keys({GetParam()});
    con.then([&] { EXPECT_TRUE(con.shows("BUSCAR TEXTO:")); });
    con.type("operador 2");
    con.delay(600);
    con.keys({k::Down, k::Esc});
    con.then([&] {
        for (int r = 1; r <= rt::kRows; ++r) {
            for (int c = 1; c <= rt::kCols; ++c) {
                ASSERT_EQ(con.screen().at(r, c).ch, before.at(r, c).ch) << r << "," << c;
                ASSERT_EQ(con.screen().at(r, c).attr, before.at(r, c).attr) << r << "," << c;
            }
        }
        EXPECT_EQ(con.cursor_visible(), cursor);
        EXPECT_EQ(con.cursor_col(), cursor_col);
    });
    con.keys({k::Down});  // the look-up goes on from its row
    EXPECT_FALSE(run([] { TAB_SEN(TAB_TEXTO); }));
    left = 16;
    EXPECT_EQ(list(4, 3, 6), "CE1AAD");
    EXPECT_EQ(wattr(3 + 4, 2), reversed(0x71));
}

INSTANTIATE_TEST_SUITE_P(Keys, FromALookUp, ::testing::Values(k::F3, k::CtrlF),
                         [](const auto& info) {
                             return std::string(info.param == k::F3 ? "F3" : "CtrlF");
                         });

}  // namespace
