// TAB_SEN as the user sees it: the first page, paging and scrolling, the locator and the empty
// guide. The list model is shared by every look-up, so its behaviours are tested here once.
#include <gtest/gtest.h>

#include <functional>

#include "lookup/lookups.h"
#include "runtime/console/keys.h"
#include "tests/lookup/guide_fixture.h"

namespace {

using namespace lookup_test;
namespace k = rt::key;

class TabSenTest : public GuideTest {
  protected:
    // Call sign shown on list row i.
    std::string call(int i) const { return list(i, 3, 6); }
    // The list row that carries the bar (0 when none does).
    int bar_row() const {
        for (int i = 1; i <= 13; ++i)
            if (wattr(3 + i, 2) == reversed(0x71)) return i;
        return 0;
    }
};

TEST_F(TabSenTest, FirstPageAsTheUserSeesIt) {
    guide(numbered(20));
    paint_beneath();
    con.then([&] {
        EXPECT_TRUE(con.cursor_visible());  // on the locator, where typing goes
        EXPECT_EQ(con.cursor_row(), 6);
        EXPECT_EQ(con.cursor_col(), 16 + 27);
    });
    EXPECT_FALSE(run(TAB_SEN));

    EXPECT_EQ(w(1, 1, 50), "╔" + rep("═", 47) + "╗M");
    EXPECT_EQ(w(2, 1, 50), "║ BUSCAR POR DISTINTIVO A:" + rep(" ", 22) + "║▒");
    EXPECT_EQ(w(3, 1, 50), "║ " + rep("─", 45) + " ║▒");
    EXPECT_EQ(w(4, 1, 50), "║ CE1AAA  OPERADOR 001" + rep(" ", 26) + "║▒");
    EXPECT_EQ(w(16, 1, 50), "║ CE1AAM  OPERADOR 013" + rep(" ", 26) + "║▒");
    EXPECT_EQ(w(17, 1, 50), "║ " + rep("─", 45) + " ║▒");
    EXPECT_EQ(w(18, 1, 50), "║ MAS DATOS = ENTER" + rep(" ", 18) + "ESC = MENU ║▒");
    EXPECT_EQ(w(19, 1, 50), "╚" + rep("═", 47) + "╝▒");
    EXPECT_EQ(w(20, 1, 50), "M" + rep("▒", 49));

    EXPECT_EQ(wattr(1, 1), 0x71);
    EXPECT_EQ(wattr(2, 3), 0x78);   // title
    EXPECT_EQ(wattr(2, 28), 0x71);  // locator
    for (int col : {2, 3, 10, 11, 46, 47}) EXPECT_EQ(wattr(4, col), 0x17) << "bar column " << col;
    EXPECT_EQ(wattr(4, 48), 0x71);
    EXPECT_EQ(wattr(5, 3), 0x71);
    EXPECT_EQ(wattr(18, 3), 0x7E);
    EXPECT_EQ(wattr(18, 38), 0x7E);
    EXPECT_EQ(wattr(18, 20), 0x71);
    EXPECT_EQ(wattr(2, 50), 0x10);
    EXPECT_EQ(wattr(20, 2), 0x10);
    EXPECT_EQ(wattr(1, 50), 0x1E);  // left as the screen beneath showed it
    EXPECT_EQ(wattr(20, 1), 0x1E);
}

TEST_F(TabSenTest, EscLeavesAndRestoresTheScreenAndRequest) {
    guide(numbered(3));
    paint_beneath();
    REQUEST = 7;
    con.keys({k::Esc});
    EXPECT_TRUE(run(TAB_SEN));
    EXPECT_EQ(REQUEST, 7);
    EXPECT_EQ(con.text(5, 16, 50), rep("M", 50));
    EXPECT_EQ(con.attr(10, 30), 0x1E);
}

TEST_F(TabSenTest, CtrlEscLeavesAtOnce) {
    guide(numbered(3));
    con.keys({k::Down, k::CtrlEsc});
    EXPECT_TRUE(run(TAB_SEN));
}

struct PageCase {
    const char* name;
    int records;
    std::vector<int> keys;
    int top;  // record number (1-based, key order) on list row 1
    int bar;  // list row of the bar
};

class TabSenPaging : public TabSenTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(TabSenPaging, KeysMoveThePageAndTheBar) {
    const PageCase& c = GetParam();
    std::vector<GradioRecord> records = numbered(c.records);
    guide(records);
    for (int key : c.keys) con.keys({key});
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), records[c.top - 1].SENAL.str());
    EXPECT_EQ(bar_row(), c.bar);
    const int shown = std::min(13, c.records - c.top + 1);
    for (int i = 1; i <= 13; ++i) {
        if (i <= shown)
            EXPECT_EQ(call(i), records[c.top + i - 2].SENAL.str()) << "row " << i;
        else
            EXPECT_EQ(list(i, 2, 46), std::string(46, ' ')) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabSenPaging,
    ::testing::Values(
        PageCase{"Top", 30, {}, 1, 1}, PageCase{"PgDn", 30, {k::PgDn}, 14, 1},
        PageCase{"PgDnKeepsTheBarRow", 30, {k::Down, k::Down, k::PgDn}, 14, 3},
        PageCase{"PgDnToTheEndKeepsAFullPage", 30, {k::PgDn, k::PgDn}, 18, 1},
        PageCase{"PgDnAtTheEnd", 30, {k::PgDn, k::PgDn, k::PgDn}, 18, 1},
        PageCase{"PgUp", 30, {k::PgDn, k::PgDn, k::PgUp}, 5, 1},
        PageCase{"PgUpAtTheTop", 30, {k::End, k::PgUp}, 1, 13},
        PageCase{"CtrlPgDn", 30, {k::CtrlPgDn}, 18, 13},
        PageCase{"CtrlPgUp", 30, {k::CtrlPgDn, k::CtrlPgUp}, 1, 1},
        PageCase{"DownOnTheLastRowScrollsOne", 30, {k::End, k::Down}, 2, 13},
        PageCase{"DownTwice", 30, {k::End, k::Down, k::Down}, 3, 13},
        PageCase{"UpOnTheFirstRowScrollsBack", 30, {k::End, k::Down, k::Home, k::Up}, 1, 1},
        PageCase{"UpAtTheStart", 30, {k::Up}, 1, 1},
        PageCase{"DownAtTheEnd", 30, {k::CtrlPgDn, k::Down}, 18, 13},
        PageCase{"ShortPgDn", 5, {k::PgDn}, 1, 1}, PageCase{"ShortPgUp", 5, {k::PgUp}, 1, 1},
        PageCase{"ShortCtrlPgDn", 5, {k::CtrlPgDn}, 1, 5},
        PageCase{"ShortCtrlPgUp", 5, {k::CtrlPgDn, k::CtrlPgUp}, 1, 1},
        PageCase{"ShortDownAtTheLastRecord", 5, {k::End, k::Down}, 1, 5},
        PageCase{"ExactlyOnePage", 13, {k::PgDn, k::End, k::Down}, 1, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// Down on the last row at the end of the file, and Up on row 1 at its start, leave every cell
// as it was.
TEST_F(TabSenTest, MovesPastEitherEndChangeNothing) {
    struct Case {
        std::vector<int> before;
        int key;
    };
    for (const Case& c : {Case{{k::CtrlPgDn}, k::Down}, Case{{}, k::Up}}) {
        GRADIO.close();
        guide(numbered(30));
        rt::ScreenBuffer seen;
        for (int key : c.before) con.keys({key});
        con.delay(600);  // past the typing pause, so the capture follows the move
        con.then([&] { seen = con.screen(); });
        con.keys({c.key});
        EXPECT_FALSE(run(TAB_SEN));
        for (int r = 1; r <= rt::kRows; ++r)
            for (int col = 1; col <= rt::kCols; ++col)
                ASSERT_EQ(con.snapshot().at(r, col), seen.at(r, col)) << r << "," << col;
    }
}

// A guide of 34 call signs: CE1AAA-CE1AAJ, CE2BAA-CE2BAJ, CE3CAA-CE3CAJ, XQ4DAA-XQ4DAD.
std::vector<GradioRecord> mixed_guide() {
    std::vector<GradioRecord> v;
    const char* prefixes[] = {"CE1AA", "CE2BA", "CE3CA", "XQ4DA"};
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < (p == 3 ? 4 : 10); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "NOMBRE %02d", ++n);
            v.push_back(op(std::string(prefixes[p]) + static_cast<char>('A' + i), name));
        }
    return v;
}

struct LocatorCase {
    const char* name;
    std::function<void(rt::ScriptedConsole&)> script;
    int top, bar;
    const char* locator;
};

class TabSenLocator : public TabSenTest, public ::testing::WithParamInterface<LocatorCase> {};

TEST_P(TabSenLocator, TypingThenPausingSearches) {
    const LocatorCase& c = GetParam();
    std::vector<GradioRecord> records = mixed_guide();
    guide(records);
    c.script(con);
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), records[c.top - 1].SENAL.str());
    EXPECT_EQ(bar_row(), c.bar);
    EXPECT_EQ(w(2, 28, 6), rt::fit(c.locator, 6));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabSenLocator,
    ::testing::Values(
        LocatorCase{"Prefix", [](auto& s) { s.type("CE2"); }, 11, 1, "CE2"},
        LocatorCase{"LowerCaseLandsAsUpperCase", [](auto& s) { s.type("ce2"); }, 11, 1, "ce2"},
        LocatorCase{"WholeCallSign", [](auto& s) { s.type("CE2BAC"); }, 13, 1, "CE2BAC"},
        LocatorCase{"SeventhCharacterIgnored", [](auto& s) { s.type("CE2BACX"); }, 13, 1, "CE2BAC"},
        LocatorCase{"NearTheEndLandsOnTheLastPage", [](auto& s) { s.type("XQ"); }, 22, 10, "XQ"},
        LocatorCase{"BeyondTheLastLandsOnTheLast", [](auto& s) { s.type("ZZ"); }, 22, 13, "ZZ"},
        LocatorCase{"BackspaceToEmptySearchesNothing",
                    [](auto& s) {
                        s.type("CE3");
                        s.delay(600);
                        s.keys({k::Backspace, k::Backspace, k::Backspace});
                    },
                    21, 1, ""},
        LocatorCase{"BackspaceThenRetype",
                    [](auto& s) {
                        s.type("CE3");
                        s.keys({k::Backspace});
                        s.type("2");
                    },
                    11, 1, "CE2"},
        LocatorCase{"OtherKeyEmptiesTheLocator",
                    [](auto& s) {
                        s.type("CE2");
                        s.delay(600);
                        s.keys({k::PgDn});
                    },
                    22, 1, ""},
        LocatorCase{"MovesInsideThePageKeepTheText",
                    [](auto& s) {
                        s.type("XQ");
                        s.delay(600);
                        s.keys({k::Home});  // handled by the list itself
                        s.type("4DAB");
                    },
                    22, 11, "XQ4DAB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys that reach the look-up but have no action of their own in a guide look-up: the page, the
// bar and the file stay as they were, no form opens, and the locator is emptied. Code 255 is a
// character that reaches the list but is no locator character; 254 is the last one that is.
TEST_F(TabSenTest, KeysWithoutAnActionOnlyEmptyTheLocator) {
    struct Case {
        const char* name;
        bool searched;          // "CE3" typed and searched before the keys
        std::vector<int> keys;  // then pressed in one quick burst
        int top, bar;
        const char* locator;  // the six cells of the locator
    };
    const Case cases[] = {
        {"Ins", true, {k::Ins}, 21, 1, "      "},
        {"Del", true, {k::Del}, 21, 1, "      "},
        {"Character255", true, {255}, 21, 1, "      "},
        // 255 does not hold back the search of the characters before it.
        {"Character255EndsABurst", false, {'C', 'E', '3', 255}, 21, 1, "      "},
        // 0xFE sorts after every CE3 call sign: the search lands on XQ4DAA, on the last page.
        {"Character254TypesOn", false, {'C', 'E', '3', 254}, 22, 10, "CE3■  "},
    };
    for (const Case& c : cases) {
        GRADIO.close();
        std::vector<GradioRecord> records = mixed_guide();
        guide(records);
        if (c.searched) {
            con.type("CE3");
            con.delay(600);
        }
        for (int key : c.keys) con.keys({key});
        con.delay(600);
        EXPECT_FALSE(run(TAB_SEN)) << c.name;
        EXPECT_EQ(w(2, 3, 24), "BUSCAR POR DISTINTIVO A:") << c.name << ": no form over the list";
        EXPECT_EQ(call(1), records[c.top - 1].SENAL.str()) << c.name;
        EXPECT_EQ(bar_row(), c.bar) << c.name;
        EXPECT_EQ(w(2, 28, 6), c.locator) << c.name;
        EXPECT_EQ(GRADIO.record_count(), 34) << c.name;
    }
}

// Keys the list neither handles nor hands over only beep: the bar, the page and the locator
// stay as they were. Ctrl with a cursor key is a key of its own, not the plain one.
TEST_F(TabSenTest, KeysWithNoRoleOnlyBeep) {
    std::vector<GradioRecord> records = mixed_guide();
    guide(records);
    con.keys({k::Down, k::Down});
    con.type("CE");
    con.delay(600);
    std::vector<int> keys = {k::CtrlUp,    k::CtrlDown, k::CtrlLeft,
                             k::CtrlRight, k::CtrlHome, k::CtrlEnd};
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}) keys.push_back(k::function_key(n));
    for (char c : {'A', 'B', 'F', 'Q', 'X', 'Y'}) keys.push_back(k::ctrl_letter(c));
    for (char c : {'A', 'F', 'Z'}) keys.push_back(k::alt_letter(c));
    keys.push_back(k::alt_digit('1'));
    int beeps_before = 0;
    con.then([&] {
        beeps_before = con.beeps();
        EXPECT_EQ(bar_row(), 1);
    });
    for (int key : keys) con.keys({key});
    con.then([&] {
        EXPECT_EQ(con.beeps() - beeps_before, static_cast<int>(keys.size()));
        EXPECT_EQ(con.text(6, 16 + 27, 6), "CE    ") << "the locator is kept";
        EXPECT_EQ(bar_row(), 1);
    });
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(w(2, 3, 24), "BUSCAR POR DISTINTIVO A:");
    EXPECT_EQ(call(1), records[0].SENAL.str());
}

