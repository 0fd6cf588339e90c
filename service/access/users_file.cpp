#include "service/access/users_file.h"

#include <sys/stat.h>

#include "service/access/password_hash.h"
#include "service/access/secret_file.h"

namespace service_access {

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The lines of `text` (a last line without its newline counts too).
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool is_comment_or_blank(std::string_view line) {
    return line.empty() || line.front() == '#';
}

}  // namespace

std::string user_name_problem(std::string_view name) {
    if (name.empty()) return "the user name is empty";
    for (const unsigned char c : name) {
        if (c == ':') return "a user name cannot hold ':'";
        if (is_control(c)) return "a user name cannot hold control characters";
    }
    return "";
}

std::optional<UsersFile> UsersFile::load(const std::filesystem::path& path, std::string& error,
                                         std::string& warning) {
    error.clear();
    warning.clear();
    const std::string shown = path.string();
    const SecretFile file = read_secret_file(path);
    if (!file.error.empty()) {
        error = shown + ": " + file.error;
        return std::nullopt;
    }
    if (file.mode & S_IWOTH) {
        error = shown + ": others may write it (chmod 600 " + shown + ")";
        return std::nullopt;
    }
    if (file.mode & S_IWGRP) {
        error = shown + ": its group may write it (chmod 600 " + shown + ")";
        return std::nullopt;
    }
    if (file.mode & (S_IRGRP | S_IROTH))
        warning = shown + ": others than its owner may read it (chmod 600 " + shown + ")";

    UsersFile users;
    int number = 0;
    for (const std::string_view line : lines_of(file.bytes)) {
        ++number;
        if (is_comment_or_blank(line)) continue;
        const std::string at = shown + ": line " + std::to_string(number) + ": ";
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = at + "not 'name:hash'";
            return std::nullopt;
        }
        const std::string_view name = line.substr(0, colon), hash = line.substr(colon + 1);
        if (const std::string problem = user_name_problem(name); !problem.empty()) {
            error = at + problem;
            return std::nullopt;
        }
        if (!is_password_hash(hash)) {
            error = at + "'" + std::string(name) + "' has no password hash made by --add-user";
            return std::nullopt;
        }
        if (!users.hashes_.emplace(name, hash).second) {
            error = at + "'" + std::string(name) + "' comes a second time";
            return std::nullopt;
        }
    }
    users.dummy_hash_ = hash_password("no one's password");
    return users;
}

bool UsersFile::check(std::string_view name, std::string_view password) const {
    const auto found = hashes_.find(name);
    const bool known = found != hashes_.end();
    const bool right = verify_password(known ? found->second : dummy_hash_, password);
    return known && right;
}

std::string with_user(std::string_view text, std::string_view name, std::string_view hash) {
    const std::string line = std::string(name) + ":" + std::string(hash);
    std::string out;
    bool replaced = false;
    for (const std::string_view old : lines_of(text)) {
        const bool same =
            !is_comment_or_blank(old) && old.find(':') == name.size() && old.starts_with(name);
        if (same && replaced) continue;  // a name twice: the file keeps one line of it
        out += same ? std::string_view(line) : old;
        out += '\n';
        replaced = replaced || same;
    }
    if (!replaced) out += line + "\n";
    return out;
}

}  // namespace service_access
