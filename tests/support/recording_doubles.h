// The log behind the recording doubles of screen tests: a double logs its call, then runs the
// hook a test may give (to look at the screen or change the buffers inside the call).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_doubles {

// Every call logged since the last reset_doubles(), in order.
std::vector<std::string>& calls();
// Runs inside every recorded call, after it is logged; empty = nothing.
std::function<void()>& on_call();
// Clears the log and the hook.
void reset_doubles();
// Logs `entry` and runs the hook; what every double does.
void record(const std::string& entry);

}  // namespace test_doubles
