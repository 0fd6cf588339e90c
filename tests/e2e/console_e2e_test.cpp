// The terminal console as a user meets it: the console demo program in tmux.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tmux_harness.h"

namespace {

using e2e::TmuxSession;

// The demo between two snapshots of the terminal modes, then a marker. The pane is kept alive
// afterwards (tmux may blank a pane whose command has ended).
std::string demo_command(const std::string& after = "") {
    return "stty -a > before.txt; '" CONSOLE_DEMO
           "' log.txt; stty -a > after.txt; echo DEMO-ENDED" +
           after + "; exec sleep 600";
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class ConsoleE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }

    void start(const std::string& command = demo_command(), TmuxSession::Options o = {}) {
        session_ = std::make_unique<TmuxSession>(command, o);
        ASSERT_TRUE(session_->wait_for("Console demo")) << session_->screen();
    }

    std::string log_path() const { return session_->dir() + "/log.txt"; }
    // The key codes logged so far (the first line is the process id).
    std::vector<std::string> logged() const {
        auto l = lines_of(e2e::read_file(log_path()));
        if (!l.empty()) l.erase(l.begin());
        return l;
    }
    int pid() const {
        const auto l = lines_of(e2e::read_file(log_path()));
        return l.empty() ? 0 : std::stoi(l[0].substr(4));
    }
    // Waits for the n-th logged key and returns it.
    std::string wait_key(std::size_t n) {
        session_->wait_file(log_path(),
                            [&](const std::string& s) { return lines_of(s).size() >= n + 1; });
        const auto l = logged();
        return l.size() >= n ? l[n - 1] : "(none)";
    }
    void expect_modes_restored() {
        ASSERT_TRUE(session_->wait_for("DEMO-ENDED")) << session_->screen();
        const std::string before = e2e::read_file(session_->dir() + "/before.txt");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(e2e::read_file(session_->dir() + "/after.txt"), before);
        // Back on the normal screen: the demo's drawing is gone.
        EXPECT_EQ(session_->screen().find("Console demo"), std::string::npos) << session_->screen();
    }

    std::unique_ptr<TmuxSession> session_;
};

TEST_F(ConsoleE2E, DrawsGlyphsAndColours) {
    start();
    const std::string s = session_->screen();
    EXPECT_NE(s.find("╔══╗"), std::string::npos) << s;
    EXPECT_NE(s.find("╚══╝"), std::string::npos) << s;
    EXPECT_NE(s.find("☺☻►◄ ░▒▓█"), std::string::npos) << s;
    EXPECT_NE(s.find("ñandú"), std::string::npos) << s;
    const std::string last = session_->row(25);
    EXPECT_EQ(last.size(), 80u) << last;  // the bottom-right cell is drawn
    EXPECT_EQ(last.back(), 'Z');

    // Each cell in its PC colours: brown is the palette's brown, blink is blink.
    struct Colour {
        int row, col;
        unsigned char attr;
    };
    const Colour colours[] = {{1, 3, 0x1E}, {2, 1, 0x1B}, {4, 1, 0x06}, {5, 1, 0x4F},  {6, 1, 0x9B},
                              {7, 1, 0x71}, {8, 2, 0x08}, {9, 1, 0x07}, {25, 80, 0x70}};
    for (const auto& c : colours)
        EXPECT_TRUE(e2e::shows_attr(session_->cell(c.row, c.col), c.attr))
            << "row " << c.row << " col " << c.col;
    EXPECT_EQ(session_->cell(4, 1).fg, 130);
    EXPECT_EQ(session_->cell(6, 1).glyph, "B");
    EXPECT_TRUE(session_->cell(6, 1).blink);
    EXPECT_FALSE(session_->cell(5, 1).blink);
}

