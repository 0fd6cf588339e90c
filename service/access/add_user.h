// Adding a user to the users file, or giving one a new password.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace service_access {

// The password a new user gets, from `fd`: on a terminal asked for twice without echo (the
// prompts on that terminal), otherwise the first line (without its newline). Nothing, with
// `error` set, when it is empty, the two differ, longer than 1024 bytes or cannot be read.
std::optional<std::string> read_new_password(int fd, std::string& error);

// Sets the line of user `name` in the users file `path` (made when missing) to a hash of the
// password read_new_password(fd) gives: the line replaced when the name has one, added at the
// end otherwise. The file is written whole beside itself and renamed over (mode 0600), so a
// service reading it sees the old file or the new one. False, with `error` set, when the name is
// not one a user may have, the file is not a users file, the password is refused, or the file
// cannot be written; the file is then as it was.
bool add_user(const std::filesystem::path& path, std::string_view name, int fd, std::string& error);

}  // namespace service_access
