// Opening: missing, stale, damaged and foreign files, read-only data, and rebuilding keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/bulk/bulk.h"
#include "runtime/fileset/folder_lock.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

fs::path data(const rt::TempDir& d) {
    return rt::data_file_path(layout(), d.path());
}
fs::path key(const rt::TempDir& d, int k) {
    return rt::key_file_path(layout(), d.path(), k);
}

// The files in the folder, the folder's lock files aside.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (!rt::is_folder_lock_file(e.path().filename().string()))
            names.push_back(e.path().filename());
    // The order of a directory iterator is not specified, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Open, AllPresent) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B")});
    // The data file, one file for each of the three keys, and a fifth file beside them.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"TEST.DAT", "TEST.K01", "TEST.K02",
                                                             "TEST.K03", "TEST.S01"}));
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), 0);
    EXPECT_EQ(f.file.error_text(), "");
    EXPECT_TRUE(f.file.is_open());
    EXPECT_EQ(f.file.record_count(), 2);
}

TEST(Open, MissingDataFileIsNotCreated) {
    rt::TempDir dir;
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kFileNotFound);
    EXPECT_EQ(f.file.error_text(), "FILE NOT FOUND");
    EXPECT_FALSE(f.file.is_open());
    // Opening a database with SQLite's defaults would create it, so a mistyped folder could
    // otherwise turn into an empty file.
    EXPECT_TRUE(listing(dir.path()).empty());
    // With no data there is nothing to build from, and the attempt must not leave key files
    // behind.
    f.file.build_keys();
    EXPECT_EQ(f.file.error_number(), rt::err::kFileNotFound);
    EXPECT_TRUE(listing(dir.path()).empty());
}

// Ways a key file goes bad, and the error each gives on open.
struct BadKeyCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table capture nothing and reach the files
    // only through the folder they are given.
    void (*spoil)(const rt::TempDir&);
    int expected;
};

// Two outcomes: kRebuildKeys for a key file that is missing or well formed but out of step with
// the data, kInvalidKeyFile for one that is not a key file for that key at all.
const BadKeyCase kBadKeys[] = {
    {"missing", [](const rt::TempDir& d) { fs::remove(key(d, 2)); }, rt::err::kRebuildKeys},
    {"data changed by another program",
     [](const rt::TempDir& d) { raw_sql(data(d), "UPDATE records SET NAME='Q' WHERE pos=1"); },
     rt::err::kRebuildKeys},
    {"an old copy put back",
     [](const rt::TempDir& d) {
         // Saved before the add and put back after the close: the file is sound in itself but
         // knows nothing of the fourth record.
         std::string old = file_bytes(key(d, 3));
         Open f(d.path());
         f.buf = rec("N", "", 4);
         f.file.add();
         f.file.close();
         put_bytes(key(d, 3), old);
     },
     rt::err::kRebuildKeys},
    {"key file of another data file",
     [](const rt::TempDir& d) {
         rt::TempDir other;
         // Two records here against three in the file under test, so key 1 is well formed and has
         // the right definition but belongs to other data.
         make_file(other.path(), {rec("A"), rec("B")});
         fs::copy_file(key(other, 1), key(d, 1), fs::copy_options::overwrite_existing);
     },
     rt::err::kRebuildKeys},
    {"garbage", [](const rt::TempDir& d) { put_bytes(key(d, 1), std::string(3000, 'x')); },
     rt::err::kInvalidKeyFile},
    {"empty file", [](const rt::TempDir& d) { put_bytes(key(d, 1), ""); },
     rt::err::kInvalidKeyFile},
    {"another key's file",
     [](const rt::TempDir& d) {
         fs::copy_file(key(d, 2), key(d, 1), fs::copy_options::overwrite_existing);
     },
     rt::err::kInvalidKeyFile},
    {"wrong definition",
     [](const rt::TempDir& d) {
         raw_sql(key(d, 1), "UPDATE keymeta SET definition='KEY_NAME;duplicates;NAME:T@0/6'");
     },
     rt::err::kInvalidKeyFile},
    {"an SQLite database without the tables",
     [](const rt::TempDir& d) {
         // Removed first, so that sqlite3_open() below makes a new database instead of opening the
         // real key file.
         fs::remove(key(d, 3));
         sqlite3* db = nullptr;
         sqlite3_open(key(d, 3).c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     rt::err::kInvalidKeyFile},
    {"invalid wins over missing",
     [](const rt::TempDir& d) {
         // A missing key 1 alone would ask for a rebuild; the junk in key 3 has to decide the
         // result, although it comes later in key order.
         fs::remove(key(d, 1));
         put_bytes(key(d, 3), "junk");
     },
     rt::err::kInvalidKeyFile},
};

class BadKeyFile : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(BadKeyFile, OpenReportsItAndRebuildMendsIt) {
    const BadKeyCase& c = GetParam();
    SCOPED_TRACE(c.what);
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("B", "G", 2), rec("C", "", 3)});
    c.spoil(dir);
    // Taken after the spoiling, because some cases change the data itself; the rebuild is then
    // measured against the data as it found it.
    auto before = contents(dir.path());
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), c.expected) << f.file.error_detail();
    EXPECT_FALSE(f.file.error_text().empty());
    // The separate checker has to notice the damage too, not only open.
    EXPECT_FALSE(rt::check_file(layout(), dir.path()).consistent());
    if (c.expected == rt::err::kRebuildKeys) {
        // The data file stays open for the rebuild; reads by key wait for it.
        EXPECT_TRUE(f.file.is_open());
        f.file.set_start(KEY_NAME);
        EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys);
    } else {
        // An invalid key file leaves nothing open, and yet build_keys() below has to work from
        // this state and end with the file open.
        EXPECT_FALSE(f.file.is_open());
    }
    f.file.build_keys();
    ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    EXPECT_TRUE(f.file.is_open());
    // Reads through the rebuilt key at once, without opening the file again.
    f.file.set_start(KEY_NAME);
    f.file.next();
    EXPECT_EQ(f.file.error_number(), 0);
    f.file.close();
    // A rebuild may write key files only; the records must come out as they were.
    EXPECT_EQ(contents(dir.path()), before);
    rt::CheckResult check = rt::check_file(layout(), dir.path());
    EXPECT_TRUE(check.consistent()) << (check.problems.empty() ? "" : check.problems[0]);
    // A fresh open shows that the repair is on disk and not just in the first object.
    Open again(dir.path());
    EXPECT_EQ(again.file.error_number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadKeyFile, ::testing::ValuesIn(kBadKeys),
                         rt::test::NameFromWhat{});

