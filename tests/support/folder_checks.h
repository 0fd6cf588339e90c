// Test helpers about a folder's files: what a folder holds, to show that a command changed
// nothing there, and a piece of work run as an ordinary user, for the folders such a user cannot
// write.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt::test {

// Every entry of `dir` as "name size inode", sorted: equal before and after a command when it
// made, wrote, replaced and removed nothing there.
inline std::vector<std::string> folder_state(const std::filesystem::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        v.push_back(e.path().filename().string() + " " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_ino));
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Runs `work` in a child process as an ordinary user ("nobody" when the tests run as the
// superuser, who may read and write anywhere) and returns the text it gave back (what it wrote
// before it ended, when it ended early); nothing when that identity cannot be taken.
inline std::optional<std::string> as_ordinary_user(const std::function<std::string()>& work) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const std::string text = work();
        [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
    return text;
}

}  // namespace rt::test
