// The print menu in a real terminal (tmux) over the demo guide: the whole guide printed into a
// spool file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/tmux_harness.h"

namespace {

using e2e::TmuxSession;

class MenusE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
        data_ = e2e::make_temp_dir();
        const auto r = e2e::run({GUIARADIO_DATA, "demo", "--dir", data_});
        ASSERT_EQ(r.status, 0) << r.out;
        TmuxSession::Options o;
        o.cwd = data_;
        o.env = {"GUIARADIO_PRINTER=" + spool()};
        session_ = std::make_unique<TmuxSession>(
            "'" GUIARADIO "'; echo $? > rc.txt; echo APP-ENDED; exec sleep 600", o);
        ASSERT_TRUE(session_->wait_for("TERMINAR")) << session_->screen();
    }
    void TearDown() override {
        session_.reset();
        if (!data_.empty()) e2e::remove_tree(data_);
    }
    std::string spool() const { return data_ + "/spool.prn"; }
    void expect_clean_end() {
        ASSERT_TRUE(session_->wait_for("APP-ENDED")) << session_->screen();
        EXPECT_EQ(e2e::read_file(data_ + "/rc.txt"), "0\n");
    }

    std::string data_;
    std::unique_ptr<TmuxSession> session_;
};

// The spool file receives exactly what the data tool prints for the same guide.
TEST_F(MenusE2E, PrintTheWholeGuide) {
    const std::string expected_file = data_ + "/expected.prn";
    const auto r = e2e::run({GUIARADIO_DATA, "print", "--dir", data_, "--output", expected_file});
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
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("Prepare la impresora") == std::string::npos;
    })) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("IMPRESION GUIA DE RADIO") == std::string::npos;
    })) << session_->screen();
    session_->keys({"Escape"});
    expect_clean_end();
}

}  // namespace