TEST(Open, DataFileOfAnotherKindIsInvalid) {
    rt::TempDir dir;
    // Without SQLite's header this is no database at all, unlike the two cases in the next test.
    put_bytes(data(dir), std::string(5000, 'z'));
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kInvalidDataFile);
    EXPECT_FALSE(f.file.is_open());
}

TEST(Open, EmptyOrForeignDataFileIsInvalidNotEmpty) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A")});
    // SQLite takes a file of no bytes for a valid empty database, so the open has to refuse it by
    // a check of its own; otherwise lost data would look like a file without records.
    put_bytes(data(dir), "");  // cut to nothing, say by a full disk
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kInvalidDataFile);
    EXPECT_EQ(file_bytes(data(dir)), "");  // left as found

    fs::remove(data(dir));
    sqlite3* db = nullptr;  // a database another program made, without our tables
    sqlite3_open(data(dir).c_str(), &db);
    // The table has the expected name and even a NAME column, so finding a table called records is
    // not enough to accept the file.
    sqlite3_exec(db, "CREATE TABLE records(pos INTEGER PRIMARY KEY, NAME TEXT)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    // Opens again with the same object, which must recover from the failed open before it.
    f.file.open();
    EXPECT_EQ(f.file.error_number(), rt::err::kInvalidDataFile);
}

TEST(Open, DataFileWithAnotherLayoutIsInvalid) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A")});
    // The tables are intact and only the stored description differs; reading such records with
    // this program's layout would mix up their fields.
    raw_sql(data(dir), "UPDATE meta SET value='record 16;NAME:T@0/5' WHERE name='signature'");
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kInvalidDataFile);
    EXPECT_EQ(f.file.error_text(), "INVALID DATA FILE");
}

TEST(BuildKeys, DuplicateInUniqueKeyLeavesKeyFilesUnchanged) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B"), rec("C")});
    raw_sql(data(dir), "UPDATE records SET NAME='a' WHERE pos=3");  // another program
    // Copied after the change to the data and before the build, so any write by the failed rebuild
    // shows. Two keys are compared because a rebuild that stopped halfway could have replaced one
    // of them.
    std::string k1 = file_bytes(key(dir, 1)), k2 = file_bytes(key(dir, 2));
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys);
    f.file.build_keys();
    EXPECT_EQ(f.file.error_number(), rt::err::kDuplicateKey);
    EXPECT_EQ(f.file.error_text(), "CREATES DUPLICATE KEY");
    // Record 3 now holds a, which folds to the A of record 1; the message has to name both so that
    // the user can find them.
    EXPECT_NE(f.file.error_detail().find("records 1 and 3"), std::string::npos)
        << f.file.error_detail();
    f.file.close();
    EXPECT_EQ(file_bytes(key(dir, 1)), k1);
    EXPECT_EQ(file_bytes(key(dir, 2)), k2);
    // The same five files as after make_file().
    EXPECT_EQ(listing(dir.path()).size(), 5u);  // no temporary file left
}

