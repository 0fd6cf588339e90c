// A newcomer's first start of guiaradio in tmux: the guide of a folder named on the command
// line, and a way out of a terminal too small for the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/tmux_harness.h"

namespace {

class StartE2E : public e2e::DemoGuideTest {
  protected:
    void SetUp() override { make_demo(GUIARADIO_DATA, 50); }

    // Runs the program with `args` from the folder `from`, then records its exit status and the
    // terminal modes before and after.
    void start_program(const std::string& from, const std::string& args, std::string_view ready) {
        start("stty -a > before.txt; (cd '" + from + "' && '" GUIARADIO "' " + args +
                  "); echo $? > rc.txt; stty -a > after.txt; echo APP-ENDED; exec sleep 600",
              ready);
    }

    // The modes of the terminal as the shell had them, its size (the first line) aside: the
    // tests resize it.
    static std::string modes(const std::string& stty) { return stty.substr(stty.find('\n') + 1); }

    void expect_clean_end() {
        ASSERT_TRUE(session_->wait_for("APP-ENDED")) << session_->screen();
        EXPECT_EQ(e2e::read_file(dir_ + "/rc.txt"), "0\n");
        const std::string before = e2e::read_file(dir_ + "/before.txt");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(modes(e2e::read_file(dir_ + "/after.txt")), modes(before));
    }
};

// `guiaradio --dir D`, `--dir=D` and `guiaradio D` open the guide in D from anywhere.
TEST_F(StartE2E, TheGuideOfTheFolderNamed) {
    for (const std::string& form :
         {"--dir '" + dir_ + "'", "'--dir=" + dir_ + "'", "'" + dir_ + "'"}) {
        SCOPED_TRACE(form);
        start_program("/", form, "TERMINAR");
        // The demo guide's date: its files were opened, not those of the folder started in.
        EXPECT_EQ(session_->row(2),
                  "   V E L T R A M O S" + std::string(28, ' ') + "GUIA DE RADIO AL  1/12/2026");
        session_->keys({"Escape"});
        expect_clean_end();
    }
}

// A terminal of 80x24, the size most terminal emulators open with, says what it needs and that
// Esc ends the program; Esc there ends it as on the main menu.
TEST_F(StartE2E, EscEndsTheProgramOnATerminalTooSmall) {
    start_program(dir_, "", "TERMINAR");
    session_->resize(80, 24);
    ASSERT_TRUE(
        session_->wait_for("Enlarge the terminal to 80x25 (now 80x24), or press Esc to quit"))
        << session_->screen();
    session_->keys({"Down"});  // any other key is refused, as before
    EXPECT_EQ(session_->screen().find("APP-ENDED"), std::string::npos);
    session_->keys({"Escape"});
    expect_clean_end();
}

// Started on such a terminal, as a newcomer's first start is: the line at once, and Esc ends it.
TEST_F(StartE2E, StartedOnATerminalOf80x24EscEndsIt) {
    e2e::TmuxSession::Options o;
    o.cwd = dir_;
    o.rows = 24;
    session_ = std::make_unique<e2e::TmuxSession>("stty -a > before.txt; '" GUIARADIO
                                                  "'; echo $? > rc.txt; stty -a > after.txt; "
                                                  "echo APP-ENDED; exec sleep 600",
                                                  o);
    ASSERT_TRUE(
        session_->wait_for("Enlarge the terminal to 80x25 (now 80x24), or press Esc to quit"))
        << session_->screen();
    session_->keys({"Escape"});
    expect_clean_end();
}

// On a narrow terminal the line is broken between words, so that all of it shows.
TEST_F(StartE2E, TheLineOfATerminalTooNarrowWrapsBetweenWords) {
    start_program(dir_, "", "TERMINAR");
    session_->resize(40, 10);
    ASSERT_TRUE(session_->wait_for("or press Esc to quit")) << session_->screen();
    EXPECT_EQ(session_->row(1), "Enlarge the terminal to 80x25 (now");
    EXPECT_EQ(session_->row(2), "40x10), or press Esc to quit");
    session_->resize(80, 25);
    ASSERT_TRUE(session_->wait_for("TERMINAR")) << session_->screen();
    session_->keys({"Escape"});
    expect_clean_end();
}

}  // namespace
