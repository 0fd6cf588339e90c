// Accepting input: the walk over the stops, the entry and pause stops, and the key wait.
//
// accept() runs from the selected stop until a stop ends accepting. Each asking stop returns how
// it ended: at itself (the next accept starts there again), forward (the next accept starts at
// the following stop), or back, where accepting goes on at once.
#include <algorithm>

#include "runtime/screen/window_impl.h"

namespace rt {

namespace {

bool printable(int key) {
    return key >= 32 && key <= 255;
}

}  // namespace

int read_key_for_stop() {
    Console& c = console();
    for (;;) {
        if (c.take_ctrl_break()) stop_prompt("Ctrl-Break");
        int k = c.read_key();
        if (k != key::CtrlBreak) return k;
        c.take_ctrl_break();
        stop_prompt("Ctrl-Break");
    }
}

StopOutcome Window::Impl::ask_entry(int n, int& key) {
    Element& e = stop(n);
    CursorState before = cursor_state();
    // An entry whose colours hide its character (foreground as background) is an invisible
    // confirm stop: it waits with the cursor as the window left it, so nothing shows there.
    const int edit_attr = e.edit_color != kInherit ? e.edit_color : resolve(e.color, e.row, e.col);
    const bool invisible = (edit_attr & 0x0F) == ((edit_attr >> 4) & 0x07);
    if (!invisible) set_cursor(CursorState{true, screen_row(e.row), screen_col(e.col)});
    // The cell holds the value while it is edited; the variable takes it when the entry is left.
    char value = static_cast<char>(cell(e.row, e.col).ch);
    auto paint = [&](bool editing) { paint_entry(e, value, editing); };
    paint(true);
    StopOutcome out;
    for (;;) {
        key = read_key_for_stop();
        if (is_armed(key)) {
            out = StopOutcome::EndHere;
            break;
        }
        if (printable(key)) {
            value = static_cast<char>(key);
            paint(true);
            continue;
        }
        if (key == key::Enter || key == key::Tab || key == key::Down) {
            out = StopOutcome::EndForward;
            break;
        }
        if (key == key::Esc || key == key::ShiftTab || key == key::Up) {
            out = StopOutcome::BackNearest;
            break;
        }
    }
    paint(false);
    if (out != StopOutcome::EndHere && e.entry_var) *e.entry_var = value;
    set_cursor(before);
    return out;
}

StopOutcome Window::Impl::ask_pause(int, int& key) {
    key = read_key_for_stop();
    if (is_armed(key)) return StopOutcome::EndHere;
    if (key == key::Enter) return StopOutcome::EndForward;
    if (key == key::Esc || key == key::Up) return StopOutcome::BackNearest;
    return StopOutcome::EndHere;
}

void Window::accept() {
    Impl& w = *impl_;
    w.choice = 0;
    if (w.stops.empty()) {
        w.field = 0;
        return;
    }
    for (;;) {
        int n = std::clamp(w.cur, 1, w.stop_count());
        Element& e = w.stop(n);
        bool last = n == w.stop_count();

        if (e.kind == Element::Kind::StopZero) {
            w.field = n;
            w.cur = w.next(n);
            if (w.in_pass && last) w.in_pass = false;
            return;
        }
        if (w.in_pass) {
            std::size_t index = static_cast<std::size_t>(w.stops[n - 1]);
            if (e.kind == Element::Kind::StopMenu && !w.menus[index].items.empty()) {
                // As if Enter were pressed on the item equal to the variable.
                w.choose_item(index, w.menu_item_matching_var(index));
                w.field = n;
                w.cur = w.next(n);
                if (last) w.in_pass = false;
                return;
            }
            if (!last) {
                w.cur = n + 1;
                continue;
            }
            w.in_pass = false;  // the pass ends at the last stop, which now asks
        }

        w.asked[static_cast<std::size_t>(n - 1)] = true;
        int key = 0;
        StopOutcome out = StopOutcome::EndHere;
        switch (e.kind) {
            case Element::Kind::StopEntry:
                out = w.ask_entry(n, key);
                break;
            case Element::Kind::StopMenu:
                out = w.ask_menu(n, key);
                break;
            case Element::Kind::StopList:
                out = w.ask_list(n, key);
                break;
            default:
                out = w.ask_pause(n, key);
                break;
        }
        w.keycode = key;
        switch (out) {
            case StopOutcome::EndHere:
                w.field = n;
                w.cur = n;
                return;
            case StopOutcome::EndForward:
                w.field = n;
                w.cur = w.next(n);
                return;
            case StopOutcome::BackNearest:
                w.cur = w.nearest_asked_before(n);
                break;
            case StopOutcome::BackPrevious:
                w.cur = std::max(n - 1, 1);
                break;
        }
    }
}

}  // namespace rt