// A data file that cannot be written opens read-only: reads work, writes give 5.
void read_only_checks(const fs::path& dir) {
    Open f(dir);
    EXPECT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    f.file.set_start(KEY_NAME);
    f.file.next();
    EXPECT_EQ(f.name(), "A");
    f.buf = rec("N");
    f.file.add();
    EXPECT_EQ(f.file.error_number(), rt::err::kAccessDenied);
    EXPECT_EQ(f.file.error_text(), "ACCESS DENIED");
    // Reading a record still works and gives rewrite() and remove() a current one, so their errors
    // come from the missing permission and not from a missing record.
    f.file.get(1);
    f.file.rewrite();
    EXPECT_EQ(f.file.error_number(), rt::err::kAccessDenied);
    f.file.remove();
    EXPECT_EQ(f.file.error_number(), rt::err::kAccessDenied);
    f.file.build_keys();
    EXPECT_EQ(f.file.error_number(), rt::err::kAccessDenied);
}

// Runs `checks` as an ordinary user: directly, or in a child process when running as the
// superuser (who may read and write anywhere). False when that cannot be arranged.
bool as_ordinary_user(const fs::path& dir, void (*checks)(const fs::path&)) {
    if (::geteuid() != 0) {
        checks(dir);
        return true;
    }
    // To reach the folder another user needs search permission on its parent as well.
    fs::permissions(dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The group goes first: once the user is no longer the superuser the process may not
        // change its group. Status 3 is kept for a failed switch, so that it can be told from
        // failed checks.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // Failed expectations are recorded in the child's memory only, so they travel back as exit
        // status 1.
        checks(dir);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Status 3 makes the caller skip its test; statuses 0 and 1 go on to the expectation below.
    if (!WIFEXITED(st) || WEXITSTATUS(st) == 3) return false;
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the checks failed in the child";
    return true;
}

// No write bit for anyone; on a folder the exec bit is the right to reach the files in it.
const fs::perms kReadAndSearch = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

TEST(Open, ReadOnlyFolder) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B")});
    std::string before = file_bytes(data(dir)) + file_bytes(key(dir, 1));
    // The folder alone changes and the files keep their modes. A rollback journal is a new file
    // beside the database, so where none can be created no write can go through.
    fs::permissions(dir.path(), kReadAndSearch);
    if (!as_ordinary_user(dir.path(), read_only_checks)) GTEST_SKIP() << "no ordinary user";
    EXPECT_EQ(file_bytes(data(dir)) + file_bytes(key(dir, 1)), before);
}

TEST(Open, UnreadableKeyFileIsAccessDenied) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A")});
    // Only this key file is closed to reading; the next two lines open up the folder and the data
    // file, so nothing else there explains the refusal.
    fs::permissions(key(dir, 2), fs::perms::none);
    fs::permissions(dir.path(), kReadAndSearch, fs::perm_options::add);
    fs::permissions(data(dir), fs::perms::all);
    // Captures nothing, so it converts to the function pointer that as_ordinary_user() takes.
    auto checks = [](const fs::path& d) {
        Open f(d);
        EXPECT_EQ(f.file.error_number(), rt::err::kAccessDenied) << f.file.error_detail();
        EXPECT_FALSE(f.file.is_open());
    };
    if (!as_ordinary_user(dir.path(), checks)) GTEST_SKIP() << "no ordinary user";
}

}  // namespace
}  // namespace isam_test

namespace isam_test {
namespace {

// A file left in WAL mode by another program is put back to a rollback journal on open, since
// writes over several files are atomic only with one.
TEST(Open, KeyFileInWalModeGetsARollbackJournal) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B")});
    fs::path k2 = rt::key_file_path(layout(), dir.path(), 2);
    raw_sql(k2, "PRAGMA journal_mode=WAL");
    // Bytes 18 and 19 of an SQLite header give the write and read format: 1 for a rollback
    // journal, 2 for WAL.
    ASSERT_EQ(file_bytes(k2)[18], 2);  // the header's WAL marker
    {
        // The block ends the life of f, so the header and the folder are looked at after the file
        // is let go.
        Open f(dir.path());
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
        // The add writes to the data and to keys together, the kind of write that needs the
        // rollback journal.
        f.buf = rec("C", "G");
        f.file.add();
        EXPECT_EQ(f.file.error_number(), 0);
    }
    EXPECT_EQ(file_bytes(k2)[18], 1);
    // A leftover -wal file could still hold changes, so the return to a rollback journal has to
    // remove it.
    EXPECT_FALSE(fs::exists(k2.string() + "-wal"));
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
}

// Closing releases the file for other programs.
TEST(Open, CloseLetsAnotherProgramWrite) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A")});
    Open f(dir.path());
    f.file.set_start(KEY_NAME);
    f.file.next();
    // Closed straight after a read: a read left unfinished would keep its shared lock, and the
    // other connection's update would then fail as busy.
    f.file.close();
    EXPECT_NO_THROW(
        raw_sql(rt::data_file_path(layout(), dir.path()), "UPDATE records SET NUM=5 WHERE pos=1"));
}

}  // namespace
}  // namespace isam_test
