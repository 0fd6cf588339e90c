// Deterministic crash safety: every write, sync, truncate and delete of one add, rewrite or
// delete in turn is made to kill the process, to lose the unsynced writes, or to fail. Afterwards
// data and keys agree and the operation happened whole or not at all; an error is never hidden.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "runtime/bulk/bulk.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/isam/fixture.h"
#include "tests/isam/fault_vfs.h"
#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;
using faultvfs::Mode;

// The rewrites differ in which files the write changes: every member; the data file alone; it
// and one key file; it and the search index.
enum class Op { Add, Rewrite, Remove, RewriteDate, RewriteNumber, RewriteFlag };

using State = std::vector<std::pair<std::int32_t, std::string>>;

// Full record images by position, so any change of any field shows.
std::vector<std::string> records(const fs::path& dir) {
    std::vector<std::string> out;
    rt::Status s = rt::for_each_record(layout(), dir, [&](std::int32_t pos, const void* r) {
        out.push_back(std::to_string(pos) + ":" + std::string(static_cast<const char*>(r), 16));
        return true;
    });
    if (!s.ok()) out.push_back("error " + s.text + " " + s.detail);
    return out;
}

// The write under test, on a file just opened (record 2 is made current before it).
void prepare(Open& f, Op op) {
    if (op != Op::Add) f.file.get(2);
}

void write_op(Open& f, Op op) {
    switch (op) {
        case Op::Add:
            f.buf = rec("NEW", "NG", 9, 5);
            f.file.add();
            break;
        case Op::Rewrite:
            f.buf.NAME = "B2";
            f.buf.GRP = "ZZ";
            f.buf.NUM = 77;
            f.file.rewrite();
            break;
        case Op::Remove:
            f.file.remove();
            break;
        case Op::RewriteDate:
            f.buf.DAY = 82000;
            f.file.rewrite();
            break;
        case Op::RewriteNumber:
            f.buf.NUM = 77;
            f.file.rewrite();
            break;
        case Op::RewriteFlag:
            f.buf.FLAG = "y";
            f.file.rewrite();
            break;
    }
}

