// Making a file or folder durable. Internal to the storage rooms. (How a write's commit is made
// durable, all or nothing, and which syncs it needs: commit_vfs.h.)
#pragma once

#include <filesystem>

#include "runtime/storage/status.h"

namespace rt::isam {

// fsync of a file or folder that no connection has open.
Status sync_path(const std::filesystem::path& path);

}  // namespace rt::isam
