// A console for tests: keys come from a script, time from a ManualClock, and the screen can be
// read back as text and attributes.
//
// The script is a queue of keys, delays and callbacks, taken in order whenever the program looks
// for a key. A delay holds back the keys after it until the clock has advanced by that much;
// waiting for a key runs the clock on in virtual time. When the program waits for a key and the
// queue is empty, the screen is kept as snapshot() and ScriptExhausted is thrown.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/core/clock.h"

namespace rt {

// Thrown when the program waits for a key that the script does not have.
struct ScriptExhausted {};

class ScriptedConsole : public Console {
  public:
    explicit ScriptedConsole(ManualClock& clock);

    // Queues key codes (keys.h, or code page 850 characters); they arrive at once.
    void keys(std::initializer_list<int> codes);
    // Queues characters typed as UTF-8, as their code page 850 codes. A character that code page
    // 850 lacks is a mistake in the test: std::invalid_argument.
    void type(std::string_view utf8);
    // No key after this one is available until `ms` more milliseconds have passed.
    void delay(std::int64_t ms);
    // Runs `f` when the program next looks for a key (before the keys queued after it).
    void then(std::function<void()> f);
    // Raises Ctrl-Break when the program next looks for a key; the engine then sees it.
    void ctrl_break();
    // True when nothing is left in the script.
    bool script_empty() const { return queue_.empty(); }

    // Live read-back: the screen as it is now (also inside then() callbacks).
    std::string row_text(int row) const;  // the 80 cells of a row as UTF-8 screen glyphs
    std::string text(int row, int col, int len) const;
    unsigned char attr(int row, int col) const;
    // The first row (1-25) whose text holds `utf8`; 0 when no row does.
    int find_row(std::string_view utf8) const;
    bool shows(std::string_view utf8) const { return find_row(utf8) != 0; }

    // The screen as it was when the program last waited for a key (in particular when the
    // script ran out), and read-back of it.
    const ScreenBuffer& snapshot() const { return snapshot_; }
    std::string snapshot_row_text(int row) const;
    std::string snapshot_text(int row, int col, int len) const;
    unsigned char snapshot_attr(int row, int col) const;
    int snapshot_find_row(std::string_view utf8) const;
    bool snapshot_shows(std::string_view utf8) const { return snapshot_find_row(utf8) != 0; }

    int beeps() const { return beeps_; }
    int presents() const { return presents_; }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }

    // Console
    void present() override;
    int key_waiting() override;
    int read_key() override;
    bool wait_key_until(std::int64_t deadline_ms) override;
    // The descriptor is polled in real time, in short steps; each step that finds neither it
    // ready nor a key runs the virtual clock on by the same step, so keys queued after a delay
    // arrive while the program waits on the descriptor.
    bool wait_key_or_fd(int fd, short events, int timeout_ms) override;
    void beep() override;
    void show_cursor(int row, int col) override;
    void hide_cursor() override;

  private:
    struct Step {
        enum class Kind { Key, Delay, Call, Break } kind;
        int key = 0;
        std::int64_t ms = 0;
        std::function<void()> call;
    };
    // Runs callbacks and raises Ctrl-Break items at the front of the queue; true when a key or
    // a Ctrl-Break is then at the front.
    bool settle();

    ManualClock& clock_;
    std::deque<Step> queue_;
    ScreenBuffer snapshot_;
    int beeps_ = 0;
    int presents_ = 0;
    bool cursor_visible_ = false;
    int cursor_row_ = 1, cursor_col_ = 1;
};

// The text of `len` cells of a screen from (row, col), as UTF-8 screen glyphs.
std::string screen_text(const ScreenBuffer& s, int row, int col, int len);

}  // namespace rt
