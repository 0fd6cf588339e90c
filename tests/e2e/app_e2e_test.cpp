// guiaradio itself in tmux, over the demo data: start, the main menu, its keys, and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// The program where it cannot run: the exit status and what standard error says, read once the
// program has ended.
class AppEndsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Runs `command` (its stderr to err.txt, its status to rc.txt) in a new session; false when
    // it has not ended in time.
    bool run_to_end(const std::string& command, const std::function<void()>& meanwhile = {}) {
        session_ = std::make_unique<e2e::TmuxSession>(
            command + " 2> err.txt; echo $? > rc.txt; echo APP-ENDED; exec sleep 600");
        if (meanwhile) meanwhile();
        return session_->wait_file(session_->dir() + "/rc.txt",
                                   [](const std::string& s) { return !s.empty(); });
    }
    std::string file(const std::string& name) {
        return e2e::read_file(session_->dir() + "/" + name);
    }
    std::unique_ptr<e2e::TmuxSession> session_;
};

// A terminal type that cannot show the screen: the program ends at once with status 2 and one
// line saying what terminal it needs, instead of waiting on a blank screen.
TEST_F(AppEndsE2E, TerminalsItCannotDriveEndAtOnceWithStatus2) {
    struct Case {
        const char* name;
        const char* env;  // the environment change before the program
        const char* says;
    };
    const Case cases[] = {
        {"dumb", "TERM=dumb", "the terminal type 'dumb' cannot place the cursor"},
        {"unset", "env -u TERM", "TERM is not set"},
        {"empty", "TERM=", "TERM is not set"},
        {"unknown", "TERM=no-such-terminal-type",
         "the terminal type 'no-such-terminal-type' is unknown here"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_to_end(std::string(c.env) + " '" GUIARADIO "'")) << c.name;
        EXPECT_EQ(file("rc.txt"), "2\n") << c.name;
        const std::string err = file("err.txt");
        EXPECT_EQ(err.find("guiaradio: "), 0u) << c.name << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find("(such as TERM=xterm-256color)\n"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    }
}

// Ended at the stop prompt of a failure: exit status 1, the screen given back, and the whole
// message with its detail on standard error.
TEST_F(AppEndsE2E, EndingAtAFailureExitsWith1AndSaysWhy) {
    ASSERT_TRUE(run_to_end("'" GUIARADIO "'", [&] {
        ASSERT_TRUE(session_->wait_for("'Cannot Open GRADIO.DAT - Error: FILE NOT FOUND'"))
            << session_->screen();
        session_->keys({"Escape"});
    }));
    EXPECT_EQ(file("rc.txt"), "1\n");
    const std::string err = file("err.txt");
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "guiaradio: Cannot Open GRADIO.DAT - Error: FILE NOT FOUND");
    EXPECT_NE(err.find("\n  GRADIO.DAT in " + session_->dir()), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\n  The program reads GRADIO.DAT, FECHA.DAT and ESTADIST.DAT"),
              std::string::npos)
        << err;
    ASSERT_TRUE(session_->wait_for("APP-ENDED"));
    EXPECT_EQ(session_->screen().find("Cannot Open"), std::string::npos) << "screen given back";
}

}  // namespace