// Fewer colours: the nearest of eight with bright foregrounds in bold (grey on black is grey on
// black, not the terminal's default colours), or none at all with a coloured background in
// reverse video.
TEST_F(ConsoleE2E, EightColourAndMonochromeTerminals) {
    struct Want {
        int row, col;
        const char* glyph;
        int fg, bg;
        bool bold, reverse;
    };
    struct Case {
        const char* term;
        std::vector<Want> cells;
    };
    const Case cases[] = {
        {"xterm",
         {{1, 3, "C", 3, 4, true, false},    // 0x1E yellow on blue
          {4, 1, "B", 3, 0, false, false},   // 0x06 brown
          {5, 6, "░", 7, 1, true, false},    // 0x4F white on red
          {7, 2, "a", 4, 7, false, false},   // 0x71 blue on grey
          {9, 1, "g", 7, 0, false, false},   // 0x07
          {8, 1, "H", 0, 0, false, false},   // 0x00 hidden
          {8, 2, "G", 0, 0, true, false},    // 0x08 dark grey: bold black
          {8, 3, "b", 0, 4, false, true},    // 0x01: black on blue reversed
          {2, 1, "╔", 6, 4, true, false}}},  // 0x1B
        // Without colours, the monochrome palette: reverse where the background is the lighter
        // colour, bold for bright foregrounds, a blank where both colours are the same.
        {"vt100",
         {{1, 3, "C", -1, -1, true, false},  // 0x1E yellow on blue
          {4, 1, "B", -1, -1, false, false},
          {7, 2, "a", -1, -1, false, true},   // 0x71 blue on grey
          {8, 1, " ", -1, -1, false, false},  // 0x00 hidden: nothing of the H shows
          {8, 3, "b", -1, -1, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        TmuxSession::Options o;
        o.env = {std::string("TERM=") + c.term};
        start(demo_command(), o);
        for (const auto& w : c.cells) {
            const e2e::StyledCell got = session_->cell(w.row, w.col);
            EXPECT_EQ(got.glyph, w.glyph) << w.row << "," << w.col;
            EXPECT_EQ(got.fg, w.fg) << w.row << "," << w.col;
            EXPECT_EQ(got.bg, w.bg) << w.row << "," << w.col;
            EXPECT_EQ(got.bold, w.bold) << w.row << "," << w.col;
            EXPECT_EQ(got.reverse, w.reverse) << w.row << "," << w.col;
        }
        session_.reset();
    }
}

struct KeyCase {
    const char* tmux_key;  // a tmux key name, or text typed literally when `literal`
    bool literal;
    int code;
};

TEST_F(ConsoleE2E, KeysArriveAsPcKeyCodes) {
    start();
    const KeyCase cases[] = {
        {"Enter", false, 257},   {"Tab", false, 259},      {"BTab", false, 276},
        {"BSpace", false, 258},  {"Up", false, 262},       {"Down", false, 269},
        {"Left", false, 265},    {"Right", false, 266},    {"Home", false, 261},
        {"End", false, 268},     {"PPage", false, 263},    {"NPage", false, 270},
        {"IC", false, 271},      {"DC", false, 272},       {"C-PPage", false, 284},
        {"C-NPage", false, 288}, {"C-Home", false, 281},   {"C-End", false, 282},
        {"Escape", false, 256},  {"M-Escape", false, 279}, {"F10", false, 279},
        {"C-j", false, 280},     {"a", true, 'a'},         {"é", true, 130},
        {"Ñ", true, 165},        {"═", true, 205},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        if (c.literal)
            session_->type(c.tmux_key);
        else
            session_->keys({c.tmux_key});
        EXPECT_EQ(wait_key(++n), std::to_string(c.code)) << c.tmux_key;
    }
    EXPECT_TRUE(session_->wait_for("last key 205"));
}

TEST_F(ConsoleE2E, CharacterOutsideCodePage850BeepsAndIsDropped) {
    start();
    EXPECT_FALSE(session_->rang_bell());
    session_->type("€");
    session_->type("b");
    EXPECT_EQ(wait_key(1), "98");
    EXPECT_EQ(logged().size(), 1u);
    EXPECT_TRUE(session_->rang_bell());
}

TEST_F(ConsoleE2E, BeepAndCursor) {
    start();
    EXPECT_FALSE(session_->cursor().visible);
    session_->keys({"B"});
    ASSERT_EQ(wait_key(1), "66");
    EXPECT_TRUE(session_->wait_until([&](const std::string&) { return session_->rang_bell(); }));
    session_->keys({"C"});
    ASSERT_EQ(wait_key(2), "67");
    ASSERT_TRUE(
        session_->wait_until([&](const std::string&) { return session_->cursor().visible; }));
    EXPECT_EQ(session_->cursor(), (TmuxSession::Cursor{20, 10, true}));
    session_->keys({"c"});
    ASSERT_EQ(wait_key(3), "99");
    EXPECT_TRUE(
        session_->wait_until([&](const std::string&) { return !session_->cursor().visible; }));
}

TEST_F(ConsoleE2E, CtrlCIsCtrlBreakAndNeverKills) {
    start();
    session_->keys({"C-c"});
    EXPECT_EQ(wait_key(1), "300");
    EXPECT_TRUE(session_->wait_for("BREAK 1"));
    // SIGINT from outside is Ctrl-Break too.
    ASSERT_EQ(::kill(pid(), SIGINT), 0);
    EXPECT_EQ(wait_key(2), "300");
    EXPECT_TRUE(session_->wait_for("BREAK 2"));
    EXPECT_TRUE(session_->running());
    session_->keys({"Q"});
    expect_modes_restored();
}

// However the program ends, the shell gets its terminal back as it was, and keys are plain
// again (Ctrl-J is a line feed, not a modified-key report).
TEST_F(ConsoleE2E, EveryExitRestoresTheTerminal) {
    struct Exit {
        const char* name;
        const char* key;  // pressed to end the demo, or nullptr to send `signal`
        int signal;
    };
    const Exit exits[] = {
        {"normal end", "Q", 0},        {"exit()", "X", 0},          {"abort()", "A", 0},
        {"SIGTERM", nullptr, SIGTERM}, {"SIGHUP", nullptr, SIGHUP}, {"SIGSEGV", nullptr, SIGSEGV},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.name);
        start(demo_command(
            "; stty raw -echo; head -c 3 | od -An -tx1 > keys.txt; stty sane; echo KEYS-READ"));
        if (e.key) {
            session_->keys({e.key});
        } else {
            ASSERT_EQ(::kill(pid(), e.signal), 0);
        }
        expect_modes_restored();
        session_->keys({"C-j"});
        session_->type("ab");
        ASSERT_TRUE(session_->wait_for("KEYS-READ"));
        EXPECT_EQ(e2e::read_file(session_->dir() + "/keys.txt"), " 0a 61 62\n");
        session_.reset();
    }
}

// Ctrl-Z under a shell with job control: the shell gets its terminal as it was, and fg brings
// the screen back with the keys working.
TEST_F(ConsoleE2E, CtrlZSuspendsAndFgResumes) {
    TmuxSession::Options o;
    o.env = {"PS1=$ ", "HISTFILE=/dev/null"};
    session_ = std::make_unique<TmuxSession>("exec bash --norc --noprofile -i", o);
    ASSERT_TRUE(session_->wait_for("$"));
    session_->type("stty -a > before.txt; '" CONSOLE_DEMO "' log.txt");
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("Console demo")) << session_->screen();
    session_->keys({"C-z"});
    ASSERT_TRUE(session_->wait_for("Stopped")) << session_->screen();
    session_->type("stty -a > during.txt");
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_file(session_->dir() + "/during.txt",
                                    [](const std::string& s) { return !s.empty(); }));
    const std::string before = e2e::read_file(session_->dir() + "/before.txt");
    EXPECT_EQ(e2e::read_file(session_->dir() + "/during.txt"), before);

    session_->type("fg");
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_for("Console demo")) << session_->screen();
    EXPECT_EQ(session_->row(2), "╔══╗");
    session_->keys({"C-PPage"});
    EXPECT_EQ(wait_key(1), "284");
    session_->keys({"Q"});
    ASSERT_TRUE(session_->wait_until(
        [](const std::string& s) { return s.find("Console demo") == std::string::npos; }));
    session_->type("stty -a > after.txt");
    session_->keys({"Enter"});
    ASSERT_TRUE(session_->wait_file(session_->dir() + "/after.txt",
                                    [](const std::string& s) { return !s.empty(); }));
    EXPECT_EQ(e2e::read_file(session_->dir() + "/after.txt"), before);
}

