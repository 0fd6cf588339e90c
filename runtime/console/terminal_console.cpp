// TerminalConsole. Invariants: while active_, the terminal is in the program's mode (raw input,
// alternate screen, modified-key reporting on) and the fatal-signal restore is armed with the
// bytes that undo exactly that; `shown_` is what the terminal shows when `shown_valid_`.
#define NCURSES_NOMACROS
#include "runtime/console/terminal_console.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/console/ascii_glyph.h"
#include "runtime/console/program_exit.h"
#include "runtime/console/terminal_signals.h"
#include "runtime/console/terminal_type.h"
#include "runtime/core/clock.h"
#include "runtime/core/cp850.h"

namespace rt {

namespace {

// An incomplete sequence (not a lone ESC) is given this long to complete.
constexpr int kSequenceWaitMs = 500;
// How long the start waits for the terminal to answer its queries.
constexpr int kProbeWaitMs = 1000;

TerminalConsole* g_active = nullptr;
bool g_atexit_registered = false;

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int escape_delay_from_env() {
    const char* s = std::getenv("ESCDELAY");
    if (!s || !*s) return 25;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (*end != '\0' || v < 0) return 25;
    return static_cast<int>(std::min(v, 10000L));
}

// `text` in lines of at most `width` bytes, broken between words (a longer word is cut).
std::vector<std::string> wrap_words(const std::string& text, std::size_t width) {
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        std::string& line = lines.back();
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += ' ' + word;
            continue;
        }
        if (!line.empty()) lines.emplace_back();
        while (word.size() > width) {
            lines.back() = word.substr(0, width);
            word.erase(0, width);
            lines.emplace_back();
        }
        lines.back() = word;
    }
    return lines;
}

std::string terminfo_string(const char* cap) {
    char* s = tigetstr(const_cast<char*>(cap));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

void restore_at_exit() {
    if (g_active) g_active->restore();
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalOptions options) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error(
            "guiaradio needs a terminal: standard input and output must be one");
    if (g_active) throw std::logic_error("a terminal console is already open");
    check_terminal_type();
    if (::tcgetattr(STDIN_FILENO, &shell_mode_) != 0)
        throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                                 std::strerror(errno));

    // The user's locale decides whether the terminal takes UTF-8; numbers stay in the C form.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    esc_delay_ms_ = escape_delay_from_env();
    const char* no_color = std::getenv("NO_COLOR");
    monochrome_ = options.monochrome || (no_color != nullptr && *no_color != '\0');

    // Ctrl-Break and the other signals are ours before the terminal changes mode.
    terminal_signals::install(this);

    SCREEN* scr = newterm(nullptr, stdout, stdin);
    if (scr == nullptr) {
        terminal_signals::uninstall();
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use the terminal type '") +
                                 (term ? term : "") + "'");
    }
    curses_screen_ = scr;
    g_active = this;
    active_ = true;
    if (!g_atexit_registered) {
        std::atexit(restore_at_exit);
        g_atexit_registered = true;
    }

    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    arm_fatal_restore();  // covers the wait for the terminal's answers
    set_up_colours();
    update_size();
    werase(stdscr);
    wrefresh(stdscr);  // now on the alternate screen

    probe_kitty();
    start_key_reporting();
    present();
}

TerminalConsole::~TerminalConsole() {
    restore();
    if (curses_screen_) delscreen(static_cast<SCREEN*>(curses_screen_));
    curses_screen_ = nullptr;
    terminal_signals::uninstall();
    if (g_active == this) g_active = nullptr;
}

void TerminalConsole::restore() {
    if (!active_) return;
    active_ = false;
    write_raw(undo_keys_);
    endwin();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shell_mode_);
    terminal_signals::disarm_restore();
}

