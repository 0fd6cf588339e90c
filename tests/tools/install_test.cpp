// import --replace cut short at every step of its install, by a kill or by a failing step, and
// the recovery of the leftovers that builders killed midway leave: afterwards the folder holds
// either every old file or every new one, and nothing else.
#include "runtime/fileset/install.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "runtime/isam/indexed_file.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::files_in;
using tools_test::read_text;
using tools_test::run;

// The guide, statistics and date of a folder, as export and the date record show them.
struct Contents {
    std::string guide, stats, date;
    bool operator==(const Contents&) const = default;
};

class Install : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    fs::path data = tmp.path() / "data";
    fs::path pristine = tmp.path() / "pristine";
    std::string new_guide, new_stats;
    Contents old_side, new_side;
    std::vector<std::string> listing;

    void SetUp() override {
        ASSERT_EQ(run({"demo", "--dir", pristine.string(), "--operators", "40"}).code, 0);
        const fs::path other = tmp.path() / "other";
        ASSERT_EQ(run({"demo", "--dir", other.string(), "--operators", "25"}).code, 0);
        new_guide = (tmp.path() / "new_guide.csv").string();
        new_stats = (tmp.path() / "new_stats.csv").string();
        ASSERT_EQ(
            run({"export", "--dir", other.string(), "--guide", new_guide, "--stats", new_stats})
                .code,
            0);
        reset();
        old_side = contents();
        listing = files_in(data);
        ASSERT_EQ(change().code, 0);
        new_side = contents();
        ASSERT_NE(old_side.guide, new_side.guide);
        if (changes_stats()) {
            ASSERT_NE(old_side.stats, new_side.stats);
        }
        ASSERT_NE(old_side.date, new_side.date);
        ASSERT_EQ(files_in(data), listing);
        reset();
    }
    void TearDown() override { rt::set_install_fault({}); }

    void reset() {
        fs::remove_all(data);
        fs::copy(pristine, data, fs::copy_options::recursive);
    }
    tools_test::ToolResult import_new() {
        return run({"import", "--dir", data.string(), "--replace", "--guide", new_guide, "--stats",
                    new_stats, "--date", "2026-12-15"});
    }
    // The change the kill loop cuts short: import --replace (an update in UpdateInstall).
    virtual tools_test::ToolResult change() { return import_new(); }
    virtual bool changes_stats() const { return true; }
    Contents contents() {
        Contents c;
        const fs::path g = tmp.path() / "g.csv", s = tmp.path() / "s.csv";
        const auto r =
            run({"export", "--dir", data.string(), "--guide", g.string(), "--stats", s.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        c.guide = read_text(g);
        c.stats = read_text(s);
        rt::for_each_record(fecha_layout(), data, [&](std::int32_t, const void* rec) {
            c.date.assign(static_cast<const char*>(rec), fecha_layout().record_size);
            return true;
        });
        return c;
    }
    // What the next user of the folder finds: check passes, every file opens, the contents are
    // one side whole, and no leftover stays.
    void expect_one_side(const Contents& side) {
        const auto r = run({"check", "--dir", data.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        for (const rt::FileLayout* layout :
             {&gradio_layout(), &fecha_layout(), &estadist_layout()}) {
            std::string buffer(layout->record_size, ' ');
            rt::IndexedFile f(*layout, buffer.data());
            f.set_directory(data);
            f.open();
            EXPECT_EQ(f.error_number(), 0) << layout->dos_name << ' ' << f.error_detail();
        }
        const Contents now = contents();
        EXPECT_TRUE(now == side) << (now == old_side   ? "the old files"
                                     : now == new_side ? "the new files"
                                                       : "a mix of old and new");
        EXPECT_EQ(files_in(data), listing);
    }
    // Runs change() in a child that kills itself with SIGKILL when the install reaches `step`;
    // returns the child's wait status.
    int import_killed_at(const std::string& step) {
        const pid_t child = fork();
        if (child == 0) {
            rt::set_install_fault([&](std::string_view s) {
                if (s == step) ::kill(::getpid(), SIGKILL);
                return true;
            });
            change();
            _exit(0);
        }
        int status = -1;
        if (child < 0 || waitpid(child, &status, 0) != child) ADD_FAILURE() << "no child";
        return status;
    }
    // change() killed at each step of its install in turn: the next user finds one side whole.
    void killed_at_every_step() {
        const std::vector<std::string> all = steps();
        ASSERT_GE(all.size(), 4u);
        bool recorded = false;
        for (const std::string& step : all) {
            SCOPED_TRACE(step);
            recorded = recorded || step == "record written";
            reset();
            const int status = import_killed_at(step);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            // Killed once the record was written, the install has happened: the next user finishes
            // it.
            expect_one_side(recorded ? new_side : old_side);
        }
    }
    // The names of the steps of one install, in order.
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        rt::set_install_fault([&](std::string_view step) {
            out.emplace_back(step);
            return true;
        });
        EXPECT_EQ(change().code, 0);
        rt::set_install_fault({});
        reset();
        return out;
    }
};

TEST_F(Install, KilledAtEveryStepLeavesTheOldFilesOrTheNew) {
    killed_at_every_step();
}

// The same loop over update: the merged guide and its date are one install, the statistics
// stay as they were.
class UpdateInstall : public Install {
  protected:
    tools_test::ToolResult change() override {
        return run({"update", "--dir", data.string(), "--guide", new_guide, "--date", "2026-12-15",
                    "--report", (tmp.path() / "report.txt").string()});
    }
    bool changes_stats() const override { return false; }
};

TEST_F(UpdateInstall, KilledAtEveryStepLeavesTheOldGuideOrTheNewWithItsDate) {
    killed_at_every_step();
}

TEST_F(Install, TheProgramFinishesAnInstallKilledBetweenTwoRenames) {
    const std::vector<std::string> all = steps();
    const auto written = std::find(all.begin(), all.end(), "record written");
    ASSERT_NE(written, all.end());
    ASSERT_NE(written + 2, all.end());
    const std::string step = *(written + 2);  // one file renamed already, the rest not
    import_killed_at(step);
    ASSERT_TRUE(fs::exists(rt::install_record_path(data)));
    // The program opens the files as G_OPENFILES does, the first to come: the guide, then the
    // date, then the statistics, each opening with no error and no key to rebuild.
    for (const rt::FileLayout* layout : {&gradio_layout(), &fecha_layout(), &estadist_layout()}) {
        std::string buffer(layout->record_size, ' ');
        rt::IndexedFile f(*layout, buffer.data());
        f.set_directory(data);
        f.open();
        EXPECT_EQ(f.error_number(), 0) << layout->dos_name << ' ' << f.error_detail();
    }
    EXPECT_FALSE(fs::exists(rt::install_record_path(data)));
    expect_one_side(new_side);
}

TEST_F(Install, AnInstallThatCannotBeFinishedIsNeverOpenedHalfDone) {
    const std::vector<std::string> all = steps();
    const auto written = std::find(all.begin(), all.end(), "record written");
    ASSERT_NE(written + 2, all.end());
    const std::string step = *(written + 2);
    import_killed_at(step);
    // Every rename refused now: the program stops at the first file instead of opening a mix.
    rt::set_install_fault([](std::string_view s) { return s.rfind("renamed ", 0) != 0; });
    std::string buffer(gradio_layout().record_size, ' ');
    rt::IndexedFile f(gradio_layout(), buffer.data());
    f.set_directory(data);
    f.open();
    EXPECT_EQ(f.error_number(), rt::err::kIoError);
    EXPECT_FALSE(f.is_open());
    const auto r = run({"check", "--dir", data.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot finish the install cut short"), std::string::npos) << r.err;
    rt::set_install_fault({});
    expect_one_side(new_side);
}

TEST_F(Install, AFailingStepLeavesTheOldFilesOrIsFinishedByTheNextUser) {
    bool recorded = false;
    for (const std::string& step : steps()) {
        SCOPED_TRACE(step);
        recorded = recorded || step == "record written";
        reset();
        rt::set_install_fault([&](std::string_view s) { return s != step; });
        const auto r = import_new();
        rt::set_install_fault({});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("install step '" + step + "' failed"), std::string::npos) << r.err;
        expect_one_side(recorded ? new_side : old_side);
    }
}

TEST_F(Install, LeftoversOfBuildersKilledMidwayAreRemovedAndNothingElse) {
    const std::string user_files[] = {"GRADIO.DAT.bak", "GRADIO.K01.old", "notes.txt",
                                      "GRADIO.DAT.importing.txt"};
    const std::string leftovers[] = {
        "GRADIO.K01.tmp",                  // a rebuild of an earlier version
        "GRADIO.K03.4242-0123abcd01.tmp",  // a rebuild's key file
        "GRADIO.S01.4242-0123abcd02.tmp",  // and its search index
        "GRADIO.DAT.importing",            // an install that never happened
        "GRADIO.K02.importing.77-00000000ff.tmp",
        "ESTADIST.K04.demo",
        "FECHA.DAT.creating",
        "GUIARADIO.INS.99-abcdef0123.tmp",  // an install record being written
        "GRADIO.DAT-mj0A1B2C3D4",           // a multi-file journal no journal needs
    };
    for (const auto& f : user_files) tools_test::write_text(data / f, "mine");
    for (const auto& f : leftovers) tools_test::write_text(data / f, "left");
    // The program starts first: opening one file clears its own set's leftovers.
    {
        std::string buffer(gradio_layout().record_size, ' ');
        rt::IndexedFile f(gradio_layout(), buffer.data());
        f.set_directory(data);
        f.open();
        EXPECT_EQ(f.error_number(), 0) << f.error_detail();
    }
    EXPECT_TRUE(fs::exists(data / "ESTADIST.K04.demo"));
    EXPECT_FALSE(fs::exists(data / "GRADIO.K03.4242-0123abcd01.tmp"));
    // The tool clears the rest.
    const auto r = run({"check", "--dir", data.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> expected = listing;
    for (const auto& f : user_files) expected.push_back(f);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(data), expected);
    for (const auto& f : user_files) EXPECT_EQ(read_text(data / f), "mine");
}

TEST_F(Install, AnInstallRecordThatDoesNotCheckOutInstallsNothing) {
    // Staged files and a record whose checksum fails (edited by hand): no install happened.
    ASSERT_EQ(import_new().code, 0);
    reset();
    tools_test::write_text(data / "GRADIO.DAT.importing", read_text(pristine / "GRADIO.DAT"));
    tools_test::write_text(data / "GUIARADIO.INS",
                           "GUIARADIO.INS 1\nGRADIO.DAT.importing\tGRADIO.DAT\nend 1 0\n");
    expect_one_side(old_side);
}

// A write cut short in the program's own transaction over a data file and its key files: the
// journals are hot and point to a multi-file journal. Recovery must leave them to SQLite.
TEST_F(Install, HotJournalsAreRolledBackNeverRemoved) {
    const fs::path dat = rt::data_file_path(gradio_layout(), data);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(dat.c_str(), &db);
        const std::string k1 = rt::key_file_path(gradio_layout(), data, 1).string();
        const std::string sql = "PRAGMA cache_size=1; ATTACH '" + k1 +
                                "' AS k1; PRAGMA k1.cache_size=1; BEGIN;"
                                "UPDATE records SET NOMBRES = 'CHANGED ' || pos;"
                                "UPDATE k1.entries SET pos = pos + 1000;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);  // mid-transaction, pages already spilled into the files
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(fs::path(dat) += "-journal"));
    // A multi-file journal that no journal names is left beside them, as a crash at commit does.
    tools_test::write_text(data / "GRADIO.DAT-mj5E6F7A8B9", "orphan");
    const std::string key_journal =
        rt::key_file_path(gradio_layout(), data, 1).string() + "-journal";
    // The key file's journal never had its header written (no page of it reached the file):
    // SQLite ignores it, and so may the multi-file journal's removal; recovery removes it too.
    if (fs::exists(key_journal)) {
        ASSERT_EQ(read_text(key_journal).front(), '\0');
    }
    expect_one_side(old_side);
    EXPECT_FALSE(fs::exists(fs::path(dat) += "-journal"));
    EXPECT_FALSE(fs::exists(key_journal));
}

// Starts a write on the database `file` in a child process, as the program's writes do, and
// stops it before its commit: killed (kill -9, a closed terminal), or held until `go` is given.
class WriteUnderWay {
  public:
    explicit WriteUnderWay(const fs::path& file, bool killed) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // Page 1 changed in the cache only: the journal holds its copy under a header
            // that is written only at the commit.
            const int rc =
                sqlite3_exec(db, "BEGIN; CREATE TABLE later(x);", nullptr, nullptr, nullptr);
            if (killed) ::kill(::getpid(), SIGKILL);
            char c = rc == SQLITE_OK ? 'W' : 'F';
            if (::write(up[1], &c, 1) != 1 || ::read(down[0], &c, 1) != 1) ::_exit(3);
            ::_exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
        if (killed) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        char c = 0;
        if (::read(from_, &c, 1) != 1 || c != 'W') ADD_FAILURE() << "the write did not begin";
    }
    ~WriteUnderWay() {
        if (pid_ > 0) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
        ::close(from_);
        ::close(to_);
    }
    // Lets the write commit; true when it did.
    bool go() {
        const char c = 'x';
        int status = -1;
        if (::write(to_, &c, 1) != 1 || ::waitpid(pid_, &status, 0) != pid_) return false;
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
};

bool zero_headed(const fs::path& journal) {
    const std::string bytes = read_text(journal);
    return !bytes.empty() && bytes.front() == '\0';
}

// A write killed before its commit leaves a journal SQLite ignores and never removes (4,616
// bytes: a zeroed header and one page): the program's open removes its own file's, check the
// rest, and the files are as before the write.
TEST_F(Install, JournalsOfWritesKilledBeforeTheirCommitAreRemoved) {
    std::vector<fs::path> journals;
    for (const rt::FileLayout* layout : {&gradio_layout(), &fecha_layout(), &estadist_layout()}) {
        const fs::path file = rt::data_file_path(*layout, data);
        WriteUnderWay(file, true);
        journals.push_back(fs::path(file) += "-journal");
        ASSERT_TRUE(zero_headed(journals.back())) << journals.back();
    }
    const fs::path key_file = rt::key_file_path(gradio_layout(), data, 2);
    WriteUnderWay(key_file, true);
    journals.push_back(fs::path(key_file) += "-journal");
    ASSERT_TRUE(zero_headed(journals.back()));
    {
        std::string buffer(gradio_layout().record_size, ' ');
        rt::IndexedFile f(gradio_layout(), buffer.data());
        f.set_directory(data);
        f.open();
        EXPECT_EQ(f.error_number(), 0) << f.error_detail();
    }
    EXPECT_FALSE(fs::exists(journals[0]));
    EXPECT_FALSE(fs::exists(journals[3]));
    EXPECT_TRUE(fs::exists(journals[1])) << "FECHA.DAT's is left for its own open or check";
    expect_one_side(old_side);
    for (const fs::path& j : journals) EXPECT_FALSE(fs::exists(j)) << j;
}

// The journal of a write still under way looks the same until the commit: an open and a
// recovery meanwhile leave it, and the write commits.
TEST_F(Install, TheJournalOfAWriteUnderWayStays) {
    const fs::path file = rt::data_file_path(fecha_layout(), data);
    const fs::path journal = fs::path(file) += "-journal";
    WriteUnderWay write(file, false);
    ASSERT_TRUE(zero_headed(journal));
    {
        std::string buffer(fecha_layout().record_size, ' ');
        rt::IndexedFile f(fecha_layout(), buffer.data());
        f.set_directory(data);
        f.open();
        EXPECT_EQ(f.error_number(), 0) << f.error_detail();
    }
    const rt::FileLayout* const layouts[] = {&gradio_layout(), &fecha_layout(), &estadist_layout()};
    EXPECT_TRUE(rt::recover_folder(data, layouts).ok());
    EXPECT_TRUE(zero_headed(journal));
    EXPECT_TRUE(write.go());
    EXPECT_FALSE(fs::exists(journal));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM later", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace
