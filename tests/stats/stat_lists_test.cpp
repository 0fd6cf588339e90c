// The statistics lists as the user sees them, and how they maintain the file through the sheets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/console/keys.h"
#include "stats/statistics.h"
#include "tests/stats/stats_fixture.h"

namespace stats_test {
namespace {

namespace k = rt::key;
using rt::test::Ending;

// Regions, provinces and communes mixed in one file, as the data is delivered; each record
// carries the name of its own kind only.
std::vector<EstadistRecord> guide_statistics() {
    return {
        region("ARICA Y PARINACOTA"),            // 1
        provincia("ARAUCO"),                     // 2
        region("TARAPACA"),                      // 3
        comuna("PROVIDENCIA"),                   // 4
        region("ANTOFAGASTA"),                   // 5
        region("ATACAMA"),                       // 6
        provincia("Cordillera"),                 // 7
        region("COQUIMBO"),                      // 8
        region("VALPARAISO"),                    // 9
        comuna("ÑUÑOA"),                         // 10
        region("METROPOLITANA DE SANTIAGO"),     // 11
        region("LIBERTADOR B. O'HIGGINS"),       // 12
        provincia("SANTIAGO"),                   // 13
        region("MAULE"),                         // 14
        region("ÑUBLE"),                         // 15
        comuna("LAS CONDES"),                    // 16
        region("BIOBIO"),                        // 17
        provincia("ELQUI"),                      // 18
        region("LA ARAUCANIA"),                  // 19
        region("LOS RIOS"),                      // 20
        provincia("LIMARI"),                     // 21
        comuna("MAIPU"),                         // 22
        region("LOS LAGOS"),                     // 23
        region("AISEN DEL GRAL CARLOS IBAÑEZ"),  // 24
        provincia("MAIPO"),                      // 25
        region("MAGALLANES Y ANTARTICA"),        // 26
        comuna("PUENTE ALTO"),                   // 27
        provincia("CHACABUCO"),                  // 28
    };
}
constexpr std::int64_t kRecords = 28;

// Screen cells of list row `row`'s name column.
struct ListPlace {
    int first_row;  // screen row of list row 1
    int name_col;   // screen column of the name
};
constexpr ListPlace kRegions{9, 29};
constexpr ListPlace kProvinces{11, 26};
constexpr ListPlace kCommunes{11, 29};

class ListTest : public StatsTest {
  protected:
    void SetUp() override { open_file(guide_statistics()); }