TEST_F(TabSenTest, AQuickBurstSearchesOnceAfterThePause) {
    std::vector<GradioRecord> records = mixed_guide();
    guide(records);
    con.type("CE");
    con.then([&] {
        EXPECT_EQ(con.text(6, 16 + 27, 6), "CE    ");
        EXPECT_EQ(con.text(8, 18, 6), "CE1AAA") << "no search while typing goes on";
        EXPECT_EQ(con.cursor_col(), 16 + 27 + 2);
    });
    con.type("3");
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), "CE3CAA");
}

TEST_F(TabSenTest, DownThenALetterWithinTheHalfSecondIsNotActedOn) {
    std::vector<GradioRecord> records = mixed_guide();
    guide(records);
    con.keys({k::End, k::Down});
    con.type("X");
    con.then([&] {
        EXPECT_EQ(con.text(8, 18, 6), "CE1AAA") << "the Down did not scroll";
        EXPECT_EQ(con.text(6, 16 + 27, 6), "X     ");
    });
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), "CE3CAB");  // the search for "X": the last page
    EXPECT_EQ(bar_row(), 10);
}

TEST_F(TabSenTest, ThePauseIsMeasuredAcrossMidnight) {
    std::vector<GradioRecord> records = mixed_guide();
    guide(records);
    clock.ms_of_day = 86400000 - 100;  // 0.1 s before midnight
    con.type("CE3");
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), "CE3CAA");
    EXPECT_EQ(clock.day, 72323);
}

