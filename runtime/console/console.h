// The console: an 80x25 screen of (code page 850 byte, PC attribute) cells and the keyboard.
//
// Screens write cells into screen(); present() makes the terminal show them. Keys arrive as the
// codes of keys.h. Two implementations: TerminalConsole (ncursesw) and ScriptedConsole (tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "runtime/console/keys.h"

namespace rt {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// The virtual screen; rows and columns count from 1.
class ScreenBuffer {
  public:
    Cell& at(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
    const Cell& at(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
    static bool inside(int row, int col) {
        return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
    }
    // Writes code page 850 bytes from (row, col) in `attr`, clipped at the right edge.
    void put(int row, int col, const char* bytes, int n, unsigned char attr);
    // Fills an area with blanks in `attr` (clipped to the screen).
    void fill(int row, int col, int rows, int cols, unsigned char attr, unsigned char ch = ' ');
    // Moves the area's contents up by n rows (n > 0) or down (n < 0); freed rows become blanks in
    // the attribute the freed cells had (their colour areas stay).
    void scroll(int row, int col, int rows, int cols, int n);

  private:
    std::array<Cell, kRows * kCols> cells_{};
};

class Console {
  public:
    virtual ~Console() = default;

    ScreenBuffer& screen() { return screen_; }

    // Makes the terminal show the screen buffer (only changed cells are sent).
    virtual void present() = 0;
    // The code of a key waiting to be read, without taking it; 0 when none.
    virtual int key_waiting() = 0;
    // Takes the next key, waiting for it (presents the screen first).
    virtual int read_key() = 0;
    // Waits until a key is waiting or the monotonic clock reaches `deadline_ms`.
    // True when a key is waiting.
    virtual bool wait_key_until(std::int64_t deadline_ms) = 0;
    // Waits until a key is waiting, descriptor `fd` is ready for the poll(2) `events`, or
    // `timeout_ms` milliseconds of real time pass. True when a key (or Ctrl-Break) is waiting.
    // By default the keyboard is looked at between short waits on the descriptor.
    virtual bool wait_key_or_fd(int fd, short events, int timeout_ms);
    // A short tone: 150 Hz for 0.16 second (a terminal bell on a real terminal).
    virtual void beep() = 0;
    // The text cursor: shown at (row, col), or hidden.
    virtual void show_cursor(int row, int col) = 0;
    virtual void hide_cursor() = 0;

    // Called whenever the console is about to wait for the user (read_key() and the waits above):
    // the program ends there what it must not hold while the user reads the screen.
    void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

    // Ctrl-Break: raised by the keyboard or SIGINT, taken by the engine before it waits.
    void raise_ctrl_break() { ctrl_break_ = true; }
    bool take_ctrl_break() {
        bool b = ctrl_break_;
        ctrl_break_ = false;
        return b;
    }

  protected:
    void before_wait() {
        if (wait_hook_) wait_hook_();
    }

    ScreenBuffer screen_;
    volatile bool ctrl_break_ = false;

  private:
    std::function<void()> wait_hook_;
};

// The program's console (set by main, or by a test).
Console& console();
void set_console(Console* c);

}  // namespace rt
