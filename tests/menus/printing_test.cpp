// The notices with the real listings: what reaches the printer (GUIARADIO_PRINTER set to a file)
// when the user prints from the print menu. Each expected stream is the listing made by calling
// it directly, so these tests check what the notices print, not the listing's layout.
#include "print/printing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/console/keys.h"
#include "runtime/isam/fixture.h"
#include "tests/support/screen_test.h"

namespace {

namespace fs = std::filesystem;
using rt::test::Ending;
namespace key = rt::key;

GradioRecord operador(const char* senal, const char* sufijo, const char* zona) {
    GradioRecord r{};
    r.SENAL = senal;
    r.SUFIJO = sufijo;
    r.ZONA = zona;
    r.NOMBRES = "OPERADOR DE PRUEBA";
    r.AP_PAT = "PRUEBA";
    return r;
}

class Printing : public rt::test::ScreenTest {
  protected:
    void SetUp() override {
        rt::write_fixture(gradio_layout(), dir.path(),
                          std::vector<GradioRecord>{operador("XQ5AAA", "AAA", "5"),
                                                    operador("XQ5BBB", "BBB", "5"),
                                                    operador("XQ7CCC", "CCC", "7")});
        FechaRecord update{};
        update.FECHA = 72322;
        rt::write_fixture(fecha_layout(), dir.path(), std::vector<FechaRecord>{update});
        for (rt::IndexedFile* f : {&GRADIO, &FECHA}) {
            f->set_directory(dir.path());
            f->open();
            ASSERT_EQ(f->error_number(), 0) << f->error_text();
        }
        FECHA.get(1);
        print_to("printed");
    }
    void TearDown() override {
        GRADIO.close();
        FECHA.close();
        unsetenv("GUIARADIO_PRINTER");
    }

    void print_to(const std::string& name) {
        setenv("GUIARADIO_PRINTER", (dir.path() / name).c_str(), 1);
    }
    std::string printed(const std::string& name = "printed") const {
        const fs::path p = dir.path() / name;
        return fs::exists(p) ? rt::test::read_file(p.string()) : std::string();
    }
    // The stream of a listing called directly, in a file of its own.
    std::string reference(void (*listing)(), const char* zone = " ") {
        print_to("reference");
        ZONA_IMP = zone;
        listing();
        print_to("printed");
        std::string bytes = printed("reference");
        fs::remove(dir.path() / "reference");
        return bytes;
    }
    void press(const std::vector<int>& keys) {
        for (int k : keys) con.keys({k});
    }
    // A listing takes and drops the keys waiting while it prints; the keys after this come
    // once the printing is over.
    void after_printing() { con.delay(1); }

    rt::TempDir dir;
};

std::string fixture(const std::string& name) {
    return std::string(GR_MENUS_FIXTURES) + "/" + name;
}

const std::vector<int> kFullNotice = {key::Down, key::Enter};
const std::vector<int> kZoneNotice = {'i', 'i', key::Enter};

TEST_F(Printing, FullNoticeEnterPrintsAndPrintsAgain) {
    const std::string guide = reference(IMPRTODO);
    ASSERT_FALSE(guide.empty());
    press(kFullNotice);
    press({key::Enter});
    after_printing();
    press({key::Enter});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(printed(), guide + guide);
}

TEST_F(Printing, ZoneNoticePrintsEachZoneTyped) {
    const std::string zone5 = reference(ZONA_0, "5");
    const std::string zone7 = reference(ZONA_0, "7");
    ASSERT_NE(zone5, zone7);
    press(kZoneNotice);
    press({'5', key::Enter, key::Enter});
    after_printing();
    press({key::Esc, '7', key::Enter, key::Enter});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(printed(), zone5 + zone7);
}

TEST_F(Printing, CtrlEnterOnANoticePrintsAtOnce) {
    const std::string guide = reference(IMPRTODO);
    const std::string zone7 = reference(ZONA_0, "7");
    press(kFullNotice);
    press({key::CtrlEnter});
    after_printing();
    press({key::Esc, key::Down, key::Enter, '7', key::CtrlEnter});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(printed(), guide + zone7);
}

// Keys pressed while a listing prints are dropped: the notice then waits at the confirm stop.
TEST_F(Printing, KeysDuringAListingAreDropped) {
    const std::string guide = reference(IMPRTODO);
    press(kFullNotice);
    press({key::Enter, key::Enter, 'x'});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(printed(), guide);
    EXPECT_EQ(con.snapshot_text(11, 17, 31), "Imprimir Guia de Radio completa");
}

// A printer that cannot be written: the device-error prompt comes up, Esc abandons the listing,
// and the notice and the print menu go on as before.
TEST_F(Printing, FailingPrinterShowsTheDeviceErrorPrompt) {
    setenv("GUIARADIO_PRINTER", (dir.path() / "no-such-folder" / "PRN").c_str(), 1);
    press(kFullNotice);
    press({key::Enter});
    after_printing();
    bool prompt = false;
    con.then([&] { prompt = con.shows("Press Enter to retry, Esc to abandon"); });
    press({key::Esc});
    after_printing();
    bool notice_back = false;
    con.then([&] {
        notice_back =
            con.shows("Imprimir Guia de Radio completa") && !con.shows("Press Enter to retry");
    });
    press({key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(notice_back);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("menuimpres_2.txt"))));
}

TEST_F(Printing, LeavingANoticePrintsNothing) {
    press(kFullNotice);
    press({key::Esc});
    press({key::Down, key::Enter, '5', key::CtrlEsc, key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::Returned);
    EXPECT_EQ(printed(), "");
}

}  // namespace
