// Recording doubles for the procedures the statistics and print menus call: each call is logged
// (ZONA_0 with the zone it would print), and a test may give a hook that runs inside the call.
#pragma once

#include "tests/support/recording_doubles.h"

namespace menus_test {

using test_doubles::calls;
using test_doubles::on_call;
using test_doubles::record;
using test_doubles::reset_doubles;

}  // namespace menus_test
