// The menus in a real terminal (tmux) over the demo guide: printing the whole guide from the print
// menu into a spool file, and a trip through the statistics menu to a province's sheet and back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The first province of the demo statistics (a record with a province and no commune).
std::string first_province(const std::string& dir) {
    const auto r = e2e::run({GUIARADIO_DATA, "export", "--dir", dir, "--stats", "-"});
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // header: ...,REGION,PROVINCIA,COMUNA,...
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
        if (fields.size() > 5 && !fields[4].empty() && fields[5].empty()) return fields[4];
    }
    return "";
}

TEST_F(MenusE2E, StatisticsProvinceSheetAndBack) {
    const std::string province = first_province(data_);
    ASSERT_FALSE(province.empty());

    session_->keys({"e", "Enter"});
    ASSERT_TRUE(session_->wait_for("Volver = ESCAPE")) << session_->screen();
    session_->keys({"p", "Enter"});
    ASSERT_TRUE(session_->wait_for("PROVINCIA:")) << session_->screen();
    session_->type(province);
    // Once the typed name shows, the list looks it up after the half-second typing pause.
    ASSERT_TRUE(session_->wait_for(province)) << session_->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("TOTAL DE LICENCIAS:")) << session_->screen();
    EXPECT_TRUE(session_->wait_for(province)) << session_->screen();
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("TOTAL DE LICENCIAS:") == std::string::npos;
    })) << session_->screen();
    session_->keys({"Escape"});
    // Back on the statistics menu, with "Provincias" highlighted (screen row 12, column 65).
    EXPECT_TRUE(session_->wait_attr(12, 65, 0x71)) << session_->screen();
    EXPECT_NE(session_->row(12).find("Provincias"), std::string::npos) << session_->row(12);
    session_->keys({"Escape"});
    ASSERT_TRUE(session_->wait_until([](const std::string& s) {
        return s.find("Volver = ESCAPE") == std::string::npos;
    })) << session_->screen();
    session_->keys({"Escape"});
    expect_clean_end();
}

}  // namespace
