// The screen buffer's painting operations and the program's console.
//
// Every operation clips to the 25x80 screen, so callers may pass areas that run off its edges.
#include "runtime/console/console.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace rt {

namespace {

Console* g_console = nullptr;

// The part of [first, first + count) that lies in [1, limit]; false when nothing does.
bool clip(int& first, int& count, int limit) {
    int last = first + count - 1;
    first = std::max(first, 1);
    last = std::min(last, limit);
    count = last - first + 1;
    return count > 0;
}

}  // namespace

void ScreenBuffer::put(int row, int col, const char* bytes, int n, unsigned char attr) {
    if (row < 1 || row > kRows) return;
    for (int i = 0; i < n; ++i) {
        int c = col + i;
        if (c > kCols) break;
        if (c < 1) continue;
        at(row, c) = Cell{static_cast<unsigned char>(bytes[i]), attr};
    }
}

void ScreenBuffer::fill(int row, int col, int rows, int cols, unsigned char attr,
                        unsigned char ch) {
    if (!clip(row, rows, kRows) || !clip(col, cols, kCols)) return;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c) at(r, c) = Cell{ch, attr};
}

void ScreenBuffer::scroll(int row, int col, int rows, int cols, int n) {
    if (n == 0 || !clip(row, rows, kRows) || !clip(col, cols, kCols)) return;
    int shift = std::min(n > 0 ? n : -n, rows);
    // Rows that receive another row's contents, walked so that no source is overwritten first.
    auto move_row = [&](int to, int from) {
        for (int c = col; c < col + cols; ++c) at(to, c) = at(from, c);
    };
    auto blank_row = [&](int r) {
        for (int c = col; c < col + cols; ++c) at(r, c).ch = ' ';
    };
    if (n > 0) {
        for (int r = row; r + shift < row + rows; ++r) move_row(r, r + shift);
        for (int r = row + rows - shift; r < row + rows; ++r) blank_row(r);
    } else {
        for (int r = row + rows - 1; r - shift >= row; --r) move_row(r, r - shift);
        for (int r = row; r < row + shift; ++r) blank_row(r);
    }
}

bool Console::wait_key_or_fd(int fd, short events, int timeout_ms) {
    before_wait();
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(timeout_ms);
    for (;;) {
        if (key_waiting() != 0) return true;
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 20))) > 0) {
            return key_waiting() != 0;
        }
    }
}

Console& console() {
    if (g_console == nullptr) throw std::logic_error("no console installed");
    return *g_console;
}

void set_console(Console* c) {
    g_console = c;
}

}  // namespace rt
