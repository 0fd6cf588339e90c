// The look-up by call sign as a user meets it: the real program in tmux over the demo data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/cp850.h"
#include "tests/e2e/tmux_harness.h"

namespace {

class LookupE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override {
        make_demo(GUIARADIO_DATA);
        start("'" GUIARADIO "'", "DISTINTIVO");
    }

    // The screen row and column where `text` starts, or {0, 0}.
    std::pair<int, int> find(const std::string& text) {
        for (int r = 1; r <= 25; ++r) {
            std::string line = rt::cp850_from_utf8(session_->row(r));
            std::size_t at = line.find(rt::cp850_from_utf8(text));
            if (at != std::string::npos) return {r, static_cast<int>(at) + 1};
        }
        return {0, 0};
    }
};

TEST_F(LookupE2E, TypedCallSignPutsTheBarOnItsRecordAndEnterShowsItsForm) {
    const auto [menu_row, menu_col] = find("DISTINTIVO");
    ASSERT_GT(menu_row, 0) << session_->screen();
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("BUSCAR POR DISTINTIVO A:")) << session_->screen();

    // The call sign on list row 5 (screen row 12, columns 18-23), typed whole, then a pause.
    std::string sign = cells(12, 18, 6);
    while (!sign.empty() && sign.back() == ' ') sign.pop_back();
    ASSERT_FALSE(sign.empty()) << session_->screen();
    const std::string name = cells(12, 26, 36);
    session_->type(sign);
    // The page now starts at that operator, with the bar on it (blue on light grey reversed).
    ASSERT_TRUE(session_->wait_until([&](const std::string&) {
        return cells(8, 18, static_cast<int>(sign.size())) == sign;
    })) << session_->screen();
    EXPECT_TRUE(session_->wait_attr(8, 18, 0x17)) << session_->screen(true);
    EXPECT_EQ(cells(6, 43, 6).substr(0, sign.size()), sign);  // the locator

    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("Licencia:")) << session_->screen();
    EXPECT_EQ(cells(6, 18, static_cast<int>(sign.size())), sign);
    EXPECT_EQ(cells(6, 27, 36), name);

    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("Licencia:")) << session_->screen();
    EXPECT_EQ(cells(8, 18, static_cast<int>(sign.size())), sign) << "the list as it was";

    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("BUSCAR POR DISTINTIVO")) << session_->screen();
    // Back on the main menu, with "DISTINTIVO" highlighted.
    EXPECT_TRUE(session_->wait_attr(menu_row, menu_col, 0x71)) << session_->screen(true);
}

// Whether an outside SQLite write to one of the guide's files goes through at once (it never
// waits for a lock); the error when it does not.
std::string outside_write(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        why = path + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return why;
}

// The same for the data file and the search index.
std::string outside_write(const std::string& dir) {
    return outside_write(dir + "/GRADIO.DAT",
                         "UPDATE meta SET value = value WHERE name = 'counter'") +
           outside_write(dir + "/GRADIO.S01", "UPDATE keymeta SET counter = counter");
}

// The program reads the guide for each key and holds no lock while it waits for the next: on
// the list, after a page down and on a form; in the search window, after a search and on a form
// opened from it; and back on the main menu after the window. Another program's write goes
// through at once.
TEST_F(LookupE2E, WaitingForAKeyTheProgramHoldsNoLock) {
    // Enter on a list: the form, a write from outside, and Esc back to the list.
    auto on_the_form = [&] {
        session_->keys({"Enter"});
        ASSERT_TRUE(session_->wait_for("Licencia:")) << session_->screen();
        EXPECT_EQ(outside_write(dir_), "");
        session_->keys({"Escape"});
        ASSERT_TRUE(session_->wait_gone("Licencia:")) << session_->screen();
        EXPECT_EQ(outside_write(dir_), "");
    };
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("BUSCAR POR DISTINTIVO A:")) << session_->screen();
    EXPECT_EQ(outside_write(dir_), "");
    const std::string first = cells(8, 18, 6);
    session_->keys({"PageDown"});
    ASSERT_TRUE(session_->wait_until([&](const std::string&) { return cells(8, 18, 6) != first; }))
        << session_->screen();
    EXPECT_EQ(outside_write(dir_), "");
    on_the_form();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("BUSCAR POR DISTINTIVO")) << session_->screen();

    // The search window from the main menu: open, after a search, on its form, and closed.
    session_->keys({"F3"});
    ASSERT_TRUE(session_->wait_for("BUSCAR TEXTO:")) << session_->screen();
    EXPECT_EQ(outside_write(dir_), "");
    session_->type("ar");
    ASSERT_TRUE(session_->wait_until([&](const std::string& screen) {
        return screen.find("3.000 ENCONTRADOS") == std::string::npos &&
               screen.find("ENCONTRADO") != std::string::npos;
    })) << session_->screen();
    EXPECT_EQ(outside_write(dir_), "");
    on_the_form();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("BUSCAR TEXTO:")) << session_->screen();
    EXPECT_EQ(outside_write(dir_), "");
}

// Keys queued faster than the program reads them: 300 Downs in one send-keys. None may turn
// into an Esc (which would close the list) or into typed text; the bar ends on the 301st
// operator in call-sign order, on the list's last row.
class KeyBurstE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override {
        make_demo(GUIARADIO_DATA, 400);
        start("'" GUIARADIO "'", "DISTINTIVO");
    }

    // The guide's call signs in the key's order (upper-cased bytes; blank ones are not listed).
    std::vector<std::string> call_signs() {
        const e2e::RunResult csv =
            e2e::run({GUIARADIO_DATA, "export", "--dir", dir_, "--guide", "-"});
        std::vector<std::string> signs;
        std::istringstream in(csv.out);
        std::string line;
        std::getline(in, line);  // the header: LIC,C,CL,VENCI,SENAL,...
        while (std::getline(in, line)) {
            std::istringstream cells(line);
            std::string cell;
            for (int i = 0; i < 5; ++i) std::getline(cells, cell, ',');
            for (char& c : cell) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!cell.empty()) signs.push_back(cell);
        }
        std::sort(signs.begin(), signs.end());
        return signs;
    }
};

TEST_F(KeyBurstE2E, ThreeHundredDownsInOneBurstEndOnTheRightRecord) {
    const std::vector<std::string> signs = call_signs();
    ASSERT_EQ(signs.size(), 400u);
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("BUSCAR POR DISTINTIVO A:")) << session_->screen();
    ASSERT_EQ(cells(8, 18, 6), signs[0] + std::string(6 - signs[0].size(), ' '));

    session_->burst(std::vector<std::string>(300, "Down"));
    const std::string want = signs[300];
    ASSERT_TRUE(session_->wait_until(
        [&](const std::string&) { return cells(20, 18, 6).substr(0, want.size()) == want; },
        120000))
        << session_->screen();
    EXPECT_TRUE(session_->wait_attr(20, 18, 0x17)) << session_->screen(true);
    EXPECT_EQ(cells(8, 18, 6).substr(0, signs[288].size()), signs[288]);
    EXPECT_EQ(cells(6, 43, 6), "      ") << "nothing typed into the locator";
    EXPECT_NE(session_->screen().find("BUSCAR POR DISTINTIVO A:"), std::string::npos);
}

}  // namespace
