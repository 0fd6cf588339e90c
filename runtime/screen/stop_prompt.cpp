// The stop prompt and the device-error prompt: a framed box in the middle of the screen that
// waits for Enter or Esc, and gives back the cells it covered.
#include <string>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"
#include "runtime/screen/window_impl.h"

namespace rt {

namespace {

constexpr int kBoxRows = 7;
constexpr int kBoxCols = 54;
constexpr int kBoxColour = 0x4F;      // white on red
constexpr int kMessageColour = 0x4E;  // yellow on red
constexpr std::size_t kMessageMax = 46;
constexpr std::size_t kHeadingMax = kBoxCols - 4;

// Shows the box with `line` (code page 850) above `keys` (UTF-8), and `heading` (code page 850)
// above them when it is not empty; true on Enter, false on Esc.
bool ask(std::string_view line, std::string_view keys, std::string_view heading = {}) {
    WindowSpec desc;
    desc.row = (kRows - kBoxRows) / 2 + 1;
    desc.col = (kCols - kBoxCols) / 2 + 1;
    desc.rows = kBoxRows;
    desc.cols = kBoxCols;
    desc.color = kBoxColour;
    desc.elements = frame(1, 1, kBoxRows, kBoxCols, true);
    desc.elements.push_back(text(5, 2, centre(keys, kBoxCols - 2)));
    Window w(std::move(desc));
    if (!heading.empty()) w.show(2, 2, centre(heading, kBoxCols - 2), kBoxColour);
    w.show(3, 2, centre(line, kBoxCols - 2), kMessageColour);
    w.hide_cursor();
    Console& c = console();
    for (;;) {
        int k = c.read_key();
        if (k == key::CtrlBreak) {
            c.take_ctrl_break();
            continue;
        }
        if (k == key::Enter || k == key::CtrlEnter) return true;
        if (k == key::Esc || k == key::CtrlEsc) return false;
        c.beep();
    }
}

std::string quoted(std::string_view message) {
    std::string_view m = message.substr(0, std::min(message.size(), kMessageMax));
    return "'" + std::string(m) + "'";
}

}  // namespace

void stop_prompt(std::string_view message) {
    if (!ask(quoted(message), "Press Esc to quit program, Enter to continue")) throw ProgramExit{};
}

void failure_prompt(std::string_view message, std::string_view detail, std::string_view shown) {
    if (ask(quoted(shown.empty() ? message : shown),
            "Press Esc to quit program, Enter to continue"))
        return;
    std::string report = utf8_from_cp850(message) + "\n";
    // The detail's lines, indented under the message.
    std::size_t from = 0;
    while (from < detail.size()) {
        std::size_t end = detail.find('\n', from);
        if (end == std::string_view::npos) end = detail.size();
        if (end > from) report += "  " + std::string(detail.substr(from, end - from)) + "\n";
        from = end + 1;
    }
    throw ProgramExit{1, std::move(report)};
}

bool device_error_prompt(std::string_view reason, std::string_view device, bool can_retry) {
    std::string heading(device.substr(0, std::min(device.size(), kHeadingMax)));
    if (!can_retry) {
        ask(quoted(reason), "Press Enter or Esc to go on", heading);
        return false;
    }
    return ask(quoted(reason), "Press Enter to retry, Esc to abandon", heading);
}

}  // namespace rt
