// Process-wide SQLite configuration.
#include "runtime/storage/engine.h"

#include <sqlite3.h>

namespace rt {

bool configure_storage() {
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

}  // namespace rt