TEST_F(TabSenTest, RequestIsRestoredAtEveryPass) {
    guide(numbered(3));
    REQUEST = 9;
    con.keys({k::Enter});  // the form, with REQUEST = 2
    con.delay(600);        // past the typing pause: the check runs at the form's stop
    con.then([&] { EXPECT_EQ(REQUEST, 2); });
    con.keys({k::Enter});  // confirm: the record is written back, the form answers 0
    con.then([&] { EXPECT_EQ(REQUEST, 9); });
    con.keys({k::Esc});
    EXPECT_TRUE(run(TAB_SEN));
    EXPECT_EQ(REQUEST, 9);
}

TEST_F(TabSenTest, EscOnTheFormShowsTheListAsItWas) {
    guide(numbered(30));
    rt::ScreenBuffer seen;
    con.keys({k::Down, k::Down});
    con.then([&] { seen = con.screen(); });
    con.keys({k::Enter, k::Esc});
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(call(1), "CE1AAA");
    EXPECT_EQ(bar_row(), 3);
    for (int r = 1; r <= rt::kRows; ++r)
        for (int col = 1; col <= rt::kCols; ++col)
            ASSERT_EQ(con.snapshot().at(r, col), seen.at(r, col)) << r << "," << col;
}

TEST_F(TabSenTest, EnterShowsTheSelectedOperator) {
    for (int key : {k::Enter, k::CtrlEnter}) {
        GRADIO.close();
        guide(numbered(30));
        con.keys({k::End, k::Down, k::Up, key});
        EXPECT_FALSE(run(TAB_SEN));
        EXPECT_EQ(w(2, 3, 6), "CE1AAM") << key;  // the form's call sign over the list
        EXPECT_EQ(w(2, 12, 12), "OPERADOR 013") << key;
        EXPECT_EQ(REQUEST, 2) << key;
    }
}

