// guiaradio itself in tmux, over the demo data: start, the main menu, its keys, and the ways out.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux_harness.h"

namespace {

class AppE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override {
        // The program between two snapshots of the shell's terminal modes; the pane is kept
        // alive afterwards so that its last screen can be read.
        make_demo(GUIARADIO_DATA);
        start("stty -a > before.txt; '" GUIARADIO
              "'; echo $? > rc.txt; stty -a > after.txt; echo APP-ENDED; exec sleep 600",
              "TERMINAR");
    }

    void expect_clean_end() {
        ASSERT_TRUE(session_->wait_for("APP-ENDED")) << session_->screen();
        EXPECT_EQ(e2e::read_file(dir_ + "/rc.txt"), "0\n");
        const std::string before = e2e::read_file(dir_ + "/before.txt");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(e2e::read_file(dir_ + "/after.txt"), before);
        EXPECT_EQ(session_->screen().find("DISTINTIVO"), std::string::npos) << session_->screen();
    }
};

TEST_F(AppE2E, MainMenuWithTheUpdateDate) {
    // The demo guide was last brought up to date on 1 December 2026.
    EXPECT_EQ(session_->row(2),
              "   V E L T R A M O S" + std::string(28, ' ') + "GUIA DE RADIO AL  1/12/2026");
    EXPECT_EQ(
        session_->row(4), "   " + [] {
            std::string line;
            for (int i = 0; i < 73; ++i) line += "═";
            return line;
        }());
    EXPECT_EQ(session_->row(11).substr(22), "BUSCAR POR ─┤");
    EXPECT_TRUE(session_->wait_attr(6, 38, 0x71));  // the highlight starts on DISTINTIVO
    EXPECT_TRUE(e2e::shows_attr(session_->cell(12, 38), 0x1B));
    EXPECT_TRUE(e2e::shows_attr(session_->cell(3, 50), 0x1E));
    session_->keys({"Escape"});
    expect_clean_end();
}

TEST_F(AppE2E, LettersMoveTheHighlight) {
    ASSERT_TRUE(session_->wait_attr(6, 38, 0x71));
    session_->keys({"a"});
    EXPECT_TRUE(session_->wait_attr(12, 38, 0x71)) << "APELLIDO";
    EXPECT_TRUE(e2e::shows_attr(session_->cell(6, 38), 0x1B));
    session_->keys({"a"});
    EXPECT_TRUE(session_->wait_attr(20, 33, 0x74)) << "ACTUALIZACIONES";
    EXPECT_TRUE(e2e::shows_attr(session_->cell(12, 38), 0x1B));
    session_->keys({"A"});
    EXPECT_TRUE(session_->wait_attr(12, 38, 0x71)) << "APELLIDO again";
    session_->keys({"Up"});
    EXPECT_TRUE(session_->wait_attr(10, 38, 0x71)) << "NOMBRE";
    session_->keys({"Escape"});
    expect_clean_end();
}

TEST_F(AppE2E, CtrlEscEndsTheProgram) {
    session_->keys({"Tab"});
    ASSERT_TRUE(session_->wait_attr(8, 38, 0x71));
    session_->keys({"M-Escape"});  // the fallback for Ctrl-Esc
    expect_clean_end();
}

TEST_F(AppE2E, TerminarEndsTheProgram) {
    session_->keys({"Up"});
    ASSERT_TRUE(session_->wait_attr(24, 36, 0x71));
    session_->keys({"Enter"});
    expect_clean_end();
}

TEST_F(AppE2E, CtrlCShowsTheStopPromptAndNeverKills) {
    session_->keys({"C-c"});
    ASSERT_TRUE(session_->wait_for("'Ctrl-Break'")) << session_->screen();
    EXPECT_TRUE(session_->wait_for("Press Esc to quit program, Enter to continue"));
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_gone("Ctrl-Break")) << session_->screen();
    session_->keys({"a"});
    EXPECT_TRUE(session_->wait_attr(12, 38, 0x71));
    session_->keys({"C-c"});
    ASSERT_TRUE(session_->wait_for("'Ctrl-Break'"));
    session_->keys({"Escape"});
    expect_clean_end();
}

}  // namespace
