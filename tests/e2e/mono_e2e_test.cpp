// The program without colours, as a monochrome terminal shows it: started with NO_COLOR set or
// with --mono, the main menu, the call-sign list with its bar and an operator's form are read
// back from tmux as video attributes, with no colour anywhere.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace {

struct Way {
    const char* name;
    const char* arguments;
    std::vector<std::string> env;
};

// What a failing case is called in the test listing.
void PrintTo(const Way& way, std::ostream* os) {
    *os << way.name;
}

class MonoE2E : public e2e::DemoGuideTest, public ::testing::WithParamInterface<Way> {
  protected:
    void SetUp() override {
        make_demo(GUIARADIO_DATA);
        // The exit status is kept in a file: the pane's own can come late under load.
        start(std::string("'") + GUIARADIO + "'" + GetParam().arguments +
                  "; echo $? > rc.txt; exec sleep 600",
              "TERMINAR", GetParam().env);
    }

    e2e::StyledCell at(int row, int col) { return session_->cell(row, col); }

    // Polls until the cell at (row, col) is drawn reversed or not.
    bool wait_reverse(int row, int col, bool reverse) {
        return session_->wait_until(
            [&](const std::string&) { return at(row, col).reverse == reverse; }, 15000, true);
    }

    void expect_no_colour() {
        const std::string screen = session_->screen(true);
        const auto rows = e2e::parse_styled(screen);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                ASSERT_TRUE(rows[r][c].fg == -1 && rows[r][c].bg == -1)
                    << "row " << r + 1 << " column " << c + 1 << "\n"
                    << screen;
    }
};

TEST_P(MonoE2E, MenuListAndFormStayReadable) {
    // The main menu: the highlight on DISTINTIVO reversed, the other items bold and underlined
    // (light cyan on blue), TERMINAR bold only (white on blue).
    ASSERT_TRUE(wait_reverse(6, 38, true)) << session_->screen(true);
    const e2e::StyledCell item = at(8, 38);
    EXPECT_FALSE(item.reverse);
    EXPECT_TRUE(item.bold && item.underline);
    const e2e::StyledCell terminar = at(24, 36);
    EXPECT_TRUE(terminar.bold && !terminar.underline && !terminar.reverse);
    expect_no_colour();
    session_->keys({"Down"});
    ASSERT_TRUE(wait_reverse(8, 38, true)) << session_->screen(true);
    EXPECT_FALSE(at(6, 38).reverse);
    session_->keys({"Up", "Enter"});

    // The call-sign list: its rows (blue on grey) reversed, the bar (grey on blue) not, and the
    // bar moves with Down.
    ASSERT_TRUE(session_->wait_for("BUSCAR POR DISTINTIVO A:")) << session_->screen();
    ASSERT_TRUE(wait_reverse(8, 18, false)) << session_->screen(true);
    EXPECT_TRUE(at(9, 18).reverse);
    EXPECT_TRUE(at(12, 30).reverse);
    expect_no_colour();
    session_->keys({"Down"});
    ASSERT_TRUE(wait_reverse(9, 18, false)) << session_->screen(true);
    EXPECT_TRUE(at(8, 18).reverse);
    session_->keys({"Up"});
    ASSERT_TRUE(wait_reverse(8, 18, false));
    const std::string sign = cells(8, 18, 6);

    // The form (white on red): values bold and underlined, labels bold, the confirm stop at
    // column 64 of row 21 (red on red) a blank like the sheet around it.
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("Licencia:")) << session_->screen();
    EXPECT_EQ(cells(6, 18, 6), sign);
    const e2e::StyledCell value = at(6, 18);
    EXPECT_TRUE(value.bold && value.underline && !value.reverse);
    const e2e::StyledCell label = at(10, 18);
    EXPECT_TRUE(label.bold && !label.underline && !label.reverse);
    const e2e::StyledCell confirm = at(21, 64);
    EXPECT_EQ(confirm.glyph, " ");
    EXPECT_FALSE(confirm.reverse);
    EXPECT_FALSE(confirm.underline);
    expect_no_colour();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("Licencia:"));
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("BUSCAR POR DISTINTIVO"));
    ASSERT_TRUE(wait_reverse(6, 38, true)) << "back on the main menu\n" << session_->screen(true);
    session_->keys({"Escape"});
    EXPECT_TRUE(session_->wait_file(
        dir_ + "/rc.txt", [](const std::string& rc) { return rc == "0\n"; }, 60000))
        << e2e::read_file(dir_ + "/rc.txt");
}

INSTANTIATE_TEST_SUITE_P(Ways, MonoE2E,
                         ::testing::Values(Way{"NoColor", "", {"NO_COLOR=1"}},
                                           Way{"MonoOption", " --mono", {}}),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
