// The users file of the callbook service: one line "name:HASH" per user (HASH made by
// hash_password()); blank lines and lines starting with '#' are left alone.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service_access {

// Why `name` cannot be a user's name (empty, a ':' or a control character in it); "" when it can.
std::string user_name_problem(std::string_view name);

class UsersFile {
  public:
    // The users of the file at `path`. Nothing, with `error` set to one line that names the file
    // (and the line, "users.txt: line 3: ..."), when it cannot be read, a line is not a user, a
    // name comes twice, or others than its owner and group may write it (anyone could then add
    // himself). `warning` says so when others than its owner may read it (the hashes are memory
    // hard, but a careful operator keeps them to the service).
    static std::optional<UsersFile> load(const std::filesystem::path& path, std::string& error,
                                         std::string& warning);

    // Whether `name` is a user whose password is `password`. As long for an unknown name as for a
    // known one: an unknown name is checked against a hash of no one's password.
    bool check(std::string_view name, std::string_view password) const;

    std::size_t size() const { return hashes_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> hashes_;
    std::string dummy_hash_;
};

// The text of a users file with `name`'s line set to `hash`: the line replaced where the name
// has one, otherwise added at the end; every other line kept as it was.
std::string with_user(std::string_view text, std::string_view name, std::string_view hash);

}  // namespace service_access