    std::string name_on(const ListPlace& p, int row, int len) {
        return con.snapshot_text(p.first_row + row - 1, p.name_col, len);
    }
    // The bar shows the name column reversed (0x17 from 0x71, 0x67 from 0x7E).
    bool bar_on(const ListPlace& p, int row, int reversed) {
        return con.snapshot_attr(p.first_row + row - 1, p.name_col) == reversed;
    }
    bool sheet_open() { return con.snapshot_text(9, 6, 19) == "TOTAL DE LICENCIAS:"; }
};

struct FirstPage {
    const char* name;
    void (*list)();
    const char* picture;
    int cursor_row, cursor_col;  // 0: hidden
    friend std::ostream& operator<<(std::ostream& os, const FirstPage& p) { return os << p.name; }
};

class ListFirstPage : public ListTest, public ::testing::WithParamInterface<FirstPage> {};

TEST_P(ListFirstPage, ShowsItsOwnKindInKeyOrder) {
    paint_desktop();
    bool cursor = false;
    int row = 0, col = 0;
    con.then([&] {
        cursor = con.cursor_visible();
        row = con.cursor_row();
        col = con.cursor_col();
    });
    EXPECT_EQ(run(GetParam().list), Ending::ScriptExhausted);
    EXPECT_TRUE(looks_like(GetParam().picture));
    // With a locator the cursor waits at its first column; without one it is hidden.
    EXPECT_EQ(cursor, GetParam().cursor_row != 0);
    if (cursor) {
        EXPECT_EQ(row, GetParam().cursor_row);
        EXPECT_EQ(col, GetParam().cursor_col);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListFirstPage,
    ::testing::Values(FirstPage{"regions", ESTREGIONES, "regions_first_page.pic", 0, 0},
                      FirstPage{"provinces", ESTPROVINC, "provinces_first_page.pic", 9, 37},
                      FirstPage{"communes", ESTCOMUNAS, "communes_first_page.pic", 9, 37}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, RegionPageHoldsFifteenRowsAndScrollsByOne) {
    for (int i = 0; i < 15; ++i) con.keys({k::Down});
    EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
    EXPECT_EQ(name_on(kRegions, 1, 11), "ANTOFAGASTA");
    EXPECT_EQ(name_on(kRegions, 14, 10), "VALPARAISO");
    EXPECT_EQ(name_on(kRegions, 15, 5), "ÑUBLE");
    EXPECT_TRUE(bar_on(kRegions, 15, 0x17));
}

// The blue area of rows 3 and 4, columns 28 to 32, holds the last bar cell of the first list
// row whether or not the bar is there; the rows below have the window colour in that column.
// On the bottom row only the cell next to the shadow keeps the screen beneath.
TEST_F(ListTest, RegionListCellsBesideTheBarAndUnderTheFrame) {
    paint_desktop();
    con.keys({k::Down});
    EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_attr(9, 54), 0x71) << "window row 4, column 32";
    EXPECT_EQ(con.snapshot_attr(10, 54), 0x67) << "the bar on row 5, column 32";
    EXPECT_EQ(con.snapshot_attr(11, 54), 0x7E);
    EXPECT_EQ(con.snapshot_attr(25, 27), 0x7E) << "window row 20, column 5";
    EXPECT_EQ(con.snapshot_text(25, 27, 1), " ");
    EXPECT_EQ(con.snapshot_attr(25, 28), 0x17) << "column 6 keeps the screen beneath";
    EXPECT_EQ(con.snapshot_text(25, 28, 1), "░");
}

TEST_F(ListTest, ProvinceLocatorKeepsSeventeenCharacters) {
    paint_desktop();
    con.type("LIMARIAAAAAAAAAAAB");
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_TRUE(looks_like("provinces_located.pic"));
}

TEST_F(ListTest, LocatorLandsRegardlessOfLetterCase) {
    struct Case {
        void (*list)();
        const char* typed;
        ListPlace place;
        int bar_row;
    };
    const Case cases[] = {
        {ESTPROVINC, "co", kProvinces, 3},  // stored as "Cordillera"
        {ESTPROVINC, "zz", kProvinces, 7},  // beyond every name: the last record
        {ESTCOMUNAS, "pu", kCommunes, 4},
        {ESTCOMUNAS, "Ñ", kCommunes, 5},
    };
    for (const Case& c : cases) {
        con.type(c.typed);
        EXPECT_EQ(run(c.list), Ending::ScriptExhausted);
        EXPECT_TRUE(bar_on(c.place, c.bar_row, 0x67)) << c.typed;
    }
}

// Backspace takes back the last typed character before the search; a key that is neither a
// character nor Backspace empties the locator. The communes, in key order: LAS CONDES, MAIPU,
// PROVIDENCIA, PUENTE ALTO, ÑUÑOA.
TEST_F(ListTest, CommuneLocatorEditing) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* locator;  // the locator field, 17 cells
        int bar_row;
    };
    const Case cases[] = {
        {"backspace_takes_back_one", {'P', 'X', k::Backspace}, "P                ", 3},
        {"retyped_after_two_backspaces",
         {'P', 'U', k::Backspace, k::Backspace, 'M'},
         "M                ",
         2},
        {"pgdn_empties_it", {'P', 'U', k::PgDn}, "                 ", 4},
    };
    for (const Case& c : cases) {
        for (int key : c.keys) con.keys({key});
        EXPECT_EQ(run(ESTCOMUNAS), Ending::ScriptExhausted) << c.name;
        EXPECT_EQ(con.snapshot_text(9, 37, 17), c.locator) << c.name;
        EXPECT_TRUE(bar_on(kCommunes, c.bar_row, 0x67)) << c.name;
    }
}

TEST_F(ListTest, RegionListHasNoLocator) {
    con.type("MAULE");
    EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
    EXPECT_TRUE(bar_on(kRegions, 1, 0x17));
    EXPECT_EQ(con.snapshot_text(9, 29, 5), "AISEN");
}

TEST_F(ListTest, InsThenEnterAddsTheBlankRecordThatNoListShows) {
    paint_desktop();
    con.keys({k::Ins, k::Enter});
    EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
    EXPECT_EQ(count(), kRecords + 1);
    EXPECT_EQ(stored(kRecords + 1), image(EstadistRecord{}));
    EXPECT_TRUE(looks_like("regions_first_page.pic"));
    EXPECT_EQ(REQUEST, 0);
}

TEST_F(ListTest, InsThenEscAddsNothing) {
    con.keys({k::Ins, k::Esc});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::ScriptExhausted);
    EXPECT_EQ(count(), kRecords);
}

TEST_F(ListTest, EnterShowsTheSheetOverTheList) {
    con.keys({k::Down, k::Down, k::Enter});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(7, 6, 21), "PROVINCIA: Cordillera");
    // A cell the sheet does not paint still shows the list beneath.
    EXPECT_EQ(con.snapshot_text(16, 26, 5), "MAIPO");
}

