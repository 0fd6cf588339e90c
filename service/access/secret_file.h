// Files that hold secrets (the users file, the session key file): read whole with the mode they
// have, and written whole under a temporary name beside them, mode 0600, synced, then put in place
// in one step, so that a reader sees the old file or the new one and never a part.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace service_access {

struct SecretFile {
    bool missing = false;  // there is no file by that name
    std::string error;     // why it could not be read ("" when it was)
    std::string bytes;
    mode_t mode = 0;  // its permission bits
    uid_t owner = 0;
    gid_t group = 0;
};

// The file at `path`, read through one opening (its mode is the mode of what was read).
SecretFile read_secret_file(const std::filesystem::path& path);

// How write_secret_file() puts the new file in place: over a file there (rename), or only when
// there is none, so that of two writers at once the first wins and the second reads its file.
enum class Put { Replace, OnlyIfAbsent };

// Writes `bytes` as the file `path` (mode 0600, the owner and group `like` has when it is not
// null and the process may give them). "" when done; otherwise why not, and nothing is left of
// the attempt. With Put::OnlyIfAbsent the answer is "exists" when a file was there already.
std::string write_secret_file(const std::filesystem::path& path, std::string_view bytes, Put put,
                              const SecretFile* like = nullptr);

}  // namespace service_access
