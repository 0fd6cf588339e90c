// End-to-end testing in tmux: a program runs in a detached tmux server of its own, keys are
// sent with send-keys and the screen is read with capture-pane. Every wait polls with a
// timeout; the server is killed when the session object goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The result of a command run to its end.
struct RunResult {
    int status = -1;  // exit status; 128 + signal when killed; -1 when it could not start
    std::string out;  // standard output and standard error
};

// Runs argv[0] (found on PATH) with its arguments, no shell in between.
RunResult run(const std::vector<std::string>& argv);
// True when tmux can be run here.
bool tmux_available();
// A new empty folder under the system's temporary folder, removed by remove_tree().
std::string make_temp_dir();
void remove_tree(const std::string& path);
// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// One cell of a captured pane: its character and how the terminal was asked to draw it.
struct StyledCell {
    std::string glyph = " ";  // UTF-8
    int fg = -1;              // palette number (0-255); -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};
// The cells of a pane captured with colours (capture-pane -e), by row. Blanks at the end of a
// row are left out by tmux when they were drawn by clearing to the end of the line.
std::vector<std::vector<StyledCell>> parse_styled(std::string_view captured);
// True when a captured cell shows the colours a PC attribute has on a 256-colour terminal.
bool shows_attr(const StyledCell& cell, unsigned char attr);

class TmuxSession {
  public:
    struct Options {
        int cols = 80;
        int rows = 25;
        std::string cwd;  // the folder the command starts in ("" = the session's temp folder)
        std::vector<std::string> env;  // extra NAME=value settings for the command
    };

    // Starts a shell command line in a new tmux server. The pane stays after the command
    // ends, so its last screen and exit status can be read.
    explicit TmuxSession(const std::string& command) : TmuxSession(command, Options{}) {}
    TmuxSession(const std::string& command, const Options& options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Sends tmux key names ("Enter", "C-c", "BTab", "a"...), one key each. A key sent after
    // Escape waits until kEscapeGapMs have passed since it, so that the program sees a lone Esc.
    void keys(std::initializer_list<std::string_view> names);
    // Sends all the key names in one send-keys, so that they reach the program as one burst.
    void burst(const std::vector<std::string>& names);
    // Sends text literally (UTF-8).
    void type(std::string_view text);
    // The visible pane, one line per row; with escape sequences for colours when `colours`.
    std::string screen(bool colours = false);
    // Row `row` (from 1) of the visible pane, without trailing blanks.
    std::string row(int row);
    // The cell at (row, col), from 1, with its colours (a blank default cell past a row's end).
    StyledCell cell(int row, int col);
    // Polls until the cell at (row, col) shows the colours of `attr`.
    bool wait_attr(int row, int col, unsigned char attr, int timeout_ms = 15000);
    // Polls the pane until `pred` holds for its text; false after `timeout_ms`.
    bool wait_until(const std::function<bool(const std::string&)>& pred, int timeout_ms = 15000,
                    bool colours = false);
    bool wait_for(std::string_view text, int timeout_ms = 15000, bool colours = false);
    // Polls until the pane no longer shows `text`.
    bool wait_gone(std::string_view text, int timeout_ms = 15000);
    // Polls a file until `pred` holds for its content.
    bool wait_file(const std::string& path, const std::function<bool(const std::string&)>& pred,
                   int timeout_ms = 15000);
    void resize(int cols, int rows);
    // The terminal cursor: position from 1, and whether it is shown.
    struct Cursor {
        int row = 0;
        int col = 0;
        bool visible = false;
        bool operator==(const Cursor&) const = default;
    };
    Cursor cursor();
    // True once the program has rung the terminal bell.
    bool rang_bell();
    // Waits for the command to end; its exit status (128 + signal when killed), -1 on timeout.
    int wait_exit(int timeout_ms = 15000);
    bool running();

    const std::string& dir() const { return dir_; }
    const std::string& socket() const { return socket_; }

    static constexpr int kEscapeGapMs = 150;

  private:
    RunResult tmux(std::vector<std::string> args);
    void space_after_escape();

    bool after_escape_ = false;
    std::chrono::steady_clock::time_point escape_sent_;

    std::string socket_;
    std::string dir_;
};

// The fixture of the program's own end-to-end tests: a demo guide made in a new folder and a
// command line started there in tmux; the session and the folder go when the test ends.
class DemoGuideTest : public ::testing::Test {
  protected:
    // Makes the demo data in a new folder (dir_) with the data tool `data_tool`, of `operators`
    // operators (the tool's default when negative). Skips the test where tmux is missing.
    void make_demo(const std::string& data_tool, int operators = -1);
    // Starts the shell command line `command` in that folder with the extra `env` settings and
    // waits until the screen shows `ready`. Does nothing once the test has failed or is skipped.
    void start(const std::string& command, std::string_view ready,
               std::vector<std::string> env = {});
    void TearDown() override;

    // Columns `col`..`col`+`len`-1 (from 1) of screen row `row`, as UTF-8. Every glyph the
    // program shows is a code page 850 character, so one byte of code page 850 is one cell.
    std::string cells(int row, int col, int len);

    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

}  // namespace e2e
