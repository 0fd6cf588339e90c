// The statistics as a user meets them: the real program in tmux over the demo data.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/cp850.h"
#include "tests/e2e/tmux_harness.h"

namespace {

using e2e::TmuxSession;

class StatsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
        dir_ = e2e::make_temp_dir();
        const e2e::RunResult demo = e2e::run({GUIARADIO_DATA, "demo", "--dir", dir_});
        ASSERT_EQ(demo.status, 0) << demo.out;
        TmuxSession::Options o;
        o.cwd = dir_;
        session_ = std::make_unique<TmuxSession>(std::string("'") + GUIARADIO + "'", o);
        ASSERT_TRUE(session_->wait_for("ESTADISTICAS")) << session_->screen();
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) e2e::remove_tree(dir_);
    }

    // Columns `col`..`col`+`len`-1 (from 1) of screen row `row`, as UTF-8. Every glyph these
    // screens show is a code page 850 character, so one byte of code page 850 is one cell.
    std::string cells(int row, int col, int len) {
        std::string line = rt::cp850_from_utf8(session_->row(row));
        line.resize(static_cast<std::size_t>(col - 1 + len), ' ');
        return rt::utf8_from_cp850(
            line.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len)));
    }

    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(StatsE2E, ProvinceTypedOpensItsSheetAndEscReturnsToTheMenu) {
    session_->keys({"E", "Enter"});
    ASSERT_TRUE(session_->wait_for("Provincias")) << session_->screen();
    session_->keys({"p", "Enter"});
    ASSERT_TRUE(session_->wait_for("Estadísticas por Provincias")) << session_->screen();

    // The name on the fourth list row (screen row 14, columns 26-42) is typed into the locator.
    const std::string name = cells(14, 26, 17);
    std::string typed = name;
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    ASSERT_FALSE(typed.empty()) << session_->screen();
    session_->type(typed);
    ASSERT_TRUE(session_->wait_until([&](const std::string&) { return cells(9, 37, 17) == name; }))
        << session_->screen();

    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("TOTAL DE LICENCIAS:")) << session_->screen();
    EXPECT_EQ(cells(7, 6, 11), "PROVINCIA: ");
    EXPECT_EQ(cells(7, 17, 17), name);

    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("TOTAL DE LICENCIAS:") == std::string::npos;
    })) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("Estadísticas por Provincias") == std::string::npos;
    })) << session_->screen();

    // Back on the statistics menu, the highlight is on "Provincias": Enter opens that list.
    session_->keys({"Enter"});
    EXPECT_TRUE(session_->wait_for("Estadísticas por Provincias")) << session_->screen();
}

}  // namespace
