// The statistics sheets: what they show, and what each mode writes for each way of leaving.
#include <gtest/gtest.h>

#include <initializer_list>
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

// One record with every name and a distinct value in every count, so that a value shown in the
// wrong place is seen; 0, a six-digit total and a count too wide for its field among them.
EstadistRecord full_record() {
    EstadistRecord r = named("AISEN DEL GRAL CARLOS IBAÑEZ", "CORDILLERA", "ÑUÑOA");
    r.CAMPO1 = 7;
    r.CAMPO2 = "NOT SHOWN";
    r.TOTAL = 12345;
    r.VIGENTES = 11;
    r.VENCIDAS = 12;
    r.NOVICIO = 100000;
    r.GENERAL = 21;
    r.SUPERIOR = 22;
    r.INSTITUCION = 23;
    r.MASCULINO = 31;
    r.FEMENINO = 32;
    r.INSTGENERO = 33;
    r.MENOS20 = 41;
    r.DE21A30 = 42;
    r.DE31A40 = 43;
    r.DE41A50 = 44;
    r.DE51A60 = 0;
    r.MAS60 = 46;
    r.SININFO = 47;
    return r;
}

class SheetTest : public StatsTest {
  protected:
    void SetUp() override { open_file({full_record(), region("MAULE")}); }

    // Puts the record at `pos` in the buffer as the list does before it calls the sheet.
    void prepare(int request, std::int32_t pos) {
        if (request == 1) {
            ESTADIST.clear();
            ESTADIST.get(0);
        } else {
            ESTADIST.get(pos);
        }
        REQUEST = static_cast<std::int16_t>(request);
    }
};

struct SheetLook {
    const char* name;
    void (*form)();
    const char* picture;
    friend std::ostream& operator<<(std::ostream& os, const SheetLook& c) { return os << c.name; }
};

class SheetPicture : public SheetTest, public ::testing::WithParamInterface<SheetLook> {};