// The empty guide: the first key that reaches the list opens the form to add a record; the
// look-up closes by itself when the guide is still empty afterwards.
TEST_F(TabSenTest, EmptyGuideOpensTheAddForm) {
    guide({});
    con.keys({'A'});
    EXPECT_FALSE(run(TAB_SEN));
    EXPECT_EQ(w(6, 13, 5), "00000");
    EXPECT_EQ(w(8, 13, 10), "  /  /    ");
    EXPECT_EQ(w(9, 13, 31), "LICENCIA VENCIDA - DEBE RENOVAR");
    EXPECT_EQ(w(12, 27, 15), "???            ");
}

TEST_F(TabSenTest, EmptyGuideClosesWhenNothingIsAdded) {
    struct Case {
        int form_key;
        std::int64_t records_after;
    };
    // Esc adds nothing; Enter adds the cleared record, which no key lists (all blank).
    for (Case c : {Case{k::Esc, 0}, Case{k::Enter, 1}}) {
        GRADIO.close();
        rt::TempDir fresh;
        rt::write_fixture(gradio_layout(), fresh.path(), std::vector<GradioRecord>{});
        GRADIO.set_directory(fresh.path());
        GRADIO.open();
        ASSERT_EQ(GRADIO.error_number(), 0);
        REQUEST = 0;
        con.keys({k::Enter, c.form_key});
        EXPECT_TRUE(run(TAB_SEN)) << "the look-up closed by itself";
        EXPECT_EQ(GRADIO.record_count(), c.records_after);
        EXPECT_EQ(REQUEST, 0);
        GRADIO.close();
    }
}

}  // namespace
