// The tool and a running program on one folder, as two real processes: the tool's replacing and
// rebuilding commands step back while the program has the files open (unless --force), and a
// program that starts while the tool changes the files waits for it and then opens them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"
#include "tests/tools/tool_run.h"
#include "tools/data_files.h"

namespace {

namespace fs = std::filesystem;
using tools_test::run;

// Tells whether a file was replaced: renaming a new file over a path gives the path another inode,
// while writing in place keeps it. A path that cannot be examined gives 0.
ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A program in another process with the guide of `dir` open, until it is killed.
class RunningProgram {
  public:
    // Returns only once the child has the guide open, so a test can start the tool right away. The
    // child reports 'o' or 'x' through the pipe and then sleeps, keeping its files open.
    explicit RunningProgram(const fs::path& dir) {
        int up[2];
        if (::pipe(up) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            GradioRecord buf;
            rt::IndexedFile f(gradio_layout(), &buf);
            f.set_directory(dir);
            f.open();
            const char c = f.error_number() == 0 ? 'o' : 'x';
            if (::write(up[1], &c, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        ::close(up[1]);
        char c = 0;
        // The read blocks until the child reports. If the child dies first, it returns 0, because
        // the parent has already closed its own write end and no writer is left.
        const bool opened = ::read(up[0], &c, 1) == 1 && c == 'o';
        ::close(up[0]);
        if (!opened) throw std::runtime_error("the program could not open the guide");
    }
    ~RunningProgram() { kill(); }
    // Waiting for the child matters as much as the signal: once waitpid() returns, the system has
    // closed its files and dropped its locks, so the next command finds the folder free. Setting
    // pid_ to -1 lets the destructor call this again after a test did.
    void kill() {
        // Without this guard the system call would receive -1, which signals every process the
        // user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// A fresh guide of 40 records and its CSV export, which lies outside the guide's folder. The
// members are initialized in declaration order and each path builds on the one before, so their
// order must stay.
struct Folder {
    rt::TempDir tmp;
    fs::path dir = tmp.path() / "guide";
    std::string d = dir.string();
    std::string csv = (tmp.path() / "g.csv").string();
    Folder() {
        if (run({"demo", "--dir", d, "--operators", "40"}).code != 0)
            throw std::runtime_error("demo");
        if (run({"export", "--dir", d, "--guide", csv}).code != 0)
            throw std::runtime_error("export");
    }
};

// Each replacing or rebuilding command, as its arguments after the folder.
struct Changing {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; folder
    // and CSV path come from the Folder passed in.
    std::vector<std::string> (*args)(const Folder&);
};
const Changing kChanging[] = {
    {"rebuild",
     [](const Folder& f) {
         return std::vector<std::string>{"rebuild", "--dir", f.d};
     }},
    {"import --replace",
     [](const Folder& f) {
         return std::vector<std::string>{"import", "--dir", f.d, "--guide", f.csv, "--replace"};
     }},
    {"demo --replace",
     [](const Folder& f) {
         return std::vector<std::string>{"demo", "--dir", f.d, "--operators", "30", "--replace"};
     }},
};

// Runs each command three times on its own folder: refused while the program is open, forced past
// it, and then unforced after the program has ended. The inodes show whether files were really
// replaced.
TEST(ToolAndProgram, ProgramFirstTheToolRefusesUnlessForced) {
    for (const Changing& c : kChanging) {
        SCOPED_TRACE(c.name);
        Folder f;
        const fs::path data = rt::data_file_path(gradio_layout(), f.dir);
        const fs::path key = rt::key_file_path(gradio_layout(), f.dir, 1);
        const ino_t data_before = inode(data), key_before = inode(key);
        RunningProgram program(f.dir);

        auto r = tools_test::run(c.args(f));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("the data files in folder '" + f.d + "' are open in guiaradio"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
        // A refusal must leave the very same files in place, not equal copies, and no temporary
        // names beside them.
        EXPECT_EQ(inode(data), data_before);
        EXPECT_EQ(inode(key), key_before);
        for (const auto& e : fs::directory_iterator(f.dir))
            EXPECT_FALSE(rt::is_temp_name(e.path().filename().string())) << e.path();

        std::vector<std::string> forced = c.args(f);
        forced.push_back("--force");
        r = tools_test::run(forced);
        EXPECT_EQ(r.code, 0) << r.err;
        // Only the key file is compared from here on, as the rebuild command is about keys and
        // need not replace the data file.
        EXPECT_NE(inode(key), key_before) << "--force changed nothing";

        // Once the program has ended, the command goes ahead without --force.
        program.kill();
        // Taken again because the forced run has already changed the inode; comparing with
        // key_before would pass even if the last run did nothing.
        const ino_t key_forced = inode(key);
        r = tools_test::run(c.args(f));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(inode(key), key_forced);
    }
}

// The order is forced by two pipes: the child takes the lock and sends "l" on `up`; the parent
// then opens the guide, and its wait notice sends "g" on `down`; only then does the child rebuild
// and exit, which lets the parent's open() finish.
TEST(ToolAndProgram, ToolFirstTheProgramWaitsAndThenOpens) {
    Folder f;
    // With all seven key files gone, open() can succeed only after the child's rebuild. An open
    // that did not wait would find the keys missing.
    for (int k = 1; k <= 7; ++k) fs::remove(rt::key_file_path(gradio_layout(), f.dir, k));
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    pid_t tool = ::fork();
    if (tool == 0) {
        // The tool's rebuild, stopped between taking the folder and doing the work until the
        // program is seen waiting.
        rt::FolderLock lock;
        // The child leaves through _exit(), so the buffer never needs restoring and the lock's
        // destructor never runs: the folder stays taken until the process ends. Each exit code
        // from 3 to 6 names the step that failed.
        std::ostringstream quiet;
        std::cerr.rdbuf(quiet.rdbuf());
        if (!tools::lock_for_change("rebuild", f.dir, false, lock)) ::_exit(3);
        if (::write(up[1], "l", 1) != 1) ::_exit(4);
        char c;
        if (::read(down[0], &c, 1) != 1) ::_exit(5);
        ::_exit(rt::rebuild_keys(gradio_layout(), f.dir).ok() ? 0 : 6);
    }
    ::close(up[1]);
    ::close(down[0]);
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);

    GradioRecord buf;
    rt::IndexedFile program(gradio_layout(), &buf);
    program.set_directory(f.dir);
    int notices = 0;
    // Must be set before open(), which calls it while waiting. Without this notice the child would
    // stay blocked in its read and the parent in open().
    program.set_wait_notice([&] {
        ++notices;
        if (::write(down[1], "g", 1) != 1) ADD_FAILURE() << "cannot tell the tool";
    });
    program.open();
    int st = 0;
    ::waitpid(tool, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    // Zero notices would mean that open() never met the lock, so the test would have shown nothing
    // about waiting.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(program.error_number(), 0) << program.error_detail();
    EXPECT_EQ(program.record_count(), 40);
    program.close();
    EXPECT_TRUE(rt::check_file(gradio_layout(), f.dir).consistent());
}

// Runs `work` in two children released at the same moment; the wait statuses of both.
std::vector<int> two_at_once(const std::function<int()>& work) {
    // Both children block reading this pipe until the parent has forked them both and writes two
    // bytes, one for each. `work` has to return 0 to 255, since an exit status keeps only the low
    // eight bits; 90 stands for a child that was never released.
    int go[2];
    std::vector<int> statuses;
    if (::pipe(go) != 0) return statuses;
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 1) ::_exit(90);
            ::_exit(work());
        }
        pids.push_back(pid);
    }
    ::close(go[0]);
    if (::write(go[1], "gg", 2) != 2) ADD_FAILURE() << "children not released";
    ::close(go[1]);
    // Waits in fork order, so statuses[i] belongs to the i-th child whichever ends first.
    for (pid_t p : pids) {
        int st = 0;
        ::waitpid(p, &st, 0);
        statuses.push_back(st);
    }
    return statuses;
}

// The guide is enlarged from 40 to 5000 records, which makes each rebuild longer and a real
// overlap likelier. Either child may go first; both must exit with 0 and the keys must pass the
// check in every round.
TEST(ToolAndProgram, TwoRebuildsAtOnceBothSucceed) {
    Folder f;
    ASSERT_EQ(run({"demo", "--dir", f.d, "--operators", "5000", "--replace"}).code, 0);
    for (int round = 0; round < 3; ++round) {
        for (int st : two_at_once([&] {
                 std::ostringstream quiet;
                 std::cerr.rdbuf(quiet.rdbuf());
                 return run({"rebuild", "--dir", f.d}).code;
             })) {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "round " << round << ": " << st;
        }
        EXPECT_EQ(run({"check", "--dir", f.d}).code, 0);
    }
}

// What the program does at start with the guide: open, and build the keys when they are lost.
// 0 when the guide is then open with sound keys; otherwise the error number.
int start_program(const fs::path& dir) {
    GradioRecord buf;
    rt::IndexedFile f(gradio_layout(), &buf);
    f.set_directory(dir);
    f.open();
    // Another program may have restored the keys by now, so needing a rebuild is only one possible
    // outcome of open(). The check after it reads the error number again and covers both open()
    // and build_keys().
    if (f.error_number() == rt::err::kRebuildKeys) f.build_keys();
    if (f.error_number() != 0) {
        std::fprintf(stderr, "%s (%s)\n", f.error_text().c_str(), f.error_detail().c_str());
        return f.error_number();
    }
    // Reading one record through the call sign key shows that the key can be used, not merely that
    // the file opened.
    f.set_start(GRA_KEY_SENAL);
    f.next();
    return f.error_number();
}

TEST(ToolAndProgram, TwoProgramsStartedTogetherOnLostKeysBothOpen) {
    Folder f;
    ASSERT_EQ(run({"demo", "--dir", f.d, "--operators", "5000", "--replace"}).code, 0);
    for (int round = 0; round < 3; ++round) {
        // Removed anew in each round, since the round before has rebuilt them and a later start
        // would otherwise find nothing to build.
        for (int k = 1; k <= 7; ++k) fs::remove(rt::key_file_path(gradio_layout(), f.dir, k));
        for (int st : two_at_once([&] { return start_program(f.dir); })) {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "round " << round << ": " << st;
        }
        EXPECT_TRUE(rt::check_file(gradio_layout(), f.dir).consistent()) << "round " << round;
        for (const auto& e : fs::directory_iterator(f.dir))
            EXPECT_FALSE(rt::is_temp_name(e.path().filename().string())) << e.path();
    }
}

}  // namespace