TEST_P(SheetPicture, ShowsEveryCountOverTheScreenBeneath) {
    paint_desktop();
    prepare(2, 1);
    // The sheet waits at its invisible confirm stop with the cursor hidden.
    con.then([&] { EXPECT_FALSE(con.cursor_visible()); });
    EXPECT_EQ(run(GetParam().form), Ending::ScriptExhausted);
    EXPECT_TRUE(looks_like(GetParam().picture));
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetPicture,
                         ::testing::Values(SheetLook{"region", FORM_REGION, "sheet_region.pic"},
                                           SheetLook{"province", FORM_PROVI, "sheet_provi.pic"},
                                           SheetLook{"commune", FORM_COMU, "sheet_comu.pic"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetTest, CountPicturesHaveFiveAndSixPositions) {
    struct Case {
        std::int32_t total, count;
        const char* total_shown;
        const char* count_shown;
    };
    const Case cases[] = {
        {0, 0, "     0", "    0"},
        {999999, 99999, "999999", "99999"},
        {1000000, 100000, "******", "*****"},
    };
    for (const Case& c : cases) {
        EST = full_record();
        EST.TOTAL = c.total;
        EST.SININFO = c.count;
        REQUEST = 2;
        EXPECT_EQ(run(FORM_COMU), Ending::ScriptExhausted);
        EXPECT_EQ(con.snapshot_text(9, 26, 6), c.total_shown) << c.total;
        EXPECT_EQ(con.snapshot_text(20, 49, 5), c.count_shown) << c.count;
    }
}

// What each mode writes for each way of leaving.
struct ModeCase {
    const char* name;
    int request;
    std::vector<int> keys;
    int request_after;
    std::int64_t records_after;
    int beeps = 0;
    friend std::ostream& operator<<(std::ostream& os, const ModeCase& c) { return os << c.name; }
};

class SheetMode : public SheetTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SheetMode, WritesOnlyOnConfirmation) {
    const ModeCase& c = GetParam();
    const std::string before = stored(1);
    prepare(c.request, 1);
    for (int key : c.keys) con.keys({key});
    EXPECT_EQ(run(FORM_REGION), Ending::Returned);
    EXPECT_EQ(REQUEST, c.request_after);
    EXPECT_EQ(count(), c.records_after);
    EXPECT_EQ(con.beeps(), c.beeps);
    if (c.records_after >= 2) {
        EXPECT_EQ(stored(1), before) << "the record changed";
    }
    if (c.request == 1 && c.records_after == 3) {
        EXPECT_EQ(stored(3), image(EstadistRecord{})) << "the added record is not blank";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SheetMode,
    ::testing::Values(
        ModeCase{"AddEnter", 1, {k::Enter}, 0, 3},
        ModeCase{"AddCtrlEnter", 1, {k::CtrlEnter}, 0, 3}, ModeCase{"AddEsc", 1, {k::Esc}, 1, 2},
        ModeCase{"AddCtrlEsc", 1, {k::CtrlEsc}, 1, 2}, ModeCase{"ChangeEnter", 2, {k::Enter}, 0, 2},
        ModeCase{"ChangeTypedThenEnter", 2, {'x', k::Enter}, 0, 2},
        ModeCase{"ChangeCtrlEnter", 2, {k::CtrlEnter}, 0, 2},
        ModeCase{"ChangeEsc", 2, {k::Esc}, 2, 2}, ModeCase{"ChangeCtrlEsc", 2, {k::CtrlEsc}, 2, 2},
        ModeCase{"DeleteEnter", 3, {k::Enter}, 0, 1},
        ModeCase{"DeleteCtrlEnter", 3, {k::CtrlEnter}, 0, 1},
        ModeCase{"DeleteEsc", 3, {k::Esc}, 3, 2}, ModeCase{"DeleteCtrlEsc", 3, {k::CtrlEsc}, 3, 2},
        ModeCase{"DeleteUpAsksAgain", 3, {k::Up, k::Enter}, 0, 1},
        ModeCase{"DeleteLetterBeepsAndAsksAgain", 3, {'x', k::Enter}, 0, 1, 1},
        ModeCase{"DeleteLetterThenEsc", 3, {'x', k::Esc}, 3, 2, 1},
        // A request that is none of the three writes nothing, whatever is confirmed.
        ModeCase{"NoRequestEnter", 0, {k::Enter}, 0, 2},
        ModeCase{"UnknownRequestCtrlEnter", 4, {k::CtrlEnter}, 4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetTest, RewriteKeepsTheBytesOfTheRecord) {
    const std::string before = stored(1);
    prepare(2, 1);
    con.keys({k::Enter});
    EXPECT_EQ(run(FORM_REGION), Ending::Returned);
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(stored(1), before);
}

TEST_F(SheetTest, DeleteWaitsForItsConfirmation) {
    prepare(3, 2);
    EXPECT_EQ(run(FORM_REGION), Ending::ScriptExhausted);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(con.snapshot_text(7, 14, 5), "MAULE");
}

// Enter and Ctrl-Enter alike: the duplicate writes nothing and the sheet waits at the confirm
// stop, where Esc leaves.
TEST_F(SheetTest, DuplicateNameKeepsTheSheetOpenAtTheConfirmStop) {
    for (int confirm : {k::Enter, k::CtrlEnter}) {
        ESTADIST.clear();
        ESTADIST.get(0);
        EST.REGION = "maule";  // the key ignores letter case
        REQUEST = 1;
        con.keys({confirm});
        EXPECT_EQ(run(FORM_REGION), Ending::ScriptExhausted) << confirm;
        EXPECT_EQ(count(), 2) << confirm;
        EXPECT_EQ(REQUEST, 1) << confirm;
        EXPECT_EQ(con.snapshot_text(7, 14, 5), "maule") << confirm;

        con.keys({confirm, k::Esc});
        EXPECT_EQ(run(FORM_REGION), Ending::Returned) << confirm;
        EXPECT_EQ(count(), 2) << confirm;
        EXPECT_EQ(REQUEST, 1) << confirm;
    }
}

// A write that fails for another reason shows the reason in the stop prompt, cut to 32
// characters; continuing returns with REQUEST unchanged, since nothing was written.
struct FailureCase {
    const char* name;
    int request;
    const char* message;
    friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

class SheetFailure : public SheetTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SheetFailure, ShowsTheStopPromptAndReportsNoWrite) {
    const FailureCase& c = GetParam();
    ESTADIST.get(0);  // no current record: rewrite and delete fail
    REQUEST = static_cast<std::int16_t>(c.request);
    bool shown = false;
    con.keys({k::Enter});
    con.then([&] { shown = con.shows(std::string("'") + c.message + "'"); });
    con.keys({k::Enter});
    EXPECT_EQ(run(FORM_REGION), Ending::Returned);
    EXPECT_TRUE(shown) << c.message;
    EXPECT_EQ(REQUEST, c.request);
    EXPECT_EQ(count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SheetFailure,
    ::testing::Values(FailureCase{"Rewrite", 2, "Error: NO CURRENT RECORD Changin"},
                      FailureCase{"Delete", 3, "Error: NO CURRENT RECORD Deletin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetTest, RefusedRewriteOfAReadOnlyFileIsNoWrite) {
    open_read_only({full_record()});
    const std::string before = stored(1);
    REQUEST = 2;
    bool shown = false;
    con.keys({k::Enter});
    con.then([&] { shown = con.shows("'Error: ACCESS DENIED Changing ES'"); });
    con.keys({k::Enter});
    EXPECT_EQ(run(FORM_COMU), Ending::Returned);
    EXPECT_TRUE(shown);
    EXPECT_EQ(REQUEST, 2);
    EXPECT_EQ(stored(1), before);
}

TEST_F(SheetTest, EscAtTheStopPromptEndsTheProgram) {
    ESTADIST.get(0);
    REQUEST = 2;
    con.keys({k::Enter, k::Esc});
    EXPECT_EQ(run(FORM_PROVI), Ending::ProgramExit);
    EXPECT_EQ(count(), 2);
    // A failure ended the program: status 1, and the whole message (the screen showed 32
    // characters of it) with the file for standard error.
    EXPECT_EQ(screen.exit.status, 1);
    EXPECT_EQ(screen.exit.report.substr(0, screen.exit.report.find('\n')),
              "Error: NO CURRENT RECORD Changing ESTADIST");
    EXPECT_NE(screen.exit.report.find("\n  ESTADIST.DAT in "), std::string::npos)
        << screen.exit.report;
}

}  // namespace
}  // namespace stats_test