TEST_F(ListTest, EnterThenEnterRewritesTheSameBytes) {
    const std::string before = stored(7);
    for (int key : {k::Down, k::Down, k::Enter, k::Enter}) con.keys({key});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_FALSE(sheet_open());
    EXPECT_EQ(stored(7), before);
    EXPECT_EQ(count(), kRecords);
    EXPECT_EQ(name_on(kProvinces, 3, 10), "Cordillera");
    EXPECT_TRUE(bar_on(kProvinces, 3, 0x67));
}

TEST_F(ListTest, PageIsReadAgainAtTheRecordOnlyAfterAWrite) {
    struct Case {
        const char* name;
        int key_on_sheet;
        const char* first_row;
        int bar_row;
    };
    const Case cases[] = {
        // Rewritten: the page is rebuilt at ARICA's place, the last page, bar on it.
        {"written", k::Enter, "ANTOFAGASTA", 2},
        // Left with Esc: nothing is read again.
        {"left", k::Esc, "AISEN DEL GR", 3},
    };
    for (const Case& c : cases) {
        for (int key : {k::Down, k::Down, k::Enter, c.key_on_sheet}) con.keys({key});
        EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
        EXPECT_FALSE(sheet_open()) << c.name;
        EXPECT_EQ(name_on(kRegions, 1, static_cast<int>(std::string(c.first_row).size())),
                  c.first_row)
            << c.name;
        EXPECT_EQ(name_on(kRegions, c.bar_row, 5), "ARICA") << c.name;
        EXPECT_TRUE(bar_on(kRegions, c.bar_row, 0x17)) << c.name;
    }
}

TEST_F(ListTest, CtrlEnterOnTheListOpensTheSheetInChangeMode) {
    con.keys({k::Down, k::CtrlEnter});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(7, 6, 12), "COMUNA: MAIP");
    EXPECT_TRUE(sheet_open());
}

TEST_F(ListTest, DelThenEnterDeletesAndKeepsTheBarOnItsRow) {
    for (int key : {k::Down, k::Down, k::Del, k::Enter}) con.keys({key});
    EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
    EXPECT_EQ(count(), kRecords - 1);
    EXPECT_EQ(stored(1), "");  // ARICA Y PARINACOTA
    EXPECT_EQ(name_on(kRegions, 2, 11), "ANTOFAGASTA");
    EXPECT_EQ(name_on(kRegions, 3, 7), "ATACAMA");
    EXPECT_EQ(name_on(kRegions, 15, 5), "ÑUBLE");
    EXPECT_TRUE(bar_on(kRegions, 3, 0x17));
}

TEST_F(ListTest, DeletingTheFirstRowRebuildsFromTheNextRecord) {
    for (int key : {k::Del, k::Enter}) con.keys({key});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::ScriptExhausted);
    EXPECT_EQ(count(), kRecords - 1);
    EXPECT_EQ(name_on(kCommunes, 1, 5), "MAIPU");
    EXPECT_EQ(name_on(kCommunes, 4, 5), "ÑUÑOA");
    EXPECT_TRUE(bar_on(kCommunes, 1, 0x67));
}

TEST_F(ListTest, DelThenEscOrALetterKeepsTheRecord) {
    struct Case {
        std::vector<int> keys;
        int beeps;
    };
    const Case cases[] = {{{k::Del, k::Esc}, 0}, {{k::Del, 'x', k::Esc}, 1}};
    for (const Case& c : cases) {
        const int beeps_before = con.beeps();
        for (int key : c.keys) con.keys({key});
        EXPECT_EQ(run(ESTREGIONES), Ending::ScriptExhausted);
        EXPECT_FALSE(sheet_open());
        EXPECT_EQ(count(), kRecords);
        EXPECT_EQ(name_on(kRegions, 1, 5), "AISEN");
        EXPECT_EQ(con.beeps() - beeps_before, c.beeps);
    }
}

TEST_F(ListTest, DelIsTakenOnlyAfterTheTypingPause) {
    // In a list with a locator a letter typed within half a second of Del cancels it; typed
    // after the pause it reaches the delete confirmation, which beeps and asks again.
    con.keys({k::Del});
    con.delay(600);
    con.keys({'x', k::Enter});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(count(), kRecords - 1);
    EXPECT_EQ(stored(2), "");  // ARAUCO

    con.keys({k::Del, 'x'});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_FALSE(sheet_open());
    EXPECT_EQ(count(), kRecords - 1);
}

TEST_F(ListTest, CtrlEscWritesNothingAndLeaves) {
    const std::vector<std::vector<int>> scripts = {
        {k::CtrlEsc},
        {k::Enter, k::CtrlEsc, k::CtrlEsc},
        {k::Del, k::CtrlEsc, k::CtrlEsc},
        {k::Ins, k::CtrlEsc, k::CtrlEsc},
    };
    for (const auto& keys : scripts) {
        for (int key : keys) con.keys({key});
        EXPECT_EQ(run(ESTREGIONES), Ending::Returned);
        EXPECT_EQ(count(), kRecords);
        EXPECT_EQ(REQUEST, 0);
        EXPECT_TRUE(con.script_empty());
    }
}

