// The scripted console: a queue of steps consumed whenever the program looks for a key.
#include "runtime/console/scripted_console.h"

#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "runtime/core/cp850.h"

namespace rt {

// One queue drives the whole script: the script methods append steps, and every way of looking for
// a key first goes through settle(), which runs the callbacks at the front. The waiting methods
// then spend delays by advancing the manual clock, which is held by reference and must outlive the
// console. Only read_key() takes a key or a Ctrl-Break off the queue.
ScriptedConsole::ScriptedConsole(ManualClock& clock) : clock_(clock) {}

void ScriptedConsole::keys(std::initializer_list<int> codes) {
    for (int k : codes) queue_.push_back(Step{Step::Kind::Key, k, 0, {}});
}

void ScriptedConsole::type(std::string_view utf8) {
    std::string bytes, bad;
    // The whole string is converted before anything is queued, so a throw leaves the script as it
    // was.
    if (!try_cp850_from_utf8(utf8, bytes, &bad))
        throw std::invalid_argument("not typeable in code page 850: " + bad);
    for (char c : bytes)
        queue_.push_back(Step{Step::Kind::Key, static_cast<unsigned char>(c), 0, {}});
}

void ScriptedConsole::delay(std::int64_t ms) {
    if (ms > 0) queue_.push_back(Step{Step::Kind::Delay, 0, ms, {}});
}

void ScriptedConsole::then(std::function<void()> f) {
    queue_.push_back(Step{Step::Kind::Call, 0, 0, std::move(f)});
}

void ScriptedConsole::ctrl_break() {
    queue_.push_back(Step{Step::Kind::Break, 0, 0, {}});
}

bool ScriptedConsole::settle() {
    while (!queue_.empty()) {
        Step& s = queue_.front();
        if (s.kind == Step::Kind::Call) {
            // The callback is moved out and its step popped before it runs, so it may safely queue
            // more steps or look for keys itself. What it queues goes behind the steps already
            // there.
            auto f = std::move(s.call);
            queue_.pop_front();
            f();
            continue;
        }
        return s.kind == Step::Kind::Key || s.kind == Step::Kind::Break;
    }
    return false;
}

void ScriptedConsole::present() {
    ++presents_;
}

// Only peeks: the step stays queued, and a delay at the front gives 0 without moving the clock.
int ScriptedConsole::key_waiting() {
    if (!settle()) return 0;
    const Step& s = queue_.front();
    return s.kind == Step::Kind::Break ? key::CtrlBreak : s.key;
}

int ScriptedConsole::read_key() {
    before_wait();
    present();
    for (;;) {
        bool ready = settle();
        // Taken after settle(), so it includes what callbacks drew, and before the throw, so it is
        // there to inspect when the script runs out.
        snapshot_ = screen_;
        if (ready) break;
        if (queue_.empty()) throw ScriptExhausted{};
        // A delay at the front: the wait runs the clock on past it.
        clock_.advance(queue_.front().ms);
        queue_.pop_front();
    }
    Step s = std::move(queue_.front());
    queue_.pop_front();
    if (s.kind == Step::Kind::Break) {
        raise_ctrl_break();
        return key::CtrlBreak;
    }
    return s.key;
}

bool ScriptedConsole::wait_key_until(std::int64_t deadline_ms) {
    before_wait();
    present();
    snapshot_ = screen_;
    for (;;) {
        if (settle()) return true;
        std::int64_t now = clock_.monotonic_ms();
        if (now >= deadline_ms) return false;
        if (queue_.empty()) {
            clock_.advance(deadline_ms - now);
            return false;
        }
        Step& d = queue_.front();  // a delay
        // A delay reaching past the deadline is only shortened: with 30 ms left, a delay of 50
        // keeps 20 for the next wait. One that ends exactly at the deadline is removed, and a key
        // behind it still counts as in time.
        if (d.ms > deadline_ms - now) {
            d.ms -= deadline_ms - now;
            clock_.advance(deadline_ms - now);
            return false;
        }
        clock_.advance(d.ms);
        queue_.pop_front();
    }
}

bool ScriptedConsole::wait_key_or_fd(int fd, short events, int timeout_ms) {
    before_wait();
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (settle()) return true;
        if (waited >= timeout_ms) return false;
        pollfd p{fd, events, 0};
        // The last step is cut to fit: a timeout of 25 runs as 10, 10 and 5.
        const int step = std::min(kStepMs, timeout_ms - waited);
        // A ready descriptor ends the wait, so false can mean either that or a timeout. A failed
        // poll counts as not ready.
        if (::poll(&p, 1, step) > 0) return settle();
        if (wait_key_until(clock_.monotonic_ms() + step)) return true;
    }
}

void ScriptedConsole::beep() {
    ++beeps_;
}

void ScriptedConsole::show_cursor(int row, int col) {
    cursor_visible_ = true;
    cursor_row_ = row;
    cursor_col_ = col;
}

void ScriptedConsole::hide_cursor() {
    cursor_visible_ = false;
}

std::string screen_text(const ScreenBuffer& s, int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) {
        // Cells off the screen are skipped, not padded: four cells from column 79 give two glyphs.
        if (!ScreenBuffer::inside(row, c)) continue;
        append_utf8(out, screen_glyph(s.at(row, c).ch));
    }
    return out;
}

namespace {
// The attribute of a cell of `s`; 0 off the screen.
unsigned char screen_attr(const ScreenBuffer& s, int row, int col) {
    return ScreenBuffer::inside(row, col) ? s.at(row, col).attr : 0;
}
int screen_find_row(const ScreenBuffer& s, std::string_view utf8) {
    for (int row = 1; row <= kRows; ++row) {
        // Rows are searched one by one, so text running over a row's end is not found; an empty
        // string matches row 1.
        if (screen_text(s, row, 1, kCols).find(utf8) != std::string::npos) return row;
    }
    return 0;
}
}  // namespace

std::string ScriptedConsole::row_text(int row) const {
    return screen_text(screen_, row, 1, kCols);
}
std::string ScriptedConsole::text(int row, int col, int len) const {
    return screen_text(screen_, row, col, len);
}
unsigned char ScriptedConsole::attr(int row, int col) const {
    return screen_attr(screen_, row, col);
}
int ScriptedConsole::find_row(std::string_view utf8) const {
    return screen_find_row(screen_, utf8);
}

std::string ScriptedConsole::snapshot_row_text(int row) const {
    return screen_text(snapshot_, row, 1, kCols);
}
std::string ScriptedConsole::snapshot_text(int row, int col, int len) const {
    return screen_text(snapshot_, row, col, len);
}
unsigned char ScriptedConsole::snapshot_attr(int row, int col) const {
    return screen_attr(snapshot_, row, col);
}
int ScriptedConsole::snapshot_find_row(std::string_view utf8) const {
    return screen_find_row(snapshot_, utf8);
}

}  // namespace rt
