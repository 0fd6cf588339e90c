// A folder made by importing a guide alone opens in the program: the main menu comes up with
// the update date blank, a look-up lists the imported operators, and Esc ends the program. A
// guide then brought up to date shows the new date and, in the look-up by call sign, the
// operator the list added beside those the guide kept.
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

    // Runs the program on the folder: the main menu shows `menu_date`, the look-up by call sign
    // every one of `listed`, and Esc ends the program.
    void expect_menu_and_lookup(const std::string& menu_date,
                                const std::vector<std::string>& listed) {
        for (rt::IndexedFile* f : {&GRADIO, &FECHA, &ESTADIST}) f->set_directory(dir.path());
        bool menu = false, all = true;
        con.then([&] { menu = con.shows("GUIA DE RADIO AL " + menu_date); });
        con.keys({key::Enter});  // DISTINTIVO: the look-up by call sign
        con.then([&] {
            for (const std::string& text : listed) all = all && con.shows(text);
        });
        con.keys({key::Esc, key::Esc, key::Esc});
        int status = -1;
        EXPECT_EQ(screen.run([&] { status = MAIN_PROCEDURE(); }), rt::test::Ending::Returned);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(menu) << con.row_text(2);
        EXPECT_TRUE(all);
        EXPECT_FALSE(con.shows("Cannot Open"));
    }
};

TEST_F(ImportAloneFlow, TheProgramOpensTheFolder) {
    const auto csv = dir.path() / "g.csv";
    std::ofstream(csv) << "SENAL,ZONA,SUFIJO,NOMBRES\nQA1AB,1,AB,ANA UNO\nQA2CD,2,CD,BETO DOS\n";
    const std::vector<std::string> args = {"import", "--dir", dir.path().string(), "--guide",
                                           csv.string()};
    ASSERT_EQ(tools::run_tool(args), 0);
    expect_menu_and_lookup("  /  /    ", {"QA1AB", "QA2CD"});
}

// The same folder, as the data tool's update leaves it.
using UpdateFlow = ImportAloneFlow;

TEST_F(UpdateFlow, TheProgramShowsTheNewDateAndTheNewOperators) {
    const auto old_csv = dir.path() / "old.csv", list = dir.path() / "list.csv";
    std::ofstream(old_csv)
        << "SENAL,ZONA,SUFIJO,NOMBRES\nQA1AB,1,AB,ANA UNO\nQA2CD,2,CD,BETO DOS\n";
    std::ofstream(list) << "SENAL;ZONA;SUFIJO;NOMBRES\nQA1AB;1;AB;ANA UNO\nQA3EF;3;EF;CELIA TRES\n";
    const std::string d = dir.path().string();
    ASSERT_EQ(tools::run_tool(std::vector<std::string>{"import", "--dir", d, "--guide",
                                                       old_csv.string(), "--date", "2026-01-01"}),
              0);
    ASSERT_EQ(tools::run_tool(std::vector<std::string>{
                  "update", "--dir", d, "--guide", list.string(), "--date", "2027-02-01",
                  "--report", (dir.path() / "r.txt").string()}),
              0);
    expect_menu_and_lookup(" 1/02/2027", {"QA1AB", "QA2CD", "QA3EF", "CELIA TRES"});
}

}  // namespace
