// The folder's advisory locks between objects and between real processes, and the names of
// temporaries.
#include "runtime/fileset/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"

namespace {

namespace fs = std::filesystem;
using rt::FolderLock;
using rt::FolderLockKind;
using rt::LockMode;

// A child process that takes a lock, says so through a pipe, and keeps it until it is told to
// let go (a byte on the other pipe) or is killed.
class Holder {
  public:
    Holder(const fs::path& dir, FolderLockKind kind, LockMode mode) {
        // The child reports on up and the parent gives its word on down; index 0 is the reading
        // end of each.
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            FolderLock l;
            // ok() alone is not enough, since try_lock() also succeeds without a lock in a folder
            // that cannot be written.
            const char ok = l.try_lock(dir, kind, mode).ok() && l.held() ? 'L' : 'F';
            // The child leaves by _exit everywhere, so it runs none of the destructors or exit
            // handlers it copied from the test process.
            if (::write(up[1], &ok, 1) != 1) ::_exit(3);
            char c;
            // Blocks here with the lock held; the end of the process is what gives it up, not a
            // call to release().
            if (::read(down[0], &c, 1) < 0) ::_exit(4);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
        char c = 0;
        // The read waits for the child's answer, so once the constructor returns the lock is known
        // to be held and no test needs a delay.
        if (::read(from_, &c, 1) != 1 || c != 'L') throw std::runtime_error("child did not lock");
    }
    // Works after let_go() or kill() as well: pid_ is then -1, so nothing is signalled or waited
    // for twice.
    ~Holder() {
        kill();
        ::close(from_);
        ::close(to_);
    }
    // Returns only when the child has ended, so the lock is free by then.
    void let_go() {
        const char c = 'x';
        if (::write(to_, &c, 1) != 1) ADD_FAILURE() << "cannot tell the holder";
        wait();
    }
    void kill() {
        // The test on pid_ matters: a kill with pid -1 would signal every process this user may
        // signal.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }

  private:
    void wait() {
        if (pid_ <= 0) return;
        int st = 0;
        ::waitpid(pid_, &st, 0);
        // Marks the child as reaped. Its number may be given to another process from now on, so it
        // must not be used again.
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
};

TEST(FolderLock, SharedLocksCoexistAndExclusiveWaitsForAll) {
    rt::TempDir dir;
    FolderLock a, b, c;
    ASSERT_TRUE(a.try_lock(dir.path(), FolderLockKind::InUse, LockMode::Shared).ok());
    ASSERT_TRUE(b.try_lock(dir.path(), FolderLockKind::InUse, LockMode::Shared).ok());
    EXPECT_TRUE(a.held() && b.held());
    rt::Status busy = c.try_lock(dir.path(), FolderLockKind::InUse, LockMode::Exclusive);
    EXPECT_EQ(busy.number, rt::err::kFileLocked);
    // The message has to name the lock file, so that a user can see what is in the way.
    EXPECT_NE(busy.detail.find("GUIARADIO.RUN"), std::string::npos) << busy.detail;
    EXPECT_FALSE(c.held());
    // The other lock of the folder is independent of this one.
    EXPECT_TRUE(c.try_lock(dir.path(), FolderLockKind::Change, LockMode::Exclusive).ok());
    a.release();
    // One of the two shared holders is still there, and that is enough to refuse an exclusive
    // lock.
    EXPECT_EQ(FolderLock().try_lock(dir.path(), FolderLockKind::InUse, LockMode::Exclusive).number,
              rt::err::kFileLocked);
    b.release();
    // The unnamed lock lives only to the end of this statement. It succeeds although c still holds
    // the folder's other lock exclusively.
    EXPECT_TRUE(FolderLock().try_lock(dir.path(), FolderLockKind::InUse, LockMode::Exclusive).ok());
    // Releasing a lock leaves its file in the folder, so the presence of the file says nothing
    // about who holds it.
    EXPECT_TRUE(fs::exists(dir.path() / "GUIARADIO.RUN"));
    EXPECT_TRUE(fs::exists(dir.path() / "GUIARADIO.LCK"));
}

TEST(FolderLock, AnotherProcessHoldsItUntilItLetsGoOrDies) {
    rt::TempDir dir;
    // A child that is told to go ends by itself; a killed one gets no chance to clean up, so there
    // the system itself has to drop the lock.
    for (bool killed : {false, true}) {
        Holder holder(dir.path(), FolderLockKind::Change, LockMode::Exclusive);
        // Made anew in each round: its shared lock must be gone before the next child asks for an
        // exclusive one.
        FolderLock mine;
        EXPECT_EQ(mine.try_lock(dir.path(), FolderLockKind::Change, LockMode::Shared).number,
                  rt::err::kFileLocked);
        if (killed)
            holder.kill();
        else
            holder.let_go();
        EXPECT_TRUE(mine.try_lock(dir.path(), FolderLockKind::Change, LockMode::Shared).ok())
            << (killed ? "after a kill" : "after a release");
    }
}

TEST(FolderLock, WaitingSaysSoOnceAndEndsWhenTheHolderGoes) {
    rt::TempDir dir;
    Holder holder(dir.path(), FolderLockKind::Change, LockMode::Exclusive);
    FolderLock mine;
    int notices = 0;
    // The notice lets the holder go, so the wait that follows it ends.
    rt::Status s = mine.lock(dir.path(), FolderLockKind::Change, LockMode::Shared, [&] {
        ++notices;
        // let_go() waits for the child's end, so the lock is already free when the notice returns.
        holder.let_go();
    });
    EXPECT_TRUE(s.ok()) << s.detail;
    EXPECT_TRUE(mine.held());
    EXPECT_EQ(notices, 1);
    // A free lock is taken without a notice.
    FolderLock other;
    // Two shared locks go together, so this one is free to take while mine is still held.
    EXPECT_TRUE(
        other.lock(dir.path(), FolderLockKind::Change, LockMode::Shared, [&] { ++notices; }).ok());
    EXPECT_EQ(notices, 1);
}

TEST(FolderLock, AFolderNobodyCanWriteIsLockedByNobody) {
    // Permission bits do not stop the superuser, so the folder below would still be writable.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    rt::TempDir dir;
    fs::path ro = dir.path() / "ro";
    fs::create_directory(ro);
    ::chmod(ro.c_str(), 0555);
    FolderLock l;
    EXPECT_TRUE(l.try_lock(ro, FolderLockKind::InUse, LockMode::Shared).ok());
    // Success without a lock: with no way to write in the folder there is nothing to guard, so
    // callers that need to know must ask held().
    EXPECT_FALSE(l.held());
    ::chmod(ro.c_str(), 0755);
}

// A lock file that cannot be used is named with what is wrong with it and what mends it, never
// given as a bare disk error: a symbolic link (to a plain file or to nothing), a folder or a FIFO
// in its place, and a lock file its user may not read in a folder the user may write.
TEST(FolderLock, AnUnusableLockFileIsNamedWithWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock)> make;
        int number;
        const char* detail;  // after "<lock file>: "
    };
    const std::vector<Case> cases = {
        {"link",
         [](const fs::path& p) {
             std::ofstream(p.string() + ".real") << "";
             fs::create_symlink(p.string() + ".real", p);
         },
         rt::err::kNotAFile, "a symbolic link where the folder's lock file should be"},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + ".none", p); },
         rt::err::kNotAFile, "a symbolic link where the folder's lock file should be"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, rt::err::kNotAFile,
         "not a plain file, where the folder's lock file should be"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         rt::err::kNotAFile, "not a plain file, where the folder's lock file should be"},
    };
    for (const Case& c : cases) {
        for (FolderLockKind kind : {FolderLockKind::InUse, FolderLockKind::Change}) {
            SCOPED_TRACE(c.what);
            rt::TempDir dir;
            const fs::path lock = rt::folder_lock_path(dir.path(), kind);
            c.make(lock);
            FolderLock l;
            const rt::Status s = l.try_lock(dir.path(), kind, LockMode::Shared);
            EXPECT_EQ(s.number, c.number) << s.detail;
            EXPECT_EQ(s.detail.rfind(lock.string() + ": " + c.detail, 0), 0u) << s.detail;
            EXPECT_NE(s.detail.find("remove it"), std::string::npos) << s.detail;
            EXPECT_FALSE(l.held());
        }
    }
}

