// Start-up on fixture folders: the files opened in order, lost key files rebuilt under the
// reversed message on row 25, and every other failure ending in the stop prompt.
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/console/keys.h"
#include "runtime/console/scripted_console.h"
#include "runtime/fileset/file_set.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/textindex/text_search.h"
#include "tests/app/data_folder.h"
#include "tests/app/doubles.h"
#include "tests/support/folder_checks.h"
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

// A search index an earlier version made (of the first format, folded before Ø/ø and the other
// letters with both cases compared case-blind) is rebuilt like stale keys, and then folds them.
TEST_F(StartUp, ASearchIndexOfAnEarlierFoldingIsRebuilt) {
    change_guide_behind_the_back(folder.path(),
                                 "UPDATE records SET NOMBRES = 'S' || char(248) || 'REN' "
                                 "WHERE pos = 1");
    ASSERT_TRUE(rt::rebuild_keys(gradio_layout(), folder.path()).ok());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(rt::search_file_path(gradio_layout(), folder.path()).c_str(), &db),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE keymeta SET definition = replace(definition, "
                           "'search;format=3;fold=cp850-capitals;', "
                           "'search;fold=cp850-plain-capitals;')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    ASSERT_GE(con.row25.size(), 3u);
    EXPECT_NE(con.row25[1].text.find("Creando KEY para archivo GRADIO.DAT"), std::string::npos);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    rt::TextSearch search(GRADIO);
    search.set_words({"S\x9DREN"});  // code page 850 capital Ø
    EXPECT_EQ(search.count(), 1);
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

// Another program (the data tool, say) rebuilding the guide's keys when the program starts: the
// program shows the key-building message while it waits, then opens the rebuilt files without
// building them again and shows the main menu. The other program is a real process.
TEST_F(StartUp, WaitsUnderTheMessageWhileAnotherProgramRebuilds) {
    for (int k = 1; k <= 7; ++k) fs::remove(rt::key_file_path(gradio_layout(), folder.path(), k));
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        rt::FolderLock lock;
        if (!lock.try_lock(folder.path(), rt::FolderLockKind::Change, rt::LockMode::Exclusive).ok())
            ::_exit(3);
        if (::write(up[1], "l", 1) != 1) ::_exit(4);
        char c;
        if (::read(down[0], &c, 1) != 1) ::_exit(5);
        if (!rt::rebuild_keys(gradio_layout(), folder.path()).ok()) ::_exit(6);
        const ino_t built = inode(rt::key_file_path(gradio_layout(), folder.path(), 1));
        ::_exit(::write(up[1], &built, sizeof built) == sizeof built ? 0 : 7);
    }
    ::close(up[1]);
    ::close(down[0]);
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    // Once the message is on the screen, the other program does its work and ends.
    bool told = false;
    con.watch = [&] {
        if (!told &&
            con.row_text(25).find("Creando KEY para archivo GRADIO.DAT") != std::string::npos) {
            told = true;
            if (::write(down[1], "g", 1) != 1) ADD_FAILURE() << "cannot tell the other program";
        }
        return told;
    };

    EXPECT_EQ(run(), Ending::ScriptExhausted);
    int st = 0;
    ::waitpid(other, &st, 0);
    ino_t built = 0;
    EXPECT_EQ(::read(up[0], &built, sizeof built), static_cast<ssize_t>(sizeof built));
    ::close(up[0]);
    ::close(down[1]);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;

    ASSERT_TRUE(told) << "the message was never shown";
    const std::string message = "Creando KEY para archivo GRADIO.DAT";
    const std::string centred = std::string(22, ' ') + message + std::string(23, ' ');
    ASSERT_GE(con.row25.size(), 2u);
    EXPECT_EQ(con.row25[1].text, centred);
    for (int a : con.row25[1].attrs) ASSERT_EQ(a, 0x70);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    EXPECT_TRUE(GRADIO.is_open() && FECHA.is_open() && ESTADIST.is_open());
    EXPECT_EQ(inode(rt::key_file_path(gradio_layout(), folder.path(), 1)), built)
        << "the keys were built a second time";
}

// What to spoil before start-up, and the prompt that must follow.
struct Failure {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* message;
    int failing;         // which of GRADIO (0), FECHA (1), ESTADIST (2) fails
    const char* detail;  // a text the detail for standard error must hold
};

class StartUpFails : public StartUp, public ::testing::WithParamInterface<Failure> {};

// The stop prompt names the file and the error; Enter shows it again, Esc ends the program,
// the files after the failing one are never opened, and nothing is created.
TEST_P(StartUpFails, StopPromptUntilTheUserEnds) {
    GetParam().spoil(folder.path());
    // The folder's lock files aside: the program holds them while it has files open.
    auto listing = [&] {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (!rt::is_folder_lock_file(e.path().filename().string())) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<fs::path> before = listing();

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
    // Ended at a failure: exit status 1, and for standard error the whole message, the file
    // with its folder, and the detail.
    EXPECT_EQ(screen.exit.status, 1);
    const std::string& report = screen.exit.report;
    EXPECT_EQ(report.substr(0, report.find('\n')), GetParam().message);
    const char* files[] = {"GRADIO.DAT", "FECHA.DAT", "ESTADIST.DAT"};
    EXPECT_NE(report.find(std::string("  ") + files[GetParam().failing] + " in "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(GetParam().detail), std::string::npos) << report;
    EXPECT_TRUE(app_test::calls().empty());
    const std::array<bool, 3> open = {GRADIO.is_open(), FECHA.is_open(), ESTADIST.is_open()};
    for (int i = 0; i < GetParam().failing; ++i) EXPECT_TRUE(open[i]) << "file " << i;
    for (int i = GetParam().failing + 1; i < 3; ++i) EXPECT_FALSE(open[i]) << "file " << i;
    EXPECT_EQ(listing(), before);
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

// Moves the files into a folder whose path is longer than SQLite takes, and points the three
// files at it.
void move_to_a_long_path(const fs::path& dir) {
    fs::path deep = dir;
    while (fs::absolute(deep).string().size() < 520) deep /= std::string(100, 'd');
    fs::create_directories(deep);
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) fs::rename(e.path(), deep / e.path().filename());
    }
    GRADIO.set_directory(deep);
    FECHA.set_directory(deep);
    ESTADIST.set_directory(deep);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFails,
    ::testing::Values(
        Failure{"fecha_missing", [](const fs::path& d) { fs::remove(d / "FECHA.DAT"); },
                "Cannot Open FECHA.DAT - Error: FILE NOT FOUND", 1,
                "FECHA.DAT: No such file or directory\n  The program reads"},
        Failure{"gradio_missing", [](const fs::path& d) { fs::remove(d / "GRADIO.DAT"); },
                "Cannot Open GRADIO.DAT - Error: FILE NOT FOUND", 0, "guiaradio-data import"},
        Failure{"estadist_missing", [](const fs::path& d) { fs::remove(d / "ESTADIST.DAT"); },
                "Cannot Open ESTADIST.DAT - Error: FILE NOT FOUND", 2, "ESTADIST.DAT"},
        Failure{"damaged_data_file",
                [](const fs::path& d) { write_bytes(d / "GRADIO.DAT", std::string(4096, 'Z')); },
                "Cannot Open GRADIO.DAT - Error: INVALID DATA FILE", 0, "put back a good copy"},
        Failure{"damaged_key_file",
                [](const fs::path& d) { write_bytes(d / "GRADIO.K02", std::string(600, 'Z')); },
                "Cannot Open GRADIO.DAT - Error: INVALID KEY FILE", 0,
                ": GRADIO.K02: file is not a database\n  Delete that key file"},
        Failure{"key_file_of_another_key",
                [](const fs::path& d) {
                    fs::copy_file(d / "GRADIO.K01", d / "GRADIO.K02",
                                  fs::copy_options::overwrite_existing);
                },
                "Cannot Open GRADIO.DAT - Error: INVALID KEY FILE", 0, "GRADIO.K02: definition"},
        Failure{"keys_cannot_be_built", duplicate_call_sign,
                "Cannot Build GRADIO.DAT - Error: CREATES DUPLICATE KEY", 0,
                "Its key files had to be rebuilt: "},
        Failure{"folder_in_place_of_a_data_file",
                [](const fs::path& d) {
                    fs::remove(d / "FECHA.DAT");
                    fs::create_directory(d / "FECHA.DAT");
                },
                "Cannot Open FECHA.DAT - Error: NOT A FILE", 1,
                "FECHA.DAT: a folder where the file should be"},
        Failure{"folder_in_place_of_a_key_file",
                [](const fs::path& d) {
                    fs::remove(d / "GRADIO.K03");
                    fs::create_directory(d / "GRADIO.K03");
                },
                "Cannot Open GRADIO.DAT - Error: NOT A FILE", 0,
                "GRADIO.K03: a folder where the file should be"},
        Failure{"link_in_place_of_the_in_use_lock",
                [](const fs::path& d) {
                    fs::remove(d / "GUIARADIO.RUN");
                    fs::create_symlink(d / "GRADIO.DAT", d / "GUIARADIO.RUN");
                },
                "Cannot Open GRADIO.DAT - Error: NOT A FILE", 0,
                "GUIARADIO.RUN: a symbolic link where the folder's lock file should be"},
        Failure{"folder_path_too_long", move_to_a_long_path,
                "Cannot Open GRADIO.DAT - Error: PATH TOO LONG", 0, "more than SQLite takes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Start-up over a folder that its user cannot write. As root (who may write anywhere) the
// start-up runs in a child process that takes the identity of "nobody"; otherwise the folder's
// write permission is taken away for the run.
class ReadOnlyFolder : public StartUp {
  protected:
    struct Seen {
        std::string prompt;  // row 12 of the screen at the stop prompt
        int status = -1;
        std::string report;
    };

    Seen start_read_only() {
        for (const auto& e : fs::directory_iterator(folder.path()))
            fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
        Seen seen;
        con.then([&] { seen.prompt = con.row_text(12); });
        con.keys({key::Esc});
        if (::geteuid() != 0) {
            fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
            run();
            fs::permissions(folder.path(), fs::perms::owner_all);
            seen.status = screen.exit.status;
            seen.report = screen.exit.report;
            return seen;
        }
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
        const std::optional<std::string> got = rt::test::as_ordinary_user([&] {
            run();
            return seen.prompt + "\n" + std::to_string(screen.exit.status) + "\n" +
                   screen.exit.report;
        });
        if (!got) {
            ADD_FAILURE() << "cannot take the identity of nobody";
            return seen;
        }
        const std::string& text = *got;
        const std::size_t a = text.find('\n');
        const std::size_t b = text.find('\n', a + 1);
        if (a == std::string::npos || b == std::string::npos) return seen;
        seen.prompt = text.substr(0, a);
        seen.status = std::stoi(text.substr(a + 1, b - a - 1));
        seen.report = text.substr(b + 1);
        return seen;
    }
};

// Runs SQL on a data file behind the service's back; `crash` leaves the transaction unfinished
// as a killed process would (in a child that ends without committing), its journal hot.
void sql_behind_the_back(const fs::path& file, const std::string& sql, bool crash) {
    const pid_t child = crash ? ::fork() : 0;
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (crash) ::_exit(rc == SQLITE_OK ? 0 : 1);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(ReadOnlyFolder, AnInterruptedWriteThatCannotBeRolledBack) {
    // Pages written into the file before the end of the transaction: the journal must be
    // played back before the file can be read.
    sql_behind_the_back(folder.file("ESTADIST.DAT"),
                        "PRAGMA cache_size=1; BEGIN IMMEDIATE; CREATE TABLE junk(x); "
                        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE "
                        "i < 300) INSERT INTO junk SELECT randomblob(3000) FROM c;",
                        true);
    ASSERT_TRUE(fs::exists(folder.file("ESTADIST.DAT-journal")));
    const Seen seen = start_read_only();
    EXPECT_NE(seen.prompt.find("'Cannot Open ESTADIST.DAT - Error: UNDO PENDING'"),
              std::string::npos)
        << seen.prompt;
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.report.find("ESTADIST.DAT in "), std::string::npos) << seen.report;
    EXPECT_NE(seen.report.find("an interrupted write waits in the journal"), std::string::npos)
        << seen.report;
    EXPECT_NE(seen.report.find("as a user who may write"), std::string::npos) << seen.report;
}

TEST_F(ReadOnlyFolder, OutOfDateKeysThatCannotBeRebuilt) {
    sql_behind_the_back(folder.file("GRADIO.DAT"),
                        "UPDATE records SET NOMBRES = 'OTRO NOMBRE' WHERE pos = 1", false);
    const Seen seen = start_read_only();
    // The screen says what it always said for this.
    EXPECT_NE(seen.prompt.find("'Cannot Build GRADIO.DAT - Error: ACCESS DENIED'"),
              std::string::npos)
        << seen.prompt;
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.report.substr(0, seen.report.find('\n')),
              "Cannot Build GRADIO.DAT - Error: ACCESS DENIED");
    EXPECT_NE(seen.report.find("Its key files had to be rebuilt: GRADIO.K01: reflects change"),
              std::string::npos)
        << seen.report;
    EXPECT_NE(seen.report.find("The key files are out of date and the folder cannot be written"),
              std::string::npos)
        << seen.report;
    EXPECT_NE(seen.report.find("guiaradio-data rebuild"), std::string::npos) << seen.report;
}

}  // namespace