void TerminalConsole::write_raw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Asks whether the terminal speaks the kitty keyboard protocol. The device attributes query
// after it is answered by every terminal, so its answer ends the wait.
void TerminalConsole::probe_kitty() {
    write_raw("\x1b[?u\x1b[c");
    const std::int64_t until = now_ms() + kProbeWaitMs;
    while (!device_reply_) {
        const std::int64_t left = until - now_ms();
        if (left <= 0) break;
        pump(static_cast<int>(left));
    }
    kitty_ = kitty_reply_;
}

void TerminalConsole::start_key_reporting() {
    reporting_ = true;
    if (kitty_) {
        write_raw("\x1b[>1u");
        undo_keys_ = "\x1b[<u";
    } else {
        write_raw("\x1b[>4;2m");
        undo_keys_ = "\x1b[>4m";
    }
    arm_fatal_restore();
}

// Should a fatal signal come: key reporting off, attributes reset, cursor shown, alternate
// screen left, modes of the shell back.
void TerminalConsole::arm_fatal_restore() {
    const std::string bytes =
        undo_keys_ + terminfo_string("sgr0") + terminfo_string("cnorm") + terminfo_string("rmcup");
    terminal_signals::arm_restore(bytes, shell_mode_);
}

void TerminalConsole::set_up_colours() {
    depth_ = ColourDepth::None;
    set_up_colour_pairs();
    set_up_styles();
}

void TerminalConsole::set_up_colour_pairs() {
    if (monochrome_ || !has_colors() || start_color() != OK) return;
    ColourDepth depth = colour_depth(COLORS);
    if (depth != ColourDepth::None && depth != ColourDepth::Eight && COLOR_PAIRS > 128) {
        pair_slots_ = 128;
    } else if (depth != ColourDepth::None && COLOR_PAIRS >= 64) {
        depth = ColourDepth::Eight;
        pair_slots_ = 64;
    } else {
        return;
    }
    depth_ = depth;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < (pair_slots_ == 64 ? 8 : 16); ++fg) {
            const auto attr = static_cast<unsigned char>(bg << 4 | fg);
            const Pair pair = pair_of(attr);
            if (pair.reverse) continue;  // drawn with another combination's pair
            const TerminalStyle& s = style_table(depth_)[attr];
            init_pair(pair.number, static_cast<short>(s.fg), static_cast<short>(s.bg));
        }
    }
}

void TerminalConsole::set_up_styles() {
    const StyleTable& styles = style_table(depth_);
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<unsigned char>(a);
        const TerminalStyle& s = styles[attr];
        attr_t video = A_NORMAL;
        if (s.bold) video |= A_BOLD;
        if (s.blink) video |= A_BLINK;
        if (s.reverse) video |= A_REVERSE;
        Pair pair;
        if (depth_ != ColourDepth::None) pair = pair_of(attr);
        if (pair.reverse) video |= A_REVERSE;
        const attr_t blank_video = video;
        if (s.underline) video |= A_UNDERLINE;
        drawn_[attr] = {video, blank_video, pair.number, s.invisible};
    }
}

TerminalConsole::Pair TerminalConsole::pair_of(unsigned char attr) const {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    if (pair_slots_ == 128) return {static_cast<short>(1 + bg * 16 + fg), false};
    // Sixty-four pairs, of which pair 0 is the terminal's default colours (which need not be
    // grey on black): black on black takes pair 1, and blue on black, whose pair that was, is
    // drawn as black on blue reversed.
    const int slot = bg * 8 + (fg & 7);
    if (slot == 0) return {1, false};
    if (slot == 1) return {8, true};
    return {static_cast<short>(slot), false};
}

void TerminalConsole::update_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        term_rows_ = ws.ws_row;
        term_cols_ = ws.ws_col;
        resize_term(term_rows_, term_cols_);
    } else {
        term_rows_ = LINES;
        term_cols_ = COLS;
    }
    too_small_ = term_rows_ < kRows || term_cols_ < kCols;
    shown_valid_ = false;
}

