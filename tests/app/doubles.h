// Recording doubles for the procedures the main menu calls: each call is logged by name, and a
// test may give a hook that runs inside the call (to look at the screen or change the buffers).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app_test {

std::vector<std::string>& calls();
// Runs inside every recorded call, after it is logged; empty = nothing.
std::function<void()>& on_call();
// Clears the log and the hook.
void reset_doubles();

}  // namespace app_test
