// Adding users: the password from a pipe (one line) or a terminal (twice, never echoed), the file
// written whole and renamed over with mode 0600, the user's line replaced, mistakes refused with
// the file as it was.
#include "service/access/add_user.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "runtime/isam/fixture.h"
#include "service/access/password_hash.h"
#include "service/access/users_file.h"
#include "tests/service_access/secret_files.h"

namespace {

using namespace service_access;
using namespace access_test;

// A pipe whose read end gives `input` and then its end.
class Input {
  public:
    explicit Input(const std::string& input) {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
        EXPECT_EQ(::write(fds_[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(fds_[1]);
    }
    ~Input() { ::close(fds_[0]); }
    int fd() const { return fds_[0]; }

  private:
    int fds_[2];
};

bool loads_with(const std::filesystem::path& path, std::string_view name,
                std::string_view password) {
    std::string error, warning;
    const auto users = UsersFile::load(path, error, warning);
    EXPECT_TRUE(users) << error;
    return users && users->check(name, password);
}

TEST(AddUser, MakesTheFileWithModeSixHundred) {
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    std::string error;
    Input input("first secret\nmore lines stay unread\n");
    ASSERT_TRUE(add_user(path, "ana", input.fd(), error)) << error;
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_TRUE(loads_with(path, "ana", "first secret"));
    EXPECT_EQ(names_in(dir.path()), "users ");
    char rest[64];
    EXPECT_EQ(std::string(rest, ::read(input.fd(), rest, sizeof rest)), "more lines stay unread\n");
}

TEST(AddUser, ReplacesTheUsersLineInANewFileAndKeepsTheOthers) {
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    const std::string luis = "luis:" + hash_password("his") + "\n";
    write_file(path, "# club\n" + luis + "ana:" + hash_password("old") + "\n", 0640);
    struct stat before {};
    ::stat(path.c_str(), &before);
    // A reader that holds the file open meanwhile keeps reading the old one.
    const int reader = ::open(path.c_str(), O_RDONLY);
    std::string error;
    Input input("new");  // the last line need not end
    ASSERT_TRUE(add_user(path, "ana", input.fd(), error)) << error;
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(names_in(dir.path()), "users ");
    const std::string text = read_file(path);
    EXPECT_TRUE(text.starts_with("# club\n" + luis + "ana:$argon2id$")) << text;
    EXPECT_TRUE(loads_with(path, "ana", "new"));
    EXPECT_FALSE(loads_with(path, "ana", "old"));
    EXPECT_TRUE(loads_with(path, "luis", "his"));
    char old[7];
    EXPECT_EQ(std::string(old, ::read(reader, old, sizeof old)), "# club\n");
    ::close(reader);
}

TEST(AddUser, RefusesMistakesAndLeavesTheFileAsItWas) {
    struct Case {
        std::string name, file, input, error;
    };
    const std::string file = "luis:" + hash_password("his") + "\n";
    const Case cases[] = {
        {"", file, "pw\n", "the user name is empty"},
        {"an:a", file, "pw\n", "a user name cannot hold ':'"},
        {"an\na", file, "pw\n", "a user name cannot hold control characters"},
        {"ana", file, "\n", "the password is empty"},
        {"ana", file, "", "the password is empty"},
        {"ana", file, std::string(1025, 'x'), "the password is longer than 1024 bytes"},
        {"ana", "luis secret\n", "pw\n", "PATH: line 1: not 'name:hash'"},
    };
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    for (const Case& c : cases) {
        write_file(path, c.file, 0600);
        std::string error;
        Input input(c.input);
        EXPECT_FALSE(add_user(path, c.name, input.fd(), error)) << c.name;
        std::string expected = c.error;
        if (expected.starts_with("PATH")) expected.replace(0, 4, path.string());
        EXPECT_EQ(error, expected) << c.name;
        EXPECT_EQ(read_file(path), c.file) << c.name;
        EXPECT_EQ(names_in(dir.path()), "users ");
    }
}

TEST(AddUser, AFileThatCannotBeWrittenIsNamed) {
    rt::TempDir dir;
    const auto path = dir.path() / "no such folder" / "users";
    std::string error;
    Input input("pw\n");
    EXPECT_FALSE(add_user(path, "ana", input.fd(), error));
    EXPECT_EQ(error, path.string() + ": No such file or directory");
}

// A pseudo terminal: what the user types, and all the terminal shows.
class Terminal {
  public:
    Terminal() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
    }
    ~Terminal() {
        ::close(master_);
        ::close(slave_);
    }
    int fd() const { return slave_; }
    void type(std::string_view keys) {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // What the terminal showed until nothing more came for a moment.
    std::string shown() {
        std::string text;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    // Types each of `lines` once its prompt has shown, from another thread, while the code under
    // test reads the terminal.
    std::thread answer(std::vector<std::string> lines) {
        return std::thread([this, lines] {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                wait_for_prompt(i + 1);
                type(lines[i]);
            }
        });
    }
    std::string seen;

  private:
    // Until the terminal has shown `n` prompts.
    void wait_for_prompt(std::size_t n) {
        for (int i = 0; i < 100; ++i) {
            std::size_t prompts = 0;
            for (auto at = seen.find(": "); at != std::string::npos; at = seen.find(": ", at + 1))
                ++prompts;
            if (prompts >= n) return;
            seen += shown();
        }
    }
    int master_ = -1, slave_ = -1;
};

TEST(AddUser, OnATerminalAsksTwiceAndNeverShowsThePassword) {
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    Terminal terminal;
    std::thread typist = terminal.answer({"s3cr3t\n", "s3cr3t\n"});
    std::string error;
    const bool added = add_user(path, "ana", terminal.fd(), error);
    typist.join();
    ASSERT_TRUE(added) << error;
    terminal.seen += terminal.shown();
    EXPECT_EQ(terminal.seen.find("s3cr3t"), std::string::npos) << terminal.seen;
    EXPECT_NE(terminal.seen.find("Password: "), std::string::npos) << terminal.seen;
    EXPECT_NE(terminal.seen.find("The same password again: "), std::string::npos) << terminal.seen;
    EXPECT_TRUE(loads_with(path, "ana", "s3cr3t"));
}

TEST(AddUser, OnATerminalTwoDifferentPasswordsAreRefused) {
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    Terminal terminal;
    std::thread typist = terminal.answer({"one\n", "two\n"});
    std::string error;
    EXPECT_FALSE(add_user(path, "ana", terminal.fd(), error));
    typist.join();
    EXPECT_EQ(error, "the two passwords differ");
    EXPECT_FALSE(std::filesystem::exists(path));
    // The echo is back on afterwards.
    termios mode{};
    ::tcgetattr(terminal.fd(), &mode);
    EXPECT_TRUE(mode.c_lflag & ECHO);
}

}  // namespace