void TerminalConsole::draw_cell(int row, int col, const Cell& cell) {
    const Drawn& d = drawn_[cell.attr];
    char32_t glyph = d.invisible ? U' ' : screen_glyph(cell.ch);
    if (!utf8_) glyph = static_cast<unsigned char>(ascii_glyph(glyph));
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    const attr_t video = glyph == U' ' ? d.blank_video : d.video;
    cchar_t cc;
    setcchar(&cc, text, video, d.pair, nullptr);
    mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void TerminalConsole::present() {
    if (!active_) return;
    if (too_small_) {
        if (!shown_valid_) {
            const std::string msg = "Enlarge the terminal to 80x25 (now " +
                                    std::to_string(term_cols_) + "x" + std::to_string(term_rows_) +
                                    "), or press Esc to quit";
            wattrset(stdscr, A_NORMAL);
            werase(stdscr);
            const auto lines =
                wrap_words(msg, static_cast<std::size_t>(std::max(term_cols_ - 1, 1)));
            for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < term_rows_; ++i)
                mvwaddstr(stdscr, static_cast<int>(i), 0, lines[i].c_str());
            if (cursor_state_ != 0) curs_set(cursor_state_ = 0);
            wrefresh(stdscr);
            shown_valid_ = true;
        }
        return;
    }
    if (!shown_valid_) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = screen_.at(r, c);
            if (shown_valid_ && shown_.at(r, c) == cell) continue;
            draw_cell(r, c, cell);
        }
    }
    shown_ = screen_;
    shown_valid_ = true;
    const int want_cursor = cursor_visible_ ? 1 : 0;
    wmove(stdscr, cursor_row_ - 1, cursor_col_ - 1);
    if (cursor_state_ != want_cursor) curs_set(cursor_state_ = want_cursor);
    wrefresh(stdscr);
}

void TerminalConsole::show_cursor(int row, int col) {
    cursor_visible_ = ScreenBuffer::inside(row, col);
    cursor_row_ = std::clamp(row, 1, kRows);
    cursor_col_ = std::clamp(col, 1, kCols);
}

void TerminalConsole::hide_cursor() {
    cursor_visible_ = false;
}

void TerminalConsole::beep() {
    if (active_) ::beep();
}

void TerminalConsole::pump(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::wake_fd(), POLLIN, 0}};
    const std::int64_t asked_ms = now_ms();
    const int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    // The input was found empty when this look began; a held-back sequence waits from then.
    if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (quiet_since_ms_ < 0) quiet_since_ms_ = asked_ms;
    }
    if (n < 0) {
        handle_signals();  // EINTR: a signal came
        return;
    }
    if (fds[1].revents & POLLIN) {
        terminal_signals::drain_wake();
        handle_signals();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        if (got > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
            quiet_since_ms_ = -1;
            take_events();
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone: end as a hang-up does (the handler restores what it can).
            ::raise(SIGHUP);
        }
    }
}

void TerminalConsole::take_events() {
    using Kind = KeyDecoder::Event::Kind;
    while (decoder_.has_event()) {
        const KeyDecoder::Event e = decoder_.take();
        switch (e.kind) {
            case Kind::Key:
                // Too small to show the screen: a key pressed blind would act unseen. Esc is the
                // way out the line offers (Ctrl-Esc too: two quick presses of Esc make it).
                if (too_small_) {
                    if (e.code == key::Esc || e.code == key::CtrlEsc)
                        quit_asked_ = true;
                    else
                        beep();
                    break;
                }
                keys_.push_back(e.code);
                break;
            case Kind::CtrlBreak:
                keys_.push_back(key::CtrlBreak);
                break;
            case Kind::Suspend:
                suspend();
                break;
            case Kind::Rejected:
                beep();
                break;
            case Kind::KittyReply:
                kitty_reply_ = true;
                break;
            case Kind::DeviceReply:
                device_reply_ = true;
                break;
        }
    }
}

