// FORM_SEN as the user sees it: the sheet, the expiry warning, the QSL lines, confirming and
// leaving, a duplicate key, and a write that the file refuses.
#include "guide/form_sen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "runtime/console/keys.h"
#include "runtime/core/date.h"
#include "runtime/screen/window.h"
#include "tests/lookup/guide_fixture.h"

namespace {

using namespace lookup_test;
namespace k = rt::key;
namespace fs = std::filesystem;

GradioRecord full_operator() {
    GradioRecord r = op("CE3ABC", "JUAN PEREZ SOTO");
    r.LIC = 1234;
    r.CL = "GENERAL";
    r.CALLE = "AV. SIEMPRE VIVA 742";
    r.POBLACION = "TALCA";
    r.TELEFONO = "071-234567";
    r.FAX = "071-765432";
    r.VENCI = 72322 + 30;
    r.NACIM = *rt::day_number(1960, 5, 3);
    r.RADIOCLUB = "RC TALCA";
    r.DR = "S";
    r.CASILLA = "CASILLA 99";
    r.CIUDAD = "CURICO";
    r.EMAIL1 = "juan@example.cl";
    r.EMAIL2 = "www.example.cl";
    return r;
}

class FormSenTest : public GuideTest {
  protected:
    // Opens the guide read-only through the file service's own check: the superuser may write
    // anywhere, so for the open the real user id is an ordinary user's, which the service's
    // access check uses (the effective id still reads the files).
    void read_only_guide(const std::vector<GradioRecord>& records) {
        rt::write_fixture(gradio_layout(), dir.path(), records);
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::permissions(e.path(),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::setresuid(65534, 0, 0), 0);
        }
        GRADIO.set_directory(dir.path());
        GRADIO.open();
        if (root) {
            ASSERT_EQ(::setresuid(0, 0, 0), 0);
        }
        ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_text();
        fs::permissions(dir.path(), fs::perms::owner_all);
    }
};

TEST_F(FormSenTest, TheSheetAsTheUserSeesIt) {
    GRA = full_operator();
    REQUEST = 2;
    paint_beneath();
    // The form waits at its invisible confirm stop with the cursor hidden.
    con.then([&] { EXPECT_FALSE(con.cursor_visible()); });
    EXPECT_FALSE(run(FORM_SEN));

    EXPECT_EQ(
        w(1, 1, 51), "╔" + std::string() + [] {
            std::string s;
            for (int i = 0; i < 48; ++i) s += "═";
            return s;
        }() + "╗M");
    EXPECT_EQ(w(2, 1, 51), "║ CE3ABC   JUAN PEREZ SOTO" + std::string(23, ' ') + "║░");
    EXPECT_EQ(w(3, 12, 36), rt::fit("AV. SIEMPRE VIVA 742", 36));
    EXPECT_EQ(w(4, 12, 17), rt::fit("TALCA", 17));
    EXPECT_EQ(w(6, 1, 51), "║ Licencia: 01234" + std::string(9, ' ') + "Teléfono : 071-234567  ║░");
    EXPECT_EQ(w(7, 3, 46), "Clase   : GENERAL       Fax      : 071-765432 ");
    EXPECT_EQ(w(8, 3, 46), "Vence   : 31/01/1999    F.Nacim  :  3/05/1960 ");
    EXPECT_EQ(w(9, 13, 31), std::string(31, ' '));
    EXPECT_EQ(w(11, 3, 10), "Enviar QSL");
    EXPECT_EQ(w(12, 3, 39), "Vía Bureau a Radio Club RC TALCA       ");
    EXPECT_EQ(w(13, 3, 46), "Directa a " + rt::fit("AV. SIEMPRE VIVA 742", 36));
    EXPECT_EQ(w(14, 13, 17), rt::fit("TALCA", 17));
    EXPECT_EQ(w(16, 3, 42), "Email " + rt::fit("juan@example.cl", 36));
    EXPECT_EQ(w(17, 3, 42), "Web   " + rt::fit("www.example.cl", 36));
    EXPECT_EQ(
        w(5, 2, 48), " " + [] {
            std::string s;
            for (int i = 0; i < 46; ++i) s += "─";
            return s;
        }() + " ");
    EXPECT_EQ(w(19, 1, 3), "M░░");

    EXPECT_EQ(wattr(2, 3), 0x4B);
    EXPECT_EQ(wattr(6, 13), 0x4B);
    EXPECT_EQ(wattr(8, 38), 0x4B);
    EXPECT_EQ(wattr(6, 3), 0x4F);
    EXPECT_EQ(wattr(12, 27), 0x4F);
    EXPECT_EQ(wattr(16, 9), 0x4F);
    EXPECT_EQ(wattr(9, 13), 0x4E);
    EXPECT_EQ(wattr(17, 49), 0x44);  // the confirm stop shows nothing
    EXPECT_EQ(wattr(2, 51), 0x01);
    EXPECT_EQ(wattr(19, 51), 0x01);
    EXPECT_EQ(wattr(1, 51), 0x1E);  // kept from beneath
    EXPECT_EQ(wattr(19, 1), 0x1E);
}

