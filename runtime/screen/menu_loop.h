// The loop of every menu-shaped screen and of the notices.
//
// run_loop is the skeleton they share. Each pass: `top` (when given), clears the armed keys, arms
// Ctrl-Esc and Ctrl-Enter and accepts. Ctrl-Esc returns. Ctrl-Enter takes the screen values,
// selects the current stop and starts one pass over all stops. Esc at the first stop returns,
// any other key there goes on to the next stop. Every other stop goes to `at_stop`, which may
// end the loop.
//
// run_menu is that loop for a window whose stops are an invisible first stop, maybe other stops,
// an invisible stop before the menu, and the menu field as the last stop. Each pass paints the
// display fields (when the window has any). Esc at the stop before the menu selects the first
// stop, any other key there selects the menu. A choice on the menu runs that item's action; an
// action may end the screen. Other stops do nothing.
#pragma once

#include <functional>
#include <vector>

#include "runtime/screen/window.h"

namespace rt {

enum class LoopResult { Stay, Return };

// A key of the screen's own, armed in every pass: pressed at any stop that asks for a key, it
// runs `action` and the loop goes on at that stop, as it was.
struct HotKey {
    int key;
    std::function<void()> action;
};

// Runs the shared loop on the open window `w` until it returns.
void run_loop(Window& w, const std::function<void()>& top,
              const std::function<LoopResult(int stop)>& at_stop,
              const std::vector<HotKey>& hot_keys = {});

// What choosing a menu item does.
using MenuAction = std::function<LoopResult()>;

// An action that calls `procedure` and keeps the menu.
MenuAction calls(void (*procedure)());
// An action that ends the menu screen.
MenuAction returns();

// Opens the window of `screen` (the menu variable is emptied first, so the highlight starts on
// item 1), hides the cursor and runs the loop until the screen returns. `actions[n - 1]` is what
// item n does; a choice without an action does nothing. `hot_keys` are armed in every pass.
void run_menu(WindowSpec screen, const std::vector<MenuAction>& actions,
              const std::vector<HotKey>& hot_keys = {});

}  // namespace rt