TEST_F(ConsoleE2E, SmallTerminalAsksToEnlargeAndResizeRepaints) {
    start();
    session_->resize(60, 20);
    EXPECT_TRUE(session_->wait_for("Enlarge the terminal to 80x25 (now 60x20)"))
        << session_->screen();
    EXPECT_EQ(session_->screen().find("Console demo"), std::string::npos);
    session_->keys({"Down"});  // pressed blind: refused, not kept for later
    session_->resize(100, 30);
    ASSERT_TRUE(session_->wait_for("Console demo")) << session_->screen();
    EXPECT_EQ(session_->row(1), "  Console demo" + std::string(66, ' ').substr(66));
    EXPECT_EQ(session_->row(2), "╔══╗");
    EXPECT_EQ(session_->screen().find("Enlarge"), std::string::npos);
    session_->resize(80, 25);
    session_->keys({"Up"});
    EXPECT_TRUE(session_->wait_for("last key 262"));
    EXPECT_EQ(session_->row(2), "╔══╗");
    EXPECT_EQ(logged(), std::vector<std::string>{"262"});
}

TEST_F(ConsoleE2E, WithoutUtf8LocaleDrawsAsciiStandIns) {
    TmuxSession::Options o;
    o.env = {"LANG=C", "LC_ALL=C"};
    start(demo_command(), o);
    const std::string s = session_->screen();
    EXPECT_NE(s.find("+--+"), std::string::npos) << s;
    EXPECT_NE(s.find("?\?>< ####"), std::string::npos) << s;
    EXPECT_NE(s.find("nandu"), std::string::npos) << s;
}

