/*
 * Runs a menu screen from a window description and a table of actions, on top of a loop that also
 * takes other handlers. run_menu works out the number of the menu stop, opens the window and hands
 * run_loop its handlers. After each accept, run_loop deals with the armed keys and stop 1 itself
 * and passes the other stops to at_stop. The Window lives in run_menu, so returning from the loop
 * closes it.
 */
#include "runtime/screen/menu_loop.h"

#include <algorithm>
#include <cstddef>

#include "runtime/console/keys.h"
#include "runtime/core/text.h"

namespace rt {

namespace {

bool is_stop(const Element& e) {
    switch (e.kind) {
        case Element::Kind::StopZero:
        case Element::Kind::StopEntry:
        case Element::Kind::StopMenu:
        case Element::Kind::StopList:
        case Element::Kind::StopPause:
            return true;
        default:
            return false;
    }
}

}  // namespace

void run_loop(Window& w, const std::function<void()>& top,
              const std::function<LoopResult(int stop)>& at_stop,
              const std::vector<HotKey>& hot_keys) {
    for (;;) {
        if (top) top();
        // Clearing comes after top(), so keys that top arms do not last into the accept.
        w.clear_armed();
        w.arm(key::CtrlEsc);
        w.arm(key::CtrlEnter);
        for (const HotKey& h : hot_keys) w.arm(h.key);
        w.accept();
        if (w.keycode() == key::CtrlEsc) return;
        const auto hot = std::find_if(hot_keys.begin(), hot_keys.end(),
                                      [&](const HotKey& h) { return h.key == w.keycode(); });
        if (hot != hot_keys.end()) {
            hot->action();
            // Selecting the stop the key was pressed at also ends a non-stop pass, because
            // select() drops the pass for the current stop or an earlier one.
            w.select(w.field());
            continue;
        }
        if (w.keycode() == key::CtrlEnter) {
            // The variables must be current before the pass, in which a menu picks the item equal
            // to its variable.
            w.update();
            w.select(w.field());
            w.select_all();
            continue;
        }
        const int stop = w.field();
        if (stop == 1) {
            if (w.keycode() == key::Esc) return;
        } else if (at_stop(stop) == LoopResult::Return) {
            return;
        }
    }
}

MenuAction calls(void (*procedure)()) {
    return [procedure] {
        procedure();
        return LoopResult::Stay;
    };
}

MenuAction returns() {
    return [] { return LoopResult::Return; };
}

void run_menu(WindowSpec screen, const std::vector<MenuAction>& actions,
              const std::vector<HotKey>& hot_keys) {
    const auto& elements = screen.elements;
    // Stops count from 1 in table order, so the count is also the number of the last stop. With
    // two zero-width stops and a menu, menu_stop is 3 and before_menu is 2.
    const int menu_stop =
        static_cast<int>(std::count_if(elements.begin(), elements.end(), is_stop));
    const int before_menu = menu_stop - 1;
    const bool has_fields = std::any_of(elements.begin(), elements.end(), [](const Element& e) {
        return e.kind == Element::Kind::Field;
    });
    // This has to precede the move into Window, which leaves `elements` referring to a moved-from
    // table.
    for (auto& e : screen.elements) {
        if (e.kind == Element::Kind::StopMenu && e.menu_var != nullptr) *e.menu_var = "";
    }

    Window w(std::move(screen));
    w.hide_cursor();
    const std::function<void()> paint = [&w] { w.display(); };
    run_loop(
        w, has_fields ? paint : nullptr,
        [&](int stop) {
            if (stop == before_menu) {
                // With three stops, Esc on the menu reports stop 2 here, which selects 1; the next
                // accept reports stop 1 with Esc still the key code, and run_loop returns.
                w.select(w.keycode() == key::Esc ? stop - 1 : stop + 1);
            } else if (stop == menu_stop) {
                const int n = w.choice();
                // n is 0 when nothing was chosen, and an empty MenuAction counts as no action.
                if (n >= 1 && static_cast<std::size_t>(n) <= actions.size() && actions[n - 1]) {
                    return actions[n - 1]();
                }
            }
            return LoopResult::Stay;
        },
        hot_keys);
}

}  // namespace rt
