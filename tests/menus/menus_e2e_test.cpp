// The print menu in a real terminal (tmux) over the demo guide: the whole guide printed into a
// spool file.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux_harness.h"

namespace {

class MenusE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override {
        make_demo(GUIARADIO_DATA);
        start("'" GUIARADIO "'; echo $? > rc.txt; echo APP-ENDED; exec sleep 600", "TERMINAR",
              {"GUIARADIO_PRINTER=" + spool()});
    }
    std::string spool() const { return dir_ + "/spool.prn"; }
    void expect_clean_end() {
        ASSERT_TRUE(session_->wait_for("APP-ENDED")) << session_->screen();
        EXPECT_EQ(e2e::read_file(dir_ + "/rc.txt"), "0\n");
    }
};

// The spool file receives exactly what the data tool prints for the same guide.
TEST_F(MenusE2E, PrintTheWholeGuide) {
    const std::string expected_file = dir_ + "/expected.prn";
    const auto r = e2e::run({GUIARADIO_DATA, "print", "--dir", dir_, "--output", expected_file});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string expected = e2e::read_file(expected_file);
    ASSERT_FALSE(expected.empty());

    session_->keys({"i", "Enter"});
    ASSERT_TRUE(session_->wait_for("IMPRESION GUIA DE RADIO")) << session_->screen();
    session_->keys({"Down", "Enter"});
    ASSERT_TRUE(session_->wait_for("Prepare la impresora y")) << session_->screen();
    session_->keys({"Enter"});
    EXPECT_TRUE(session_->wait_file(
        spool(), [&](const std::string& s) { return s == expected; }, 60000))
        << e2e::read_file(spool()).size() << " of " << expected.size() << " bytes";
    // The notice is still there; Esc goes back to the print menu, then to the main menu.
    EXPECT_TRUE(session_->wait_for("Imprimir Guia de Radio completa"));
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("Prepare la impresora")) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_gone("IMPRESION GUIA DE RADIO")) << session_->screen();
    session_->keys({"Escape"});
    expect_clean_end();
}

}  // namespace
