// Recording doubles for the procedures the statistics and print menus call: each call is logged
// (ZONA_0 with the zone it would print), and a test may give a hook that runs inside the call.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace menus_test {

std::vector<std::string>& calls();
std::function<void()>& on_call();
void reset_doubles();
void record(const std::string& entry);

}  // namespace menus_test