struct ShownCase {
    const char* name;
    int venci_from_today;  // days from today; 1000000 = no date (0)
    const char* club;
    const char* dr;
    bool warning;
    const char* club_line;
    const char* line1;
    const char* line2;
};

class FormSenShown : public FormSenTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(FormSenShown, WarningClubAndQslAddress) {
    const ShownCase& c = GetParam();
    GRA = full_operator();
    GRA.VENCI = c.venci_from_today == 1000000 ? 0 : clock.day + c.venci_from_today;
    GRA.RADIOCLUB = c.club;
    GRA.DR = c.dr;
    REQUEST = 2;
    EXPECT_FALSE(run(FORM_SEN));
    EXPECT_EQ(w(9, 13, 31), c.warning ? "LICENCIA VENCIDA - DEBE RENOVAR" : std::string(31, ' '));
    EXPECT_EQ(w(12, 27, 15), rt::fit(c.club_line, 15));
    EXPECT_EQ(w(13, 13, 36), rt::fit(c.line1, 36));
    EXPECT_EQ(w(14, 13, 17), rt::fit(c.line2, 17));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormSenShown,
                         ::testing::Values(ShownCase{"ExpiresToday", 0, "RC TALCA", "S", false,
                                                     "RC TALCA", "AV. SIEMPRE VIVA 742", "TALCA"},
                                           ShownCase{"ExpiredYesterday", -1, "RC TALCA", "S", true,
                                                     "RC TALCA", "AV. SIEMPRE VIVA 742", "TALCA"},
                                           ShownCase{"NoExpiryDate", 1000000, "RC TALCA", "S", true,
                                                     "RC TALCA", "AV. SIEMPRE VIVA 742", "TALCA"},
                                           ShownCase{"BlankClub", 5, "", "S", false, "???",
                                                     "AV. SIEMPRE VIVA 742", "TALCA"},
                                           ShownCase{"LowerCaseS", 5, "RC TALCA", "s", false,
                                                     "RC TALCA", "CASILLA 99", "CURICO"},
                                           ShownCase{"BlankDr", 5, "RC TALCA", "", false,
                                                     "RC TALCA", "CASILLA 99", "CURICO"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormSenTest, TheAddFormOfAClearedRecord) {
    GRA = GradioRecord{};
    REQUEST = 1;
    EXPECT_FALSE(run(FORM_SEN));
    EXPECT_EQ(w(6, 13, 5), "00000");
    EXPECT_EQ(w(8, 13, 10), "  /  /    ");
    EXPECT_EQ(w(8, 38, 10), "  /  /    ");
    EXPECT_EQ(w(9, 13, 31), "LICENCIA VENCIDA - DEBE RENOVAR");
    EXPECT_EQ(w(12, 27, 15), rt::fit("???", 15));
    EXPECT_EQ(w(13, 13, 36), std::string(36, ' '));
    EXPECT_EQ(w(14, 13, 17), std::string(17, ' '));
}

// The form shows the buffer; a changed buffer makes a write visible.
TEST_F(FormSenTest, ConfirmingWritesAndLeavingDoesNot) {
    struct Case {
        std::vector<int> keys;
        bool written;
    };
    for (const Case& c : {Case{{k::Esc}, false}, Case{{k::CtrlEsc}, false}, Case{{k::Enter}, true},
                          Case{{k::CtrlEnter}, true}, Case{{'x', k::Esc, k::Esc}, false}}) {
        GRADIO.close();
        guide({full_operator(), op("CE5XYZ", "OTRO")});
        GRADIO.get(1);
        GRA.NOMBRES = "NOMBRE CAMBIADO";
        REQUEST = 2;
        for (int key : c.keys) con.keys({key});
        EXPECT_TRUE(run(FORM_SEN));
        EXPECT_EQ(REQUEST, c.written ? 0 : 2);
        GRADIO.clear();
        GRADIO.get(1);
        EXPECT_EQ(GRA.NOMBRES.trimmed(), c.written ? "NOMBRE CAMBIADO" : "JUAN PEREZ SOTO");
        EXPECT_EQ(GRADIO.record_count(), 2);
    }
}

TEST_F(FormSenTest, EnterRewritesTheSameBytes) {
    guide({op("CE1AAA", "UNO"), full_operator()});
    GRADIO.get(2);
    const std::string before = rt::record_image(GRA);
    REQUEST = 2;
    con.keys({k::Enter});
    EXPECT_TRUE(run(FORM_SEN));
    EXPECT_EQ(REQUEST, 0);
    GRADIO.clear();
    GRADIO.get(2);
    EXPECT_EQ(rt::record_image(GRA), before);
}

TEST_F(FormSenTest, ADuplicateKeyKeepsTheFormOpen) {
    guide({full_operator()});
    GRA = full_operator();  // the same call sign again
    REQUEST = 1;
    con.keys({k::Enter});
    EXPECT_FALSE(run(FORM_SEN)) << "still asking at the confirm stop";
    EXPECT_EQ(w(2, 3, 6), "CE3ABC");
    con.keys({k::Enter, k::Esc});
    EXPECT_TRUE(run(FORM_SEN));
    EXPECT_EQ(REQUEST, 1);
    EXPECT_EQ(GRADIO.record_count(), 1);
}

// Another program, between the look-up's read and the confirm, gave the record another call
// sign and added a new record with the old one: the rewrite of what was read would put that call
// sign on two records. The form changed nothing, so no second Enter can mend it: the stop prompt
// says so, Enter there closes the form with nothing written, Esc ends the program with the
// reason on standard error.
TEST_F(FormSenTest, ARewriteRefusedAfterAnotherProgramsChangeIsReported) {
    guide({full_operator(), op("CE5XYZ", "OTRO")});
    GRADIO.get(1);
    const GradioRecord read = GRA;
    {
        GradioRecord other{};
        rt::IndexedFile meanwhile(gradio_layout(), &other);
        meanwhile.set_directory(dir.path());
        meanwhile.open();
        meanwhile.get(1);
        other = op("CE3ZZZ", "JUAN PEREZ SOTO");
        meanwhile.rewrite();
        ASSERT_EQ(meanwhile.error_number(), 0) << meanwhile.error_detail();
        other = full_operator();
        meanwhile.add();
        ASSERT_EQ(meanwhile.error_number(), 0) << meanwhile.error_detail();
    }
    const auto stored = [&] {
        std::vector<std::string> calls;
        for (int pos = 1; pos <= 3; ++pos) {
            GRADIO.get(pos);
            calls.push_back(GRA.SENAL.trimmed());
        }
        return calls;
    };
    const std::vector<std::string> calls{"CE3ZZZ", "CE5XYZ", "CE3ABC"};
    // The look-up's state when it calls the form: the record current, the buffer as read.
    const auto as_read = [&] {
        GRADIO.get(1);
        GRA = read;
        REQUEST = 2;
    };

    as_read();
    con.keys({k::Enter});
    EXPECT_FALSE(run(FORM_SEN));
    EXPECT_TRUE(con.snapshot_shows("'Error: CREATES DUPLICATE KEY Cha'"));
    EXPECT_TRUE(con.snapshot_shows("Press Esc to quit program, Enter to continue"));

    as_read();
    con.keys({k::Enter, k::Enter});
    EXPECT_TRUE(run(FORM_SEN));
    EXPECT_EQ(REQUEST, 2);
    EXPECT_EQ(stored(), calls);

    as_read();
    con.keys({k::Enter, k::Esc});
    try {
        FORM_SEN();
        ADD_FAILURE() << "Esc at the stop prompt must end the program";
    } catch (const rt::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 1);
        EXPECT_NE(exit.report.find("Error: CREATES DUPLICATE KEY Changing GRADIO"),
                  std::string::npos)
            << exit.report;
        EXPECT_NE(exit.report.find("CE3ABC"), std::string::npos) << exit.report;
        EXPECT_NE(exit.report.find("Another program changed the guide"), std::string::npos)
            << exit.report;
    }
    EXPECT_EQ(stored(), calls);
}

TEST_F(FormSenTest, AnAddIsWrittenAsANewRecord) {
    guide({op("CE1AAA", "UNO")});
    GRA = full_operator();
    GRADIO.get(0);
    REQUEST = 1;
    con.keys({k::Enter});
    EXPECT_TRUE(run(FORM_SEN));
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(GRADIO.record_count(), 2);
    EXPECT_EQ(GRADIO.position(), 2);
}

// A write the file refuses: the stop prompt shows the composed text cut to 32 characters; Enter
// there closes the form with REQUEST unchanged, since nothing was written.
TEST_F(FormSenTest, ARefusedWriteIsReportedAndNotCountedAsDone) {
    struct Case {
        std::int16_t request;
        const char* message;
    };
    for (Case c : {Case{2, "'Error: ACCESS DENIED Changing GR'"},
                   Case{1, "'Error: ACCESS DENIED Adding to G'"}}) {
        GRADIO.close();
        read_only_guide({full_operator()});
        GRADIO.get(1);
        if (c.request == 1) GRA.SENAL = "CE9NEW";
        REQUEST = c.request;
        con.keys({k::Enter});
        EXPECT_FALSE(run(FORM_SEN));
        EXPECT_TRUE(con.snapshot_shows(c.message)) << c.message;
        EXPECT_FALSE(con.snapshot_shows(std::string(c.message).substr(0, 30) + "R'"));

        REQUEST = c.request;
        con.keys({k::Enter, k::Enter});
        EXPECT_TRUE(run(FORM_SEN));
        EXPECT_EQ(REQUEST, c.request);
        EXPECT_EQ(GRADIO.record_count(), 1);
    }
}

}  // namespace
