// import --replace killed (kill -9) at random moments, again and again, and after each kill what
// the next user finds: check passes, the guide and statistics export as the old rows or the new
// ones, the date belongs to the same side, and the program starts to its main menu showing that
// date. The same loop runs over update (the guide brought up to date from the other side's list).
//
// Sizes come from the environment so the same loop runs small in `make test` and large by hand
// (bench/install/kill_loop.sh):
//   GUIARADIO_KILL_OPERATORS  operators of the guide (default 100)
//   GUIARADIO_KILL_ROUNDS     kills that interrupt an import (default 100)
//   GUIARADIO_KILL_START      start the program after every Nth kill (default 25; 1 = each)
//   GUIARADIO_KILL_SEED       the random delays' seed (default 1)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/tools/tool_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One side of the replace: the CSVs import reads and export gives back, and the date.
struct Side {
    std::string guide_csv, stats_csv;  // paths
    std::string guide, stats;          // their bytes
    std::string date;                  // YYYY-MM-DD
    std::string menu_date;             // as the main menu shows it
};

class InstallKill : public ::testing::Test {
  protected:
    std::string root_ = e2e::make_temp_dir();
    std::string dir_ = root_ + "/data";
    Side sides_[2];

    void TearDown() override { e2e::remove_tree(root_); }

    void tool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{GUIARADIO_DATA};
        argv.insert(argv.end(), args.begin(), args.end());
        const e2e::RunResult r = e2e::run(argv);
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // Makes side `i` from a demo guide of `operators`, dated `date`.
    void make_side(int i, long operators, const std::string& date, const std::string& menu) {
        const std::string demo = root_ + "/demo" + std::to_string(i);
        Side& s = sides_[i];
        s.guide_csv = root_ + "/guide" + std::to_string(i) + ".csv";
        s.stats_csv = root_ + "/stats" + std::to_string(i) + ".csv";
        tool({"demo", "--dir", demo, "--operators", std::to_string(operators)});
        tool({"export", "--dir", demo, "--guide", s.guide_csv, "--stats", s.stats_csv});
        s.guide = e2e::read_file(s.guide_csv);
        s.stats = e2e::read_file(s.stats_csv);
        s.date = date;
        s.menu_date = menu;
    }

    std::vector<std::string> import_of(const Side& s) {
        return {GUIARADIO_DATA, "import",  "--dir",     dir_,     "--replace", "--guide",
                s.guide_csv,    "--stats", s.stats_csv, "--date", s.date};
    }

    // Which side the folder holds after the next user has had it: 0, 1, or -1 for a mix. The
    // tool's own code runs in this process (the same as a run of the binary, without its start).
    int side_now() {
        const auto c = tools_test::run({"check", "--dir", dir_});
        EXPECT_EQ(c.code, 0) << c.err;
        const std::string g = root_ + "/now_guide.csv", s = root_ + "/now_stats.csv";
        const auto x = tools_test::run({"export", "--dir", dir_, "--guide", g, "--stats", s});
        EXPECT_EQ(x.code, 0) << x.err;
        const std::string guide = e2e::read_file(g), stats = e2e::read_file(s);
        const std::string date = stored_date(dir_);
        for (int i = 0; i < 2; ++i) {
            if (guide == sides_[i].guide && stats == sides_[i].stats && date == day_of(i)) return i;
        }
        return -1;
    }

    static std::string stored_date(const std::string& dir) {
        std::string date;
        rt::for_each_record(fecha_layout(), dir, [&](std::int32_t, const void* r) {
            FechaRecord f;
            std::memcpy(&f, r, sizeof f);
            date = std::to_string(f.FECHA.get());
            return true;
        });
        return date;
    }

    // The day number the import stores for side `i`'s date.
    std::string day_of(int i) {
        const std::string probe = root_ + "/probe" + std::to_string(i);
        if (!fs::exists(probe)) {
            fs::create_directory(probe);
            tool({"import", "--dir", probe, "--date", sides_[i].date});
        }
        return stored_date(probe);
    }

    // Starts `argv` and kills it (kill -9) after a random delay: half the kills anywhere in a run
    // of `whole` microseconds, half near its end, where the files are installed. `killed` says
    // whether the kill came before the end; when it did not (a machine less busy than when
    // `whole` was timed), `whole` shrinks so that the next kills aim at a shorter run.
    void run_and_kill(const std::vector<std::string>& argv, long attempt, std::int64_t& whole,
                      std::mt19937& rng, bool& killed) {
        const pid_t pid = spawn(argv);
        ASSERT_GT(pid, 0);
        std::uniform_int_distribution<long> anywhere(0, whole + whole / 5);
        std::uniform_int_distribution<long> near_end(whole * 7 / 10, whole + whole / 10);
        const long us = attempt % 2 == 0 ? anywhere(rng) : near_end(rng);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) whole = std::max<std::int64_t>(whole * 3 / 4, 1000);
    }

    // The program in a terminal of its own, up to its main menu with the side's date.
    void start_program(int side) {
        e2e::TmuxSession::Options options;
        options.cwd = dir_;
        e2e::TmuxSession session("'" GUIARADIO "'", options);
        ASSERT_TRUE(session.wait_for("TERMINAR")) << session.screen();
        EXPECT_NE(session.row(2).find("GUIA DE RADIO AL " + sides_[side].menu_date),
                  std::string::npos)
            << session.row(2);
    }
};

