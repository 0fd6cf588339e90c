// Two programs on one folder, as real processes: opening while the other writes, and reading
// while the other writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "runtime/isam/bulk.h"
#include "runtime/isam/folder_lock.h"
#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

std::vector<Rec> many(int n) {
    std::vector<Rec> rs;
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "N%05d", i);
        rs.push_back(rec(name, "G" + std::to_string(i % 13), static_cast<std::int16_t>(i % 977)));
    }
    return rs;
}

TEST(Sharing, OpeningWhileAnotherProgramWritesNeverTakesTheKeysForStale) {
    rt::TempDir dir;
    make_file(dir.path(), many(50));  // small: opening is what is tested
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        Open f(dir.path());
        if (f.file.error_number() != 0) ::_exit(3);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        for (int i = 0;; ++i) {
            f.buf = rec("W" + std::to_string(i % 99999), "G", static_cast<std::int16_t>(i % 500));
            f.file.add();
            if (f.file.error_number() != 0) ::_exit(5);
            f.file.remove();
            ::usleep(1000);  // a moment between writes, as any program leaves
        }
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    int stale = 0, other = 0;
    std::string why;
    for (int i = 0; i < 80; ++i) {
        Open f(dir.path());
        if (f.file.error_number() == rt::err::kRebuildKeys)
            ++stale, why = f.file.error_detail();
        else if (f.file.error_number() != 0)
            ++other, why = f.file.error_detail();
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(stale, 0) << why;
    EXPECT_EQ(other, 0) << why;
}

// Runs `body` in another process and gives its exit status (100 + signal when killed).
int in_other_process(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

// A program that has read and now waits for the user holds no lock: another program's write and
// an outside SQLite update go through at once, and the next read sees them.
TEST(Sharing, AProgramBetweenReadsHoldsNoLock) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("C", "G", 3), rec("D", "G", 4)});
    Open reader(dir.path());
    ASSERT_EQ(reader.file.error_number(), 0);
    reader.file.set_start(KEY_NAME);
    reader.file.next();
    ASSERT_EQ(reader.name(), "A");
    EXPECT_FALSE(reader.file.eof());

    EXPECT_EQ(in_other_process([&] {
                  Open writer(dir.path());
                  writer.buf = rec("B", "G", 2);
                  writer.file.add();
                  if (writer.file.error_number() != 0) {
                      std::fprintf(stderr, "add: %s\n", writer.file.error_text().c_str());
                      return 1;
                  }
                  return 0;
              }),
              0);
    EXPECT_EQ(in_other_process([&] {
                  try {
                      raw_sql(rt::data_file_path(layout(), dir.path()),
                              "UPDATE meta SET value = value WHERE name = 'counter'");
                  } catch (const std::exception& e) {
                      std::fprintf(stderr, "%s\n", e.what());
                      return 1;
                  }
                  return 0;
              }),
              0);
    // The entries read ahead before the write are not used: the new record follows.
    reader.file.next();
    EXPECT_EQ(reader.file.error_number(), 0);
    EXPECT_EQ(reader.name(), "B");
    reader.file.next();
    EXPECT_EQ(reader.name(), "C");
}

}  // namespace
}  // namespace isam_test