void TerminalConsole::handle_signals() {
    if (terminal_signals::take_stop()) suspend();
    if (terminal_signals::take_continue() && active_) {
        // Stopped and continued by someone else: the shell may have changed the modes.
        reset_prog_mode();
        shown_valid_ = false;
        present();
    }
    if (terminal_signals::take_resize() && active_) {
        update_size();
        present();
    }
}

void TerminalConsole::suspend() {
    if (!active_) return;
    write_raw(undo_keys_);
    undo_keys_.clear();
    endwin();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shell_mode_);
    terminal_signals::disarm_restore();
    terminal_signals::stop_process();
    resume();
}

void TerminalConsole::resume() {
    reset_prog_mode();
    wrefresh(stdscr);                       // back on the alternate screen
    if (reporting_) start_key_reporting();  // else the start has not asked for it yet
    terminal_signals::take_continue();
    update_size();
    present();
}

bool TerminalConsole::wait_input(std::int64_t timeout_ms) {
    const std::int64_t start = now_ms();
    for (;;) {
        // Esc on the too-small line ends the program as Esc on the main menu does.
        if (quit_asked_) throw ProgramExit{};
        if (!keys_.empty() || ctrl_break_) return true;
        const std::int64_t now = now_ms();
        std::int64_t wait =
            timeout_ms < 0 ? -1 : std::max<std::int64_t>(0, start + timeout_ms - now);
        const auto pending = decoder_.pending();
        if (pending != KeyDecoder::Pending::None) {
            // Held-back input is settled only after the input has stayed empty for the whole
            // wait. Time spent on the keys already decoded does not count: the rest of a
            // sequence may be waiting unread, so look before starting the wait.
            if (quiet_since_ms_ < 0) {
                pump(0);
                continue;
            }
            const int settle =
                pending == KeyDecoder::Pending::Escape ? esc_delay_ms_ : kSequenceWaitMs;
            const std::int64_t left = quiet_since_ms_ + settle - now;
            if (left <= 0) {
                decoder_.expire();
                take_events();
                continue;
            }
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (timeout_ms >= 0 && now >= start + timeout_ms) {
            pump(0);  // one last look at what has come
            return !keys_.empty() || ctrl_break_;
        }
        pump(static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
    }
}

int TerminalConsole::key_waiting() {
    wait_input(0);
    if (!keys_.empty()) return keys_.front();
    return ctrl_break_ ? key::CtrlBreak : 0;
}

int TerminalConsole::read_key() {
    before_wait();
    present();
    wait_input(-1);
    if (keys_.empty()) return key::CtrlBreak;  // raised by SIGINT; the flag stays for the engine
    const int k = keys_.front();
    keys_.pop_front();
    if (k == key::CtrlBreak) raise_ctrl_break();
    return k;
}

bool TerminalConsole::wait_key_until(std::int64_t deadline_ms) {
    before_wait();
    present();
    const std::int64_t left = deadline_ms - clock().monotonic_ms();
    return wait_input(std::max<std::int64_t>(left, 0));
}

bool TerminalConsole::wait_key_or_fd(int fd, short events, int timeout_ms) {
    before_wait();
    present();
    const std::int64_t until = now_ms() + timeout_ms;
    for (;;) {
        if (key_waiting() != 0) return true;
        const std::int64_t left = until - now_ms();
        if (left <= 0) return false;
        // One poll over the descriptor, the keyboard and the signals; sliced so that a lone ESC
        // waiting in the decoder still becomes Esc on time.
        pollfd fds[3] = {
            {fd, events, 0}, {STDIN_FILENO, POLLIN, 0}, {terminal_signals::wake_fd(), POLLIN, 0}};
        const int n =
            ::poll(fds, fds[2].fd >= 0 ? 3 : 2,
                   static_cast<int>(std::min<std::int64_t>(left, std::max(esc_delay_ms_, 10))));
        if (n > 0 && fds[0].revents != 0) return key_waiting() != 0;
    }
}

std::unique_ptr<Console> make_terminal_console(TerminalOptions options) {
    return std::make_unique<TerminalConsole>(options);
}

}  // namespace rt
