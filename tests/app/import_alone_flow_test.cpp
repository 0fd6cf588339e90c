// A folder made by importing a guide alone opens in the program: the main menu comes up with
// the update date blank, a look-up lists the imported operators, and Esc ends the program.
#include <gtest/gtest.h>

#include <fstream>

#include "app/app.h"
#include "app/shutdown.h"
#include "data/records.h"
#include "runtime/console/keys.h"
#include "runtime/isam/fixture.h"
#include "tests/support/screen_test.h"
#include "tools/commands.h"

namespace {

namespace key = rt::key;

class ImportAloneFlow : public rt::test::ScreenTest {
  protected:
    rt::TempDir dir;
    void TearDown() override { close_data_files(); }
};

TEST_F(ImportAloneFlow, TheProgramOpensTheFolder) {
    const auto csv = dir.path() / "g.csv";
    std::ofstream(csv) << "SENAL,ZONA,SUFIJO,NOMBRES\nQA1AB,1,AB,ANA UNO\nQA2CD,2,CD,BETO DOS\n";
    const std::vector<std::string> args = {"import", "--dir", dir.path().string(), "--guide",
                                           csv.string()};
    ASSERT_EQ(tools::run_tool(args), 0);
    for (rt::IndexedFile* f : {&GRADIO, &FECHA, &ESTADIST}) f->set_directory(dir.path());

    bool menu = false, listed = false;
    con.then([&] { menu = con.shows("GUIA DE RADIO AL   /  /    "); });
    con.keys({key::Enter});  // DISTINTIVO: the look-up by call sign
    con.then([&] { listed = con.shows("QA1AB") && con.shows("QA2CD"); });
    con.keys({key::Esc, key::Esc, key::Esc});
    int status = -1;
    EXPECT_EQ(screen.run([&] { status = MAIN_PROCEDURE(); }), rt::test::Ending::Returned);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(menu) << con.row_text(2);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(con.shows("Cannot Open"));
}

}  // namespace
