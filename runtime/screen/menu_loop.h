// The loop of every menu-shaped screen: a window whose stops are an invisible first stop, maybe
// other stops, an invisible stop before the menu, and the menu field as the last stop.
//
// Each pass: paints the display fields (when the window has any), clears the armed keys, arms
// Ctrl-Esc and Ctrl-Enter and accepts. Ctrl-Esc returns. Ctrl-Enter takes the screen values,
// selects the current stop and starts one pass over all stops (which runs the highlighted item).
// Esc at the first stop returns; at the stop before the menu it selects the first stop, any other
// key there selects the menu. A choice on the menu runs that item's action; an action may end
// the screen. Other stops do nothing.
#pragma once

#include <functional>
#include <vector>

#include "runtime/screen/window.h"

namespace rt {

enum class MenuResult { Stay, Return };

// What choosing a menu item does.
using MenuAction = std::function<MenuResult()>;

// An action that calls `procedure` and keeps the menu.
MenuAction calls(void (*procedure)());
// An action that ends the menu screen.
MenuAction returns();

// Opens the window of `screen` (the menu variable is emptied first, so the highlight starts on
// item 1), hides the cursor and runs the loop until the screen returns. `actions[n - 1]` is what
// item n does; a choice without an action does nothing.
void run_menu(WindowSpec screen, const std::vector<MenuAction>& actions);

}  // namespace rt
