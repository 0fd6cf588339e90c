// A small program on the terminal console for the end-to-end tests: it draws a few coloured
// cells and glyphs, shows the code of each key, and appends it to the log file given as its
// argument (the first line of the log is the process id).
//
// Keys: 'Q' ends normally, 'X' ends by exit(), 'A' by abort(); Ctrl-Break counts on row 12.
// 'P' polls key_waiting() until a key is there and logs "peek <code>" before the key itself;
// 'B' beeps, 'C' shows the cursor at row 20, column 10 and 'c' hides it;
// 'W' waits up to 20 s for a key with wait_key_until() and 'w' 50 ms, logging "wait 1" or "wait 0".
// With CONSOLE_DEMO_KEY_MS=n in the environment it stays busy n ms after each key, as a program
// does that works between its reads.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "runtime/console/console.h"
#include "runtime/console/program_exit.h"
#include "runtime/console/terminal_console.h"
#include "runtime/core/clock.h"

namespace {

// Cells are written directly, so the demo needs nothing but the terminal console.
void put(rt::ScreenBuffer& s, int row, int col, const std::string& bytes, unsigned char attr) {
    for (unsigned char ch : bytes) {
        if (!rt::ScreenBuffer::inside(row, col)) break;
        s.at(row, col++) = rt::Cell{ch, attr};
    }
}

void fill_row(rt::ScreenBuffer& s, int row, unsigned char attr) {
    put(s, row, 1, std::string(rt::kCols, ' '), attr);
}

void draw(rt::ScreenBuffer& s) {
    fill_row(s, 1, 0x1E);
    put(s, 1, 3, "Console demo", 0x1E);
    put(s, 2, 1, "\xC9\xCD\xCD\xBB", 0x1B);
    put(s, 3, 1, "\xC8\xCD\xCD\xBC", 0x1B);
    put(s, 4, 1, "BROWN", 0x06);
    put(s, 5, 1, "\x01\x02\x10\x11 \xB0\xB1\xB2\xDB", 0x4F);
    put(s, 6, 1, "BLINK", 0x9B);
    put(s, 7, 1,
        "\xA4"
        "and\xA3",
        0x71);                // the word with n tilde and u acute
    put(s, 8, 1, "H", 0x00);  // hidden: black on black
    put(s, 8, 2, "G", 0x08);  // dark grey
    put(s, 8, 3, "b", 0x01);  // blue on black
    put(s, 9, 1, "grey", 0x07);
    put(s, 25, 80, "Z", 0x70);
}

// Logs each key and acts on the demo's own keys until Q.
void run_keys(rt::Console* con, FILE* log) {
    rt::ScreenBuffer& s = con->screen();
    const char* busy = std::getenv("CONSOLE_DEMO_KEY_MS");
    const int busy_ms = busy ? std::atoi(busy) : 0;
    int breaks = 0;
    for (;;) {
        const int k = con->read_key();
        if (busy_ms > 0) ::usleep(static_cast<useconds_t>(busy_ms) * 1000);
        if (con->take_ctrl_break()) {
            ++breaks;
            put(s, 12, 1, "BREAK " + std::to_string(breaks), 0x0C);
        }
        std::fprintf(log, "%d\n", k);
        std::fflush(log);
        fill_row(s, 10, 0x07);
        put(s, 10, 1, "last key " + std::to_string(k), 0x0A);
        if (k == 'Q') return;
        if (k == 'X') std::exit(3);
        if (k == 'A') std::abort();
        if (k == 'B') con->beep();
        if (k == 'C') con->show_cursor(20, 10);
        if (k == 'c') con->hide_cursor();
        if (k == 'P') {
            put(s, 14, 1, "PEEKING", 0x07);
            con->present();
            int w = 0;
            while ((w = con->key_waiting()) == 0) ::usleep(5000);
            std::fprintf(log, "peek %d\n", w);
            std::fflush(log);
        }
        if (k == 'W' || k == 'w') {
            put(s, 14, 1, "WAITING", 0x07);
            const bool got =
                con->wait_key_until(rt::clock().monotonic_ms() + (k == 'W' ? 20000 : 50));
            std::fprintf(log, "wait %d\n", got ? 1 : 0);
            std::fflush(log);
        }
        put(s, 14, 1, "       ", 0x07);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_demo LOG\n");
        return 2;
    }
    FILE* log = std::fopen(argv[1], "a");
    if (!log) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(log, "pid %d\n", static_cast<int>(::getpid()));
    std::fflush(log);

    std::unique_ptr<rt::Console> con;
    try {
        con = rt::make_terminal_console();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "console_demo: %s\n", e.what());
        return 2;
    }
    rt::ScreenBuffer& s = con->screen();
    draw(s);
    // Esc on the line of a terminal too small ends the demo as it ends the program.
    try {
        run_keys(con.get(), log);
    } catch (const rt::ProgramExit&) {
        std::fprintf(log, "ended\n");
    }
    return 0;
}
