// Start-up on fixture folders: the files opened in order, lost key files rebuilt under the
// reversed message on row 25, and every other failure ending in the stop prompt.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "data/records.h"
#include "runtime/console/keys.h"
#include "runtime/console/scripted_console.h"
#include "runtime/isam/bulk.h"
#include "tests/app/data_folder.h"
#include "tests/app/doubles.h"
#include "tests/support/screen_test.h"

namespace {

namespace fs = std::filesystem;
using rt::test::Ending;
namespace key = rt::key;

// A scripted console that also keeps row 25 each time the screen is presented to the user.
class WatchingConsole : public rt::ScriptedConsole {
  public:
    using ScriptedConsole::ScriptedConsole;
    struct Shown {
        std::string text;
        std::vector<int> attrs;
        bool before_rebuild;  // what `watch` answered at that moment
        bool rest_blank;      // rows 1-24 blank in the start-up colours
    };
    std::vector<Shown> row25;
    std::function<bool()> watch = [] { return false; };

    void present() override {
        Shown s{row_text(25), {}, watch(), true};
        for (int row = 1; row < rt::kRows; ++row) {
            for (int c = 1; c <= rt::kCols; ++c) {
                s.rest_blank = s.rest_blank && screen().at(row, c) == rt::Cell{' ', 0x07};
            }
        }
        for (int c = 1; c <= rt::kCols; ++c) s.attrs.push_back(attr(25, c));
        row25.push_back(s);
        ScriptedConsole::present();
    }
};

class StartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::set_console(&con);
        app_test::reset_doubles();
    }
    void TearDown() override { app_test::reset_doubles(); }

    Ending run() {
        return screen.run([] { EXPECT_EQ(MAIN_PROCEDURE(), 0); });
    }

    rt::test::ScriptedScreen screen;
    WatchingConsole con{screen.clock};
    app_test::DataFolder folder;
};

std::string fixture(const std::string& name) {
    return std::string(GR_APP_FIXTURES) + "/" + name;
}

ino_t inode(const fs::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return 0;
    return st.st_ino;
}

TEST_F(StartUp, AllFilesPresentShowsTheMenu) {
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_TRUE(GRADIO.is_open() && FECHA.is_open() && ESTADIST.is_open());
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    // While the files opened, the screen showed the credit line on row 25 and nothing else;
    // then the menu.
    ASSERT_EQ(con.row25.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(con.row25[i].text, "Desarrollado por Zarvo Soft" + std::string(53, ' '));
        for (int a : con.row25[i].attrs) ASSERT_EQ(a, 0x07);
        EXPECT_TRUE(con.row25[i].rest_blank);
    }
}

TEST_F(StartUp, CreditLineWhileAFileOpens) {
    con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x07);
    G_OPENFILES2(FECHA);
    EXPECT_TRUE(FECHA.is_open());
    EXPECT_EQ(con.row_text(25), "Desarrollado por Zarvo Soft" + std::string(53, ' '));
    for (int row = 1; row <= rt::kRows; ++row) {
        for (int col = 1; col <= rt::kCols; ++col) ASSERT_EQ(con.attr(row, col), 0x07);
    }
}

TEST_F(StartUp, OpeningAllFilesLeavesABlankScreen) {
    con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x1E, 'x');
    G_OPENFILES();
    EXPECT_TRUE(GRADIO.is_open() && FECHA.is_open() && ESTADIST.is_open());
    for (int row = 1; row <= rt::kRows; ++row) {
        EXPECT_EQ(con.row_text(row), std::string(80, ' '));
        for (int col = 1; col <= rt::kCols; ++col) ASSERT_EQ(con.attr(row, col), 0x07);
    }
}

// Changes GRADIO.DAT with another tool, so its key files no longer reflect it.
void change_guide_behind_the_back(const fs::path& dir, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "GRADIO.DAT").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Key files older than their data file are rebuilt the same way, and then agree with the data.
TEST_F(StartUp, KeysOfAChangedGuideAreRebuilt) {
    change_guide_behind_the_back(folder.path(), "UPDATE records SET NOMBRES = 'ZOE' WHERE pos = 1");
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    ASSERT_GE(con.row25.size(), 3u);
    EXPECT_NE(con.row25[1].text.find("Creando KEY para archivo GRADIO.DAT"), std::string::npos);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    GRADIO.close();
    EXPECT_TRUE(rt::check_file(gradio_layout(), folder.path()).consistent());
}