TEST(FolderLock, AnUnreadableLockFileIsAccessDeniedAndSaysSo) {
    rt::TempDir dir;
    const fs::path folder = dir.path() / "open";
    fs::create_directory(folder);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(folder, fs::perms::all);  // anyone may write the folder
    const fs::path lock = rt::folder_lock_path(folder, FolderLockKind::InUse);
    std::ofstream(lock) << "";
    fs::permissions(lock, fs::perms::none);
    // As the superuser, who reads anything, the attempt runs as an ordinary user.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        FolderLock l;
        const rt::Status s = l.try_lock(folder, FolderLockKind::InUse, LockMode::Shared);
        const bool said = s.detail.rfind(lock.string() +
                                             ": the folder's lock file cannot be read "
                                             "(Permission denied): give the user the right",
                                         0) == 0;
        ::_exit(s.number == rt::err::kAccessDenied && said ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FolderLock, MovedLockKeepsItAndReleasesOnce) {
    rt::TempDir dir;
    FolderLock a;
    ASSERT_TRUE(a.try_lock(dir.path(), FolderLockKind::InUse, LockMode::Exclusive).ok());
    // The move must empty a; if both objects kept the lock, the end of one would release it under
    // the other.
    FolderLock b = std::move(a);
    EXPECT_FALSE(a.held());
    EXPECT_TRUE(b.held());
    EXPECT_EQ(FolderLock().try_lock(dir.path(), FolderLockKind::InUse, LockMode::Shared).number,
              rt::err::kFileLocked);
    // Assigning an empty lock over b has to let go of what b held, since release() is not called
    // here.
    b = FolderLock();
    EXPECT_TRUE(FolderLock().try_lock(dir.path(), FolderLockKind::InUse, LockMode::Shared).ok());
}

TEST(TempNames, EveryCallAndEveryProcessGetsItsOwn) {
    const fs::path target = "/some/dir/GRADIO.K01";
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
        fs::path p = rt::temp_path_for(target);
        EXPECT_EQ(p.parent_path(), target.parent_path());
        EXPECT_TRUE(rt::is_temp_name(p.filename().string(), "GRADIO.K01")) << p;
        EXPECT_TRUE(rt::is_temp_name(p.filename().string())) << p;
        // Given a second name, the check accepts only temporaries made for that file, not those of
        // its neighbours.
        EXPECT_FALSE(rt::is_temp_name(p.filename().string(), "GRADIO.K02")) << p;
        names.insert(p.filename().string());
    }
    // The set drops repeats, so 300 entries mean that no name came twice.
    EXPECT_EQ(names.size(), 300u);
    // A child's names differ from the parent's.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The child starts with a copy of the parent's memory, including any state kept for making
    // names, so its next name would repeat one if that state alone decided it.
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string n = rt::temp_path_for(target).filename().string() + "\n";
        ::_exit(::write(fds[1], n.data(), n.size()) == static_cast<ssize_t>(n.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    char buf[128] = {};
    ssize_t got = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    // More than one byte, since the last is the newline the child adds; a name of 28 characters
    // arrives as 29 bytes and is compared without the last.
    ASSERT_GT(got, 1);
    EXPECT_EQ(names.count(std::string(buf, static_cast<std::size_t>(got - 1))), 0u);
}

TEST(TempNames, OnlyTheToolsOwnNamesAreTemporaries) {
    struct Case {
        const char* name;
        bool temp;
    };
    // The accepted names have a file name, a number, a dash and ten characters before .tmp. Each
    // refused .tmp name breaks that somewhere: 12-abc has three characters after the dash, x1 is
    // not a number, and the one starting with a dot has no file name in front.
    const Case cases[] = {
        {"GRADIO.K01", false},
        {"GRADIO.DAT", false},
        {"GRADIO.K01.tmp", false},
        {"GRADIO.K01.importing", false},
        {"GRADIO.K01.12-abc.tmp", false},
        {"GRADIO.K01.x1-0123456789.tmp", false},
        {".12-0123456789.tmp", false},
        {"GRADIO.K01.12-0123456789.tmp", true},
        {"GRADIO.DAT.7-abcdef0123.tmp", true},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::is_temp_name(c.name), c.temp) << c.name;
}

}  // namespace
