// The commands that only read (find, export, check, print) work in a folder their user cannot
// write, whether the folder's lock files are there and readable, there and unreadable, symbolic
// links, or not there at all; and they change nothing there.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/folder_checks.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::run;

// The tool's exit status and standard error, run in a child process as an ordinary user;
// nothing when that identity cannot be taken.
std::optional<tools_test::ToolResult> run_as_ordinary_user(const std::vector<std::string>& args) {
    const std::optional<std::string> text = rt::test::as_ordinary_user([&] {
        const tools_test::ToolResult r = run(args);
        return std::to_string(r.code) + "\n" + r.err;
    });
    if (!text) return std::nullopt;
    const std::size_t line = text->find('\n');
    if (line == std::string::npos) return tools_test::ToolResult{-1, {}, *text};
    return tools_test::ToolResult{std::stoi(text->substr(0, line)), {}, text->substr(line + 1)};
}

enum class LockFiles { Readable, Unreadable, Absent, Links };

class ReadOnlyFolder : public ::testing::TestWithParam<LockFiles> {
  protected:
    rt::TempDir tmp;
    fs::path data = tmp.path() / "data";
    fs::path out = tmp.path() / "out";

    void SetUp() override {
        ASSERT_EQ(run({"demo", "--dir", data.string(), "--operators", "30"}).code, 0);
        for (const char* lock : {"GUIARADIO.RUN", "GUIARADIO.LCK"}) {
            const fs::path p = data / lock;
            if (GetParam() == LockFiles::Absent) fs::remove(p);
            if (GetParam() == LockFiles::Unreadable) fs::permissions(p, fs::perms::none);
            if (GetParam() == LockFiles::Links) {
                fs::remove(p);
                std::ofstream(tmp.path() / lock) << "";
                fs::create_symlink(tmp.path() / lock, p);
            }
        }
        for (const auto& e : fs::directory_iterator(data))
            if (GetParam() == LockFiles::Readable ||
                !e.path().filename().string().starts_with("GUIARADIO."))
                fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(out);
        fs::permissions(out, fs::perms::all);
        fs::permissions(tmp.path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { fs::permissions(data, fs::perms::owner_all); }
};

TEST_P(ReadOnlyFolder, CommandsThatOnlyReadWork) {
    const std::string d = data.string();
    const std::vector<std::string> before = rt::test::folder_state(data);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"find", "--dir", d, "a"},
             {"export", "--dir", d, "--guide", (out / "guide.csv").string(), "--stats",
              (out / "stats.csv").string()},
             {"check", "--dir", d},
             {"print", "--dir", d, "--format", "text", "--output", (out / "guide.txt").string()},
         }) {
        SCOPED_TRACE(args[0]);
        const std::optional<tools_test::ToolResult> seen = run_as_ordinary_user(args);
        if (!seen) GTEST_SKIP() << "no ordinary user";
        EXPECT_EQ(seen->code, 0) << seen->err;
        EXPECT_EQ(rt::test::folder_state(data), before);
    }
    EXPECT_GT(fs::file_size(out / "guide.csv"), 0u);
    EXPECT_GT(fs::file_size(out / "guide.txt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Locks, ReadOnlyFolder,
                         ::testing::Values(LockFiles::Readable, LockFiles::Unreadable,
                                           LockFiles::Absent, LockFiles::Links),
                         [](const auto& info) {
                             switch (info.param) {
                                 case LockFiles::Readable:
                                     return std::string("LockFilesReadable");
                                 case LockFiles::Unreadable:
                                     return std::string("LockFilesUnreadable");
                                 case LockFiles::Links:
                                     return std::string("LockFilesAreLinks");
                                 default:
                                     return std::string("LockFilesAbsent");
                             }
                         });

}  // namespace