TEST_F(StartUp, LostKeyFileIsRebuiltUnderTheMessage) {
    const fs::path lost = rt::key_file_path(gradio_layout(), folder.path(), GRA_KEY_NOM);
    std::array<ino_t, 8> before{};
    for (int k = 1; k <= 7; ++k)
        before[k] = inode(rt::key_file_path(gradio_layout(), folder.path(), k));
    fs::remove(lost);
    con.watch = [&] { return !fs::exists(lost); };

    EXPECT_EQ(run(), Ending::ScriptExhausted);

    // Row 25 showed the reversed, centred message while the key file was still missing.
    const std::string message = "Creando KEY para archivo GRADIO.DAT";
    const std::string centred = std::string(22, ' ') + message + std::string(23, ' ');
    ASSERT_GE(con.row25.size(), 3u);
    const auto& shown = con.row25[1];  // after the credit line for GRADIO
    EXPECT_EQ(shown.text, centred);
    EXPECT_TRUE(shown.before_rebuild);
    for (int a : shown.attrs) ASSERT_EQ(a, 0x70);
    // Then the menu, over a screen whose row 25 was blanked again.
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    EXPECT_TRUE(FECHA.is_open() && ESTADIST.is_open());
    // Every key file of GRADIO was written again, and they agree with the data.
    for (int k = 1; k <= 7; ++k) {
        const fs::path p = rt::key_file_path(gradio_layout(), folder.path(), k);
        ASSERT_TRUE(fs::exists(p)) << p;
        if (k != GRA_KEY_NOM) {
            EXPECT_NE(inode(p), before[k]) << p << " was not written again";
        }
    }
    GRADIO.close();
    EXPECT_TRUE(rt::check_file(gradio_layout(), folder.path()).consistent());
}

// What to spoil before start-up, and the prompt that must follow.
struct Failure {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* message;
    int failing;  // which of GRADIO (0), FECHA (1), ESTADIST (2) fails
};

class StartUpFails : public StartUp, public ::testing::WithParamInterface<Failure> {};

// The stop prompt names the file and the error; Enter shows it again, Esc ends the program,
// the files after the failing one are never opened, and nothing is created.
TEST_P(StartUpFails, StopPromptUntilTheUserEnds) {
    GetParam().spoil(folder.path());
    std::vector<fs::path> before;
    for (const auto& e : fs::directory_iterator(folder.path())) before.push_back(e.path());

    // The stop prompt shows the first 46 characters of its message.
    const std::string shown = std::string(GetParam().message).substr(0, 46);
    std::vector<bool> prompt_seen;
    std::string screen_dump;
    con.then([&] {
        prompt_seen.push_back(con.shows(shown));
        for (int row = 1; row <= rt::kRows; ++row) screen_dump += con.row_text(row) + "\n";
    });
    con.keys({key::Enter});
    con.then([&] { prompt_seen.push_back(con.shows(shown)); });
    con.keys({key::Esc});
    EXPECT_EQ(run(), Ending::ProgramExit);

    EXPECT_EQ(prompt_seen, (std::vector<bool>{true, true})) << screen_dump;
    EXPECT_TRUE(app_test::calls().empty());
    const std::array<bool, 3> open = {GRADIO.is_open(), FECHA.is_open(), ESTADIST.is_open()};
    for (int i = 0; i < GetParam().failing; ++i) EXPECT_TRUE(open[i]) << "file " << i;
    for (int i = GetParam().failing + 1; i < 3; ++i) EXPECT_FALSE(open[i]) << "file " << i;
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(folder.path())) after.push_back(e.path());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the second operator the first one's call sign behind the service's back, so the unique
// call-sign key cannot be built again.
void duplicate_call_sign(const fs::path& dir) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "GRADIO.DAT").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, "UPDATE records SET SENAL = 'XQ3ABC' WHERE pos = 2", nullptr,
                                nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFails,
    ::testing::Values(
        Failure{"fecha_missing", [](const fs::path& d) { fs::remove(d / "FECHA.DAT"); },
                "Cannot Open FECHA.DAT - Error: FILE NOT FOUND", 1},
        Failure{"gradio_missing", [](const fs::path& d) { fs::remove(d / "GRADIO.DAT"); },
                "Cannot Open GRADIO.DAT - Error: FILE NOT FOUND", 0},
        Failure{"estadist_missing", [](const fs::path& d) { fs::remove(d / "ESTADIST.DAT"); },
                "Cannot Open ESTADIST.DAT - Error: FILE NOT FOUND", 2},
        Failure{"damaged_data_file",
                [](const fs::path& d) { write_bytes(d / "GRADIO.DAT", std::string(4096, 'Z')); },
                "Cannot Open GRADIO.DAT - Error: INVALID DATA FILE", 0},
        Failure{"damaged_key_file",
                [](const fs::path& d) { write_bytes(d / "GRADIO.K02", std::string(600, 'Z')); },
                "Cannot Open GRADIO.DAT - Error: INVALID KEY FILE", 0},
        Failure{"key_file_of_another_key",
                [](const fs::path& d) {
                    fs::copy_file(d / "GRADIO.K01", d / "GRADIO.K02",
                                  fs::copy_options::overwrite_existing);
                },
                "Cannot Open GRADIO.DAT - Error: INVALID KEY FILE", 0},
        Failure{"keys_cannot_be_built", duplicate_call_sign,
                "Cannot Build GRADIO.DAT - Error: CREATES DUPLICATE KEY", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
