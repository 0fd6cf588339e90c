// The statistics as a user meets them: the real program in tmux over the demo data.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux_harness.h"

namespace {

class StatsE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override {
        make_demo(GUIARADIO_DATA);
        start("'" GUIARADIO "'", "ESTADISTICAS");
    }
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
    ASSERT_TRUE(session_->wait_gone("TOTAL DE LICENCIAS:")) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("Estadísticas por Provincias")) << session_->screen();

    // Back on the statistics menu, the highlight is on "Provincias": Enter opens that list.
    session_->keys({"Enter"});
    EXPECT_TRUE(session_->wait_for("Estadísticas por Provincias")) << session_->screen();
}

}  // namespace
