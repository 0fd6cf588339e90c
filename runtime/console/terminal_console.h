// The console on a real terminal (ncursesw).
//
// Draws the 80x25 screen buffer at the terminal's top-left with Unicode glyphs and the nearest
// colours the terminal has, and reads keys through its own KeyDecoder from the raw input bytes.
// It asks the terminal for modified-key reporting at start and gives the terminal back exactly
// as it found it on every way out: destruction, exit(), a fatal signal, and Ctrl-Z (the screen
// is drawn again on return).
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "runtime/console/colour_map.h"
#include "runtime/console/console.h"
#include "runtime/console/key_decoder.h"
#include "runtime/console/terminal_type.h"

namespace rt {

struct TerminalOptions {
    // Draw with the monochrome palette whatever colours the terminal has. NO_COLOR set to
    // anything but an empty value in the environment asks the same.
    bool monochrome = false;
};

class TerminalConsole final : public Console {
  public:
    // Takes over the terminal on standard input and output. Throws UnusableTerminal when the
    // terminal type cannot draw the screen, std::runtime_error when standard input and output
    // are not a terminal, std::logic_error when another TerminalConsole is open.
    explicit TerminalConsole(TerminalOptions options = {});
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void present() override;
    int key_waiting() override;
    int read_key() override;
    bool wait_key_until(std::int64_t deadline_ms) override;
    bool wait_key_or_fd(int fd, short events, int timeout_ms) override;
    void beep() override;
    void show_cursor(int row, int col) override;
    void hide_cursor() override;

    // Gives the terminal back to the shell (also called at exit() and by the destructor).
    void restore();

  private:
    // Reads input and handles signals until a key is queued, Ctrl-Break is raised, or
    // `timeout_ms` passes (negative: no limit). True when a key or Ctrl-Break is there.
    bool wait_input(std::int64_t timeout_ms);
    // One wait of at most `timeout_ms` for input bytes or a signal; feeds what came.
    void pump(int timeout_ms);
    void take_events();
    void handle_signals();
    void suspend();
    void resume();
    void start_key_reporting();
    void arm_fatal_restore();
    void probe_kitty();
    void update_size();
    void set_up_colours();
    void set_up_colour_pairs();
    // Works out once what every attribute is drawn with.
    void set_up_styles();
    void draw_cell(int row, int col, const Cell& cell);
    struct Pair {
        short number = 0;
        bool reverse = false;  // drawn reversed: the pair holds the colours the other way round
    };
    Pair pair_of(unsigned char attr) const;
    // What ncurses is given for one attribute: its video attributes (without underline for a
    // blank, where a line would only draw a rule), its colour pair, and whether a blank stands
    // in for the character.
    struct Drawn {
        unsigned long video = 0;
        unsigned long blank_video = 0;
        short pair = 0;
        bool invisible = false;
    };
    void write_raw(const std::string& bytes);

    bool active_ = false;
    termios shell_mode_{};
    void* curses_screen_ = nullptr;  // the ncurses SCREEN
    KeyDecoder decoder_;
    std::deque<int> keys_;
    // When a look at the input last found it empty with nothing read since; -1 when bytes
    // have been read since the last look (the input may hold more).
    std::int64_t quiet_since_ms_ = -1;
    int esc_delay_ms_ = 25;

    bool utf8_ = true;
    bool monochrome_ = false;
    ColourDepth depth_ = ColourDepth::None;
    int pair_slots_ = 0;  // 128 or 64 colour pairs in use (64 on eight-colour terminals)
    std::array<Drawn, 256> drawn_{};  // by attribute
    bool kitty_ = false;
    bool kitty_reply_ = false;
    bool device_reply_ = false;
    std::string undo_keys_;   // the sequence that switches modified-key reporting off again
    bool reporting_ = false;  // modified-key reporting has been asked for

    int term_rows_ = 0;
    int term_cols_ = 0;
    bool too_small_ = false;
    bool quit_asked_ = false;  // Esc pressed while the terminal was too small
    ScreenBuffer shown_;
    bool shown_valid_ = false;
    bool cursor_visible_ = false;
    int cursor_row_ = 1;
    int cursor_col_ = 1;
    int cursor_state_ = -1;  // what curs_set() was last given
};

// The console the program runs on; the errors of TerminalConsole().
std::unique_ptr<Console> make_terminal_console(TerminalOptions options = {});

}  // namespace rt