void copy_dir(const fs::path& from, const fs::path& to) {
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

class FaultInjection : public ::testing::TestWithParam<std::tuple<Op, Mode>> {
  protected:
    // Every connection of the test goes through the fault VFS; it is armed only for the write.
    void SetUp() override {
        faultvfs::set_real_sync(false);
        faultvfs::install();
        make_file(base_.path(),
                  {rec("A", "G", 1), rec("B", "G", 2), rec("C", "H", 3), rec("D", "", 4)});
        before_ = records(base_.path());
        rt::TempDir done;
        copy_dir(base_.path(), done.path());
        {
            Open f(done.path());
            prepare(f, op());
            write_op(f, op());
            ASSERT_EQ(f.file.error_number(), 0);
        }
        after_ = records(done.path());
        ASSERT_NE(before_, after_);

        // Count the operations of the write alone.
        rt::TempDir counting;
        copy_dir(base_.path(), counting.path());
        {
            Open f(counting.path());
            prepare(f, op());
            faultvfs::arm(Mode::Count, 0);
            write_op(f, op());
            total_ = faultvfs::count();
            faultvfs::disarm();
        }
        ASSERT_GT(total_, 4);
    }

    void TearDown() override {
        faultvfs::uninstall();
        faultvfs::set_real_sync(true);
    }

    Op op() const { return std::get<0>(GetParam()); }
    Mode mode() const { return std::get<1>(GetParam()); }

    // After the fault: keys agree with the data and the write is whole or absent.
    void verify(const fs::path& dir, int n, bool reported_success) {
        SCOPED_TRACE("fault at operation " + std::to_string(n) + " of " + std::to_string(total_));
        rt::CheckResult check = rt::check_file(layout(), dir);
        EXPECT_TRUE(check.consistent())
            << check.status.detail << (check.problems.empty() ? "" : check.problems[0]);
        auto now = records(dir);
        EXPECT_TRUE(now == before_ || now == after_);
        if (reported_success) {
            EXPECT_EQ(now, after_) << "success reported for a lost write";
        }
    }

    rt::TempDir base_;
    std::vector<std::string> before_, after_;
    int total_ = 0;
};

TEST_P(FaultInjection, EveryOperationOfOneWrite) {
    for (int n = 1; n <= total_; ++n) {
        rt::TempDir dir;
        copy_dir(base_.path(), dir.path());
        if (mode() != Mode::Exit) {
            int rc;
            {
                Open f(dir.path());
                ASSERT_EQ(f.file.error_number(), 0);
                prepare(f, op());
                faultvfs::arm(mode(), n);
                write_op(f, op());
                rc = f.file.error_number();
                if (rc != 0) {
                    EXPECT_FALSE(f.file.error_text().empty());
                }
            }  // closed while the disk is still stopped after a power loss
            faultvfs::disarm();
            verify(dir.path(), n, rc == 0);
            continue;
        }
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Open f(dir.path());
            if (f.file.error_number() != 0) ::_exit(3);
            prepare(f, op());
            faultvfs::arm(mode(), n);
            write_op(f, op());
            ::_exit(f.file.error_number() == 0 ? 0 : 4);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        int code = WEXITSTATUS(st);
        ASSERT_TRUE(code == faultvfs::kFaultExit || code == 0) << "child ended with " << code;
        verify(dir.path(), n, code == 0);
    }
}

// A new file set made whole or not at all: an I/O error at any write, sync, truncate or delete
// of its creation (the data file, its keys, and the search index, filled beside the data file
// as it is written) leaves nothing behind, and a creation reported a success leaves a sound set.
TEST(CreateFault, AnIoErrorAnywhereInACreationLeavesNothingBehind) {
    faultvfs::set_real_sync(false);
    faultvfs::install();
    std::vector<std::string> images;  // enough records for several of the index's hand-overs
    char name[8];
    for (int i = 0; i < 1500; ++i) {
        std::snprintf(name, sizeof name, "R%04d", i);
        images.push_back(rt::record_image(rec(name, "G" + std::to_string(i % 7))));
    }
    auto leftovers = [](const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (!rt::is_folder_lock_file(e.path().filename().string()))
                names.push_back(e.path().filename().string());
        return names;
    };
    int total = 0;
    {
        rt::TempDir dir;
        faultvfs::arm(Mode::Count, 0);
        ASSERT_TRUE(rt::create_file(layout(), dir.path(), images).ok());
        total = faultvfs::count();
        faultvfs::disarm();
    }
    ASSERT_GT(total, 20);
    const int step = std::max(1, total / 60);
    for (int n = 1; n <= total; n += step) {
        SCOPED_TRACE("fault at operation " + std::to_string(n) + " of " + std::to_string(total));
        rt::TempDir dir;
        faultvfs::arm(Mode::IoError, n);
        const rt::Status s = rt::create_file(layout(), dir.path(), images);
        faultvfs::disarm();
        if (s.ok()) {
            const rt::CheckResult check = rt::check_file(layout(), dir.path());
            EXPECT_TRUE(check.consistent())
                << check.status.detail << (check.problems.empty() ? "" : check.problems[0]);
        } else {
            EXPECT_FALSE(s.text.empty());
            EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
        }
    }
    faultvfs::uninstall();
    faultvfs::set_real_sync(true);
}

std::string name_of(const ::testing::TestParamInfo<std::tuple<Op, Mode>>& info) {
    static const char* ops[] = {"Add",         "Rewrite",       "Remove",
                                "RewriteDate", "RewriteNumber", "RewriteFlag"};
    static const char* modes[] = {"Count", "Exit", "PowerLoss", "IoError"};
    return std::string(ops[static_cast<int>(std::get<0>(info.param))]) +
           modes[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FaultInjection,
    ::testing::Combine(::testing::Values(Op::Add, Op::Rewrite, Op::Remove, Op::RewriteDate,
                                         Op::RewriteNumber, Op::RewriteFlag),
                       ::testing::Values(Mode::Exit, Mode::PowerLoss, Mode::IoError)),
    name_of);

}  // namespace
}  // namespace isam_test