TEST_F(ConsoleE2E, RefusesWhenNotOnATerminal) {
    const auto dir = e2e::make_temp_dir();
    const auto r = e2e::run({"sh", "-c", "'" CONSOLE_DEMO "' " + dir + "/log.txt < /dev/null"});
    e2e::remove_tree(dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("needs a terminal"), std::string::npos) << r.out;
}

TEST_F(ConsoleE2E, UnknownTerminalTypeIsAClearError) {
    TmuxSession::Options o;
    // The terminal library keeps a small allocation when it fails to start: not ours to free.
    o.env = {"TERM=no-such-terminal-type",
             "LSAN_OPTIONS=suppressions=lsan.supp:print_suppressions=0"};
    session_ =
        std::make_unique<TmuxSession>("echo leak:libtinfo > lsan.supp; '" CONSOLE_DEMO
                                      "' log.txt 2> err.txt; echo $? > rc.txt; exec sleep 600",
                                      o);
    ASSERT_TRUE(session_->wait_file(session_->dir() + "/rc.txt",
                                    [](const std::string& s) { return !s.empty(); }));
    EXPECT_EQ(e2e::read_file(session_->dir() + "/rc.txt"), "2\n");
    EXPECT_EQ(e2e::read_file(session_->dir() + "/err.txt"),
              "console_demo: the terminal type 'no-such-terminal-type' is unknown here; a "
              "terminal of at least 80x25 that can place the cursor is needed (such as "
              "TERM=xterm-256color)\n");
}

}  // namespace
