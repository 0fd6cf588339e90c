// Making a file or folder durable. Internal to the storage rooms.
#pragma once

#include <filesystem>

#include "runtime/storage/status.h"

namespace rt::isam {

// fsync of a file or folder that no connection has open.
Status sync_path(const std::filesystem::path& path);

}  // namespace rt::isam
