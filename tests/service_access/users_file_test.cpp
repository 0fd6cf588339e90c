// The users file: its lines, the mistakes a line can have (named with its number), who may write
// or read it, and the check of a name and password.
#include "service/access/users_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/isam/fixture.h"
#include "service/access/password_hash.h"
#include "tests/service_access/secret_files.h"

namespace {

using namespace service_access;
using namespace access_test;

// Hashing is slow by design: the tests share a few.
const std::string& hash_of_secret() {
    static const std::string hash = hash_password("secret");
    return hash;
}
const std::string& hash_of_other() {
    static const std::string hash = hash_password("other");
    return hash;
}

TEST(UsersFile, ChecksNameAndPassword) {
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    write_file(path, "# members of the club\n\nana:" + hash_of_secret() +
                         "\nluis:" + hash_of_other());  // no newline at the end
    std::string error, warning;
    const auto users = UsersFile::load(path, error, warning);
    ASSERT_TRUE(users) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(warning, "");
    EXPECT_EQ(users->size(), 2u);
    EXPECT_TRUE(users->check("ana", "secret"));
    EXPECT_TRUE(users->check("luis", "other"));
    EXPECT_FALSE(users->check("ana", "other"));
    EXPECT_FALSE(users->check("luis", "secret"));
    EXPECT_FALSE(users->check("ANA", "secret"));
    EXPECT_FALSE(users->check("nobody", "secret"));
    EXPECT_FALSE(users->check("", ""));
    EXPECT_FALSE(users->check("# members of the club", ""));
}

TEST(UsersFile, NamesTheLineThatIsNoUser) {
    struct Case {
        std::string text, error;
    };
    const std::string& h = hash_of_secret();
    const Case cases[] = {
        {"ana " + h + "\n", "line 1: not 'name:hash'"},
        {"ana:" + h + "\n:" + h + "\n", "line 2: the user name is empty"},
        {"ana:" + h + "\n\n# x\nlu\tis:" + h + "\n",
         "line 4: a user name cannot hold control characters"},
        {"ana:" + h + "\r\n", "line 1: 'ana' has no password hash made by --add-user"},
        {"ana:secret\n", "line 1: 'ana' has no password hash made by --add-user"},
        {"ana:\n", "line 1: 'ana' has no password hash made by --add-user"},
        {"ana:" + h + "\nluis:" + h + "\nana:" + h + "\n", "line 3: 'ana' comes a second time"},
    };
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    for (const Case& c : cases) {
        write_file(path, c.text);
        std::string error, warning;
        EXPECT_FALSE(UsersFile::load(path, error, warning)) << c.text;
        EXPECT_EQ(error, path.string() + ": " + c.error) << c.text;
    }
}

TEST(UsersFile, RefusesAFileOthersMayWriteAndWarnsWhenTheyMayRead) {
    struct Case {
        mode_t mode;
        bool loads;
        std::string said;
    };
    const Case cases[] = {
        {0600, true, ""},
        {0400, true, ""},
        {0640, true, "others than its owner may read it (chmod 600 PATH)"},
        {0604, true, "others than its owner may read it (chmod 600 PATH)"},
        {0620, false, "its group may write it (chmod 600 PATH)"},
        {0602, false, "others may write it (chmod 600 PATH)"},
        {0666, false, "others may write it (chmod 600 PATH)"},
    };
    rt::TempDir dir;
    const auto path = dir.path() / "users";
    for (const Case& c : cases) {
        write_file(path, "ana:" + hash_of_secret() + "\n", c.mode);
        std::string error, warning;
        const bool loads = UsersFile::load(path, error, warning).has_value();
        EXPECT_EQ(loads, c.loads) << std::oct << c.mode;
        std::string expected = c.said;
        if (!expected.empty())
            expected =
                path.string() + ": " + expected.replace(expected.find("PATH"), 4, path.string());
        EXPECT_EQ(loads ? warning : error, expected) << std::oct << c.mode;
    }
}

TEST(UsersFile, AMissingFileOrOneThatIsNoFileIsNamed) {
    rt::TempDir dir;
    std::string error, warning;
    EXPECT_FALSE(UsersFile::load(dir.path() / "none", error, warning));
    EXPECT_EQ(error, (dir.path() / "none").string() + ": No such file or directory");
    EXPECT_FALSE(UsersFile::load(dir.path(), error, warning));
    EXPECT_EQ(error, dir.path().string() + ": not a regular file");
    // A FIFO no one writes is refused at once, not waited on.
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(UsersFile::load(fifo, error, warning));
    EXPECT_EQ(error, fifo.string() + ": not a regular file");
}

TEST(UsersFile, ANewLineReplacesTheUsersOwnAndKeepsTheRest) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"", "ana:H\n"},
        {"# club\nluis:L\n", "# club\nluis:L\nana:H\n"},
        {"luis:L", "luis:L\nana:H\n"},
        {"ana:OLD\nluis:L\n", "ana:H\nluis:L\n"},
        {"anabel:A\n#ana:C\nana:OLD\n", "anabel:A\n#ana:C\nana:H\n"},
        {"ana:OLD\nana:OLDER\n", "ana:H\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(with_user(c.before, "ana", "H"), c.after) << c.before;
}

TEST(UsersFile, NamesAUserMayHave) {
    EXPECT_EQ(user_name_problem("ana"), "");
    EXPECT_EQ(user_name_problem("Ana María XQ3ABC"), "");
    EXPECT_EQ(user_name_problem(""), "the user name is empty");
    EXPECT_EQ(user_name_problem("a:b"), "a user name cannot hold ':'");
    for (const char* name : {"a\nb", "a\rb", "\x1b[31m", "a\x7f"})
        EXPECT_EQ(user_name_problem(name), "a user name cannot hold control characters") << name;
}

}  // namespace
