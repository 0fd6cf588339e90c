#include "service/access/add_user.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/access/password_hash.h"
#include "service/access/secret_file.h"
#include "service/access/users_file.h"

namespace service_access {

namespace {

constexpr std::size_t kMaxPassword = 1024;

void say(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// One line from `fd`, read a byte at a time so that nothing after it is taken. Nothing when it
// cannot be read or is too long; `error` says which.
std::optional<std::string> read_line(int fd, std::string& error) {
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read the password: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0 || c == '\n') return line;
        if (line.size() == kMaxPassword) {
            error = "the password is longer than 1024 bytes";
            return std::nullopt;
        }
        line += c;
    }
}

// One line from the terminal `fd` with its echo off, the prompt and the newline on it.
std::optional<std::string> ask(int fd, std::string_view prompt, std::string& error) {
    termios saved{};
    ::tcgetattr(fd, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);  // what was typed before the prompt is dropped
    say(fd, prompt);
    auto line = read_line(fd, error);
    ::tcsetattr(fd, TCSANOW, &saved);
    say(fd, "\n");
    return line;
}

}  // namespace

std::optional<std::string> read_new_password(int fd, std::string& error) {
    std::optional<std::string> password;
    if (::isatty(fd)) {
        password = ask(fd, "Password: ", error);
        if (!password) return std::nullopt;
        const auto again = ask(fd, "The same password again: ", error);
        if (!again) return std::nullopt;
        if (*again != *password) {
            error = "the two passwords differ";
            return std::nullopt;
        }
    } else {
        password = read_line(fd, error);
        if (!password) return std::nullopt;
    }
    if (password->empty()) {
        error = "the password is empty";
        return std::nullopt;
    }
    return password;
}

bool add_user(const std::filesystem::path& path, std::string_view name, int fd,
              std::string& error) {
    if (error = user_name_problem(name); !error.empty()) return false;
    // A file there must be a users file: its other lines are kept, and the service must load it.
    auto file_as_it_is = [&](SecretFile& file) {
        file = read_secret_file(path);
        if (file.missing) return true;
        std::string warning;
        return UsersFile::load(path, error, warning).has_value();
    };
    SecretFile file;
    if (!file_as_it_is(file)) return false;
    const auto password = read_new_password(fd, error);
    if (!password) return false;
    const std::string hash = hash_password(*password);
    // Read again: another add-user may have written it while the password was typed.
    if (!file_as_it_is(file)) return false;
    const std::string text = with_user(file.missing ? "" : file.bytes, name, hash);
    if (const std::string problem =
            write_secret_file(path, text, Put::Replace, file.missing ? nullptr : &file);
        !problem.empty()) {
        error = path.string() + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace service_access
