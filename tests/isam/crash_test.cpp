// A child process adds, rewrites and deletes records and reports each write it has committed
// through a pipe; it is killed with SIGKILL at arbitrary moments, many times. Afterwards every
// key agrees with the data and every reported write is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "runtime/bulk/bulk.h"
#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

// The child's endless round of writes. Each is announced ("I kind pos num name") before it is
// made and confirmed ("C pos") once it returns without error; names are unique per round. Kinds:
// 0 add, 1 rewrite of name and number (every member), 2 remove, 3 rewrite of the date (the data
// file alone), 4 rewrite of the number (it and one key file).
[[noreturn]] void writer(const fs::path& dir, unsigned seed, int out) {
    auto say = [out](const std::string& line) {
        std::string l = line + "\n";
        if (::write(out, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ::_exit(5);
    };
    Open f(dir);
    if (f.file.error_number() != 0) ::_exit(3);
    std::vector<std::int32_t> live;
    for (const auto& [pos, name] : contents(dir)) live.push_back(pos);
    std::mt19937 rng(seed);
    for (int i = 0;; ++i) {
        int kind = live.size() < 4 ? 0 : static_cast<int>(rng() % 5);
        std::string name = "S" + std::to_string(seed % 1000) + "_" + std::to_string(i);
        auto num = static_cast<std::int16_t>(rng() % 1000 + 1);
        std::int32_t pos = kind == 0 ? 0 : live[rng() % live.size()];
        std::ostringstream intent;
        intent << "I " << kind << ' ' << pos << ' ' << num << ' ' << name;
        say(intent.str());
        if (kind == 0) {
            f.buf = rec(name, "G" + std::to_string(num % 7), num);
            f.file.add();
            pos = f.file.position();
            if (f.file.error_number() == 0) live.push_back(pos);
        } else {
            f.file.get(pos);
            if (kind == 1) {
                f.buf.NAME = name;
                f.buf.NUM = num;
                f.file.rewrite();
            } else if (kind == 3) {
                f.buf.DAY = 82000 + num;
                f.file.rewrite();
            } else if (kind == 4) {
                f.buf.NUM = num;
                f.file.rewrite();
            } else {
                f.file.remove();
                if (f.file.error_number() == 0)
                    live.erase(std::find(live.begin(), live.end(), pos));
            }
        }
        if (f.file.error_number() != 0) ::_exit(4);
        say("C " + std::to_string(pos));
    }
}

struct Model {
    std::map<std::int32_t, std::string> names;  // what every confirmed write left
};

TEST(Crash, KilledWriterLosesNothingCommitted) {
    rt::TempDir dir;
    std::vector<Rec> start;
    for (int i = 0; i < 12; ++i) start.push_back(rec("R" + std::to_string(i), "G", i + 1));
    make_file(dir.path(), start);
    Model model;
    for (const auto& [pos, name] : contents(dir.path())) model.names[pos] = name;

    std::mt19937 rng(20261220);
    for (int round = 0; round < 30; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(dir.path(), 1000u + static_cast<unsigned>(round), fds[1]);
        }
        ::close(fds[1]);
        FILE* in = ::fdopen(fds[0], "r");
        int wait_for = static_cast<int>(rng() % 8);  // confirmed writes before the kill
        std::string intent;
        char line[256];
        int confirmed = 0;
        bool killed = false;
        // Reads to the end of the pipe, also after the kill: whatever the writer reported
        // before it died counts, so the write in flight is the last one announced.
        while (std::fgets(line, sizeof line, in) != nullptr) {
            std::string l(line);
            if (l[0] == 'I') {
                intent = l;
                if (!killed && confirmed >= wait_for) {
                    // Kill somewhere inside this write: after a random short spin.
                    volatile unsigned sink = 0;
                    for (unsigned spin = rng() % 200000; spin > 0; --spin) sink = sink + spin;
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
                continue;
            }
            // "C pos": the announced write is committed.
            std::istringstream is(intent.substr(2));
            int kind;
            std::int32_t pos, num;
            std::string name;
            is >> kind >> pos >> num >> name;
            pos = std::stoi(l.substr(2));
            if (kind == 2)
                model.names.erase(pos);
            else if (kind < 3)
                model.names[pos] = name;
            intent.clear();
            ++confirmed;
        }
        ::kill(pid, SIGKILL);
        std::fclose(in);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st)) << "writer ended by itself with " << WEXITSTATUS(st);

        rt::CheckResult check = rt::check_file(layout(), dir.path());
        ASSERT_TRUE(check.consistent()) << "round " << round << ": " << check.status.detail
                                        << (check.problems.empty() ? "" : check.problems[0]);
        std::map<std::int32_t, std::string> now;
        for (const auto& [pos, name] : contents(dir.path())) now[pos] = name;
        // The write in flight may or may not have happened; every other one must be there.
        if (now != model.names) {
            ASSERT_FALSE(intent.empty()) << "round " << round << ": a committed write is missing";
            std::istringstream is(intent.substr(2));
            int kind;
            std::int32_t pos, num;
            std::string name;
            is >> kind >> pos >> num >> name;
            std::map<std::int32_t, std::string> done = model.names;
            if (kind == 0) {
                for (const auto& [p, n] : now)
                    if (!model.names.count(p) && n == name) done[p] = n;
            } else if (kind == 1) {
                done[pos] = name;
            } else if (kind == 2) {
                done.erase(pos);
            }
            ASSERT_EQ(now, done) << "round " << round << ": neither before nor after " << intent;
        }
        model.names = now;
    }
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), 0) << f.file.error_detail();
}

}  // namespace
}  // namespace isam_test
