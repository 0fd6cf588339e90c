// Recording doubles for the procedures the main menu calls: each call is logged by name, and a
// test may give a hook that runs inside the call (to look at the screen or change the buffers).
#pragma once

#include "tests/support/recording_doubles.h"

namespace app_test {

using test_doubles::calls;
using test_doubles::on_call;
using test_doubles::reset_doubles;

}  // namespace app_test