TEST_F(ListTest, EscLeavesTheListAndRestoresTheScreen) {
    paint_desktop();
    REQUEST = 2;  // whatever the caller held comes back
    con.keys({k::Esc});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::Returned);
    EXPECT_EQ(REQUEST, 2);
    EXPECT_EQ(con.text(11, 29, 5), "░░░░░");
}

TEST_F(ListTest, EnterOnARecordThatIsGoneOpensNoSheet) {
    con.then([] {
        ESTADIST.get(7);  // Cordillera, removed behind the list's back
        ESTADIST.remove();
    });
    con.keys({k::Down, k::Down, k::Enter});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_FALSE(sheet_open());
    EXPECT_EQ(name_on(kProvinces, 3, 5), "ELQUI");
}

// A page of the data file that SQLite cannot read: the records on it are reported, never left
// out of the list in silence. Esc at the prompt ends the program as a failure.
TEST_F(StatsTest, AnUnreadableRecordGoesToTheStopPrompt) {
    std::vector<EstadistRecord> records;
    char name[32];
    for (int i = 1; i <= 400; ++i) {
        std::snprintf(name, sizeof name, "PROVINCIA %03d", i);
        records.push_back(provincia(name));
    }
    open_file(records);
    ESTADIST.close();
    {
        // The page type of a leaf of the records table in the middle of the file, spoilt.
        const std::string file = (dir.path() / "ESTADIST.DAT").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT pageno FROM dbstat WHERE name = 'records' AND "
                                     "pagetype = 'leaf' ORDER BY pageno",
                                     -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        std::vector<int> leaves;
        while (sqlite3_step(st) == SQLITE_ROW) leaves.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_GE(leaves.size(), 3u);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(leaves[leaves.size() / 2] - 1) * 4096);
        f.put('\xFF');
    }
    ESTADIST.open();
    ASSERT_EQ(ESTADIST.error_number(), 0) << ESTADIST.error_text();

    std::string prompt;
    for (int i = 0; i < 40; ++i) con.keys({k::PgDn});
    con.then([&] {
        if (const int row = con.find_row("Reading ESTADIST")) prompt = con.row_text(row);
    });
    con.keys({k::Esc});
    EXPECT_EQ(run(ESTPROVINC), Ending::ProgramExit);
    EXPECT_NE(prompt.find("'Error: FILE DAMAGED Reading ESTADIST'"), std::string::npos) << prompt;
    EXPECT_EQ(screen.exit.status, 1);
    EXPECT_NE(screen.exit.report.find("ESTADIST.DAT in " + dir.path().string()), std::string::npos)
        << screen.exit.report;
    EXPECT_NE(screen.exit.report.find("malformed"), std::string::npos) << screen.exit.report;
}

class EmptyListTest : public StatsTest {};

TEST_F(EmptyListTest, FirstKeyOpensTheAddSheetAndTheListClosesWhenNothingWasAdded) {
    open_file({});
    con.keys({k::Down});
    EXPECT_EQ(run(ESTPROVINC), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(7, 6, 10), "PROVINCIA:");
    EXPECT_EQ(con.snapshot_text(9, 6, 19), "TOTAL DE LICENCIAS:");

    con.keys({k::Down, k::Esc});
    EXPECT_EQ(run(ESTPROVINC), Ending::Returned);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(con.script_empty());
}

TEST_F(EmptyListTest, AddingTheBlankRecordStillLeavesTheListEmpty) {
    open_file({});
    con.keys({k::Enter, k::Enter});
    EXPECT_EQ(run(ESTREGIONES), Ending::Returned);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(stored(1), image(EstadistRecord{}));
}

TEST_F(EmptyListTest, RecordsOfOtherKindsDoNotShow) {
    open_file({region("MAULE"), provincia("ELQUI")});
    con.keys({k::Down, k::Esc});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::Returned);
    EXPECT_EQ(count(), 2);
}

TEST_F(EmptyListTest, DeletingTheOnlyRecordLeavesAnEmptyPageThatOffersToAdd) {
    open_file({comuna("MAIPU")});
    std::string row_after_delete, sheet_prompt;
    con.keys({k::Del, k::Enter});
    con.then([&] { row_after_delete = con.text(kCommunes.first_row, kCommunes.name_col, 17); });
    con.keys({k::Down});
    con.then([&] { sheet_prompt = con.text(7, 6, 7); });
    con.keys({k::Esc});
    EXPECT_EQ(run(ESTCOMUNAS), Ending::Returned);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(row_after_delete, std::string(17, ' '));
    EXPECT_EQ(sheet_prompt, "COMUNA:");
}

}  // namespace
}  // namespace stats_test