TEST_F(InstallKill, KilledImportsLeaveTheOldGuideOrTheNew) {
    const bool tmux = e2e::tmux_available();  // without it, the program is not started
    const long operators = env_number("GUIARADIO_KILL_OPERATORS", 100);
    const long rounds = env_number("GUIARADIO_KILL_ROUNDS", 100);
    const long start_every = std::max(1L, env_number("GUIARADIO_KILL_START", 25));
    std::mt19937 rng(static_cast<unsigned>(env_number("GUIARADIO_KILL_SEED", 1)));

    make_side(0, operators, "2026-12-01", " 1/12/2026");
    make_side(1, operators + 17, "2026-12-15", "15/12/2026");
    ASSERT_NE(sides_[0].guide, sides_[1].guide);
    fs::create_directory(dir_);
    std::vector<std::string> first = import_of(sides_[0]);
    first.erase(first.begin());
    tool(first);
    int side = side_now();
    ASSERT_EQ(side, 0);

    // How long a whole import takes, so that the kills spread over all of it.
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> second = import_of(sides_[1]);
    second.erase(second.begin());
    tool(second);
    std::int64_t whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    const auto measured = whole;
    side = side_now();
    ASSERT_EQ(side, 1);

    long kills = 0, finished = 0, old_after = 0, new_after = 0;
    for (long attempt = 0; kills < rounds && attempt < rounds * 10; ++attempt) {
        const int target = 1 - side;
        bool killed = false;
        run_and_kill(import_of(sides_[target]), attempt, whole, rng, killed);
        if (HasFatalFailure()) return;
        if (killed) {
            ++kills;
        } else {
            ++finished;
        }
        const int now = side_now();
        ASSERT_NE(now, -1) << "after attempt " << attempt << ": a mix of old and new";
        if (!killed) {
            EXPECT_EQ(now, target) << "a finished import must have installed";
        }
        (now == target ? new_after : old_after) += killed ? 1 : 0;
        side = now;
        if (tmux && killed && (kills % start_every == 0 || kills == rounds)) {
            start_program(side);
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
    EXPECT_EQ(kills, rounds);
    std::printf(
        "%ld kills (%ld left the old guide, %ld the new), %ld imports finished first; "
        "a whole import took %ld ms\n",
        kills, old_after, new_after, finished, static_cast<long>(measured / 1000));
}

// The same over update: the guide of side 0 brought up to date from side 1's list (dated side
// 1's day), killed at random moments; after each kill the folder holds the old guide with its
// date or the merged guide with the new one, the statistics as they were, and the program
// starts showing that date. Each round starts again from the old guide.
TEST_F(InstallKill, KilledUpdatesLeaveTheOldGuideOrTheNew) {
    const bool tmux = e2e::tmux_available();
    const long operators = env_number("GUIARADIO_KILL_OPERATORS", 100);
    const long rounds = std::max(1L, env_number("GUIARADIO_KILL_ROUNDS", 100) / 2);
    const long start_every = std::max(1L, env_number("GUIARADIO_KILL_START", 25));
    std::mt19937 rng(static_cast<unsigned>(env_number("GUIARADIO_KILL_SEED", 1)));

    make_side(0, operators, "2026-12-01", " 1/12/2026");
    make_side(1, operators + 17, "2026-12-15", "15/12/2026");
    const std::string pristine = root_ + "/pristine";
    fs::create_directory(pristine);
    tool({"import", "--dir", pristine, "--guide", sides_[0].guide_csv, "--stats",
          sides_[0].stats_csv, "--date", sides_[0].date});
    const std::vector<std::string> update = {
        GUIARADIO_DATA,      "update", "--dir",        dir_,       "--guide",
        sides_[1].guide_csv, "--date", sides_[1].date, "--report", root_ + "/report.txt"};
    auto reset = [&] {
        fs::remove_all(dir_);
        fs::copy(pristine, dir_, fs::copy_options::recursive);
    };
    // Side 1 is what a whole update leaves: its guide as export gives it, the old statistics.
    reset();
    const auto t0 = std::chrono::steady_clock::now();
    tool(std::vector<std::string>(update.begin() + 1, update.end()));
    std::int64_t whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    const std::string g = root_ + "/merged.csv";
    tool({"export", "--dir", dir_, "--guide", g});
    sides_[1].guide = e2e::read_file(g);
    sides_[1].stats = sides_[0].stats;
    ASSERT_NE(sides_[1].guide, sides_[0].guide);
    ASSERT_EQ(side_now(), 1);

    long kills = 0, old_after = 0, new_after = 0;
    for (long attempt = 0; kills < rounds && attempt < rounds * 10; ++attempt) {
        reset();
        bool killed = false;
        run_and_kill(update, attempt, whole, rng, killed);
        if (HasFatalFailure()) return;
        const int now = side_now();
        ASSERT_NE(now, -1) << "after attempt " << attempt << ": a mix of old and new";
        if (!killed) {
            EXPECT_EQ(now, 1) << "a finished update must have installed";
            continue;
        }
        ++kills;
        (now == 1 ? new_after : old_after) += 1;
        if (tmux && (kills % start_every == 0 || kills == rounds)) {
            start_program(now);
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
    EXPECT_EQ(kills, rounds);
    std::printf("%ld kills of update (%ld left the old guide, %ld the new)\n", kills, old_after,
                new_after);
}

}  // namespace
