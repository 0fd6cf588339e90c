// Process-wide settings of the storage engine, made once at the very start of a program.
#pragma once

namespace rt {

// Turns off SQLite's memory statistics: every allocation would otherwise take one global mutex,
// which the key-building threads fight over. Must run before any other SQLite call (SQLite
// refuses the setting once it is initialised); returns false when it came too late.
bool configure_storage();

}  // namespace rt
