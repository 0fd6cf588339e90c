// The tool's command line: usage errors, help, and check/rebuild on damaged key files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/support/version_text.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run;

// Each case passes its arguments without the program name and must give exit code 2 with its
// message somewhere in stderr. Text around the message is free to change, because the test looks
// for a substring and not for the whole output.
TEST(Commands, UsageErrorsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The word after an option that takes a value is that value even when it starts with a dash:
    // `-5` after `--operators` is reported as a bad number, and `-` after `--guide` counts as
    // standard output. Standing alone, `-x` and `-strict` are unknown options, while a bare `-` is
    // an argument.
    const Case cases[] = {
        {{}, "Usage: guiaradio-data <command>"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"import", "--bogus"}, "unknown option '--bogus'"},
        {{"import", "--dir"}, "option '--dir' needs a value"},
        {{"import", "--guide", "a", "--guide", "b"}, "option '--guide' given twice"},
        {{"import", "file.csv"}, "unexpected argument 'file.csv'"},
        {{"import", "-x"}, "unknown option '-x'"},
        {{"check", "-strict"}, "unknown option '-strict'"},
        {{"print", "-"}, "unexpected argument '-'"},
        {{"import", "--dir", "."}, "nothing to import"},
        {{"import", "--date", "2001-02-30"}, "--date: FECHA: '2001-02-30' is not a date"},
        {{"import", "--replace=yes", "--date", "2001-01-01"}, "'--replace' takes no value"},
        {{"export"}, "nothing to export"},
        {{"export", "--guide", "-", "--stats", "-"}, "only one table can go to standard output"},
        {{"check", "--guide", "x"}, "unknown option '--guide'"},
        {{"rebuild", "extra"}, "unexpected argument 'extra'"},
        {{"demo", "--operators", "abc"}, "--operators: 'abc' is not a number"},
        {{"demo", "--operators", "-5"}, "--operators: '-5' is not a number"},
        {{"demo", "--operators", "99999999"}, "--operators: '99999999' is not a number"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        // run_tool writes to std::cout and std::cerr of the test process, so their buffers are
        // swapped for local ones. The old buffers must go back before the iteration ends: `out`
        // and `err` are destroyed there, and the global streams would be left pointing at dead
        // buffers.
        auto* old_out = std::cout.rdbuf(out.rdbuf());
        auto* old_err = std::cerr.rdbuf(err.rdbuf());
        const int code = tools::run_tool(c.args);
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
        EXPECT_EQ(code, 2) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

// Every help, the tool's own and each command's, ends with where to report problems.
TEST(Commands, EveryCommandHasHelp) {
    for (const auto& c : tools::commands()) {
        const auto r = run({std::string(c.name), "--help"});
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_EQ(r.out.rfind("Usage: guiaradio-data " + std::string(c.name), 0), 0u) << r.out;
        EXPECT_EQ(rt::test::help_ending_fault(r.out), "") << c.name;
        EXPECT_TRUE(r.err.empty());
    }
    const auto r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(rt::test::help_ending_fault(r.out), "");
    for (const auto& c : tools::commands())
        EXPECT_NE(r.out.find("  " + std::string(c.name) + " "), std::string::npos) << c.name;
}

TEST(Commands, CheckNamesTheDamageAndRebuildMendsIt) {
    rt::TempDir dir;
    const auto d = dir.path().string();
    ASSERT_EQ(run({"demo", "--dir", d, "--operators", "50"}).code, 0);
    EXPECT_EQ(run({"check", "--dir", d}).code, 0);

    // Two kinds of damage at once: one key file of GRADIO is missing, and the commune key file of
    // ESTADIST is replaced by its region key file. The second file exists and is intact in itself,
    // so check has to notice that its contents do not belong to that key.
    std::filesystem::remove(rt::key_file_path(gradio_layout(), dir.path(), GRA_KEY_NOM));
    std::filesystem::copy_file(rt::key_file_path(estadist_layout(), dir.path(), EST_KEY_REGION),
                               rt::key_file_path(estadist_layout(), dir.path(), EST_KEY_COMUNA),
                               std::filesystem::copy_options::overwrite_existing);
    auto r = run({"check", "--dir", d});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("check: GRADIO.DAT: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("check: ESTADIST.DAT: "), std::string::npos) << r.err;
    // The table left alone is still reported as good, so check goes through the tables after
    // finding damage and does not stop at the first one. Its good news goes to stderr as well.
    EXPECT_NE(r.err.find("FECHA.DAT: data and key files agree"), std::string::npos) << r.err;

    r = run({"rebuild", "--dir", d});
    EXPECT_EQ(r.code, 0) << r.err;
    r = run({"check", "--dir", d});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(Commands, CheckAndRebuildOfAFolderWithoutDataFiles) {
    rt::TempDir dir;
    for (const char* cmd : {"check", "rebuild"}) {
        const auto r = run({cmd, "--dir", dir.path().string()});
        EXPECT_EQ(r.code, 1) << cmd;
        // The folder is named once, not each of the three files.
        EXPECT_EQ(r.err, "guiaradio-data " + std::string(cmd) + ": no guide in folder '" +
                             dir.path().string() + "': GRADIO.DAT missing\n");
    }
    EXPECT_TRUE(tools_test::files_in(dir.path()).empty());
}

TEST(Commands, RebuildRefusesADuplicateThatAnotherToolStored) {
    rt::TempDir dir;
    ASSERT_EQ(run({"demo", "--dir", dir.path().string(), "--operators", "10"}).code, 0);
    // Another SQLite tool gives the second operator the first one's call sign.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(rt::data_file_path(gradio_layout(), dir.path()).c_str(), &db),
              SQLITE_OK);
    // lower() changes the letter case of the copy, so the two call signs need not be equal byte
    // for byte. Rebuild is still expected to call them duplicates, which means that the key
    // compares without regard to case.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE records SET SENAL = (SELECT lower(SENAL) FROM records WHERE "
                           "pos = 1) WHERE pos = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The connection is closed before the tool runs, so that the tool does not share the file with
    // a second open handle.
    sqlite3_close(db);

    auto r = run({"check", "--dir", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    r = run({"rebuild", "--dir", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("rebuild: GRADIO.DAT: CREATES DUPLICATE KEY"), std::string::npos) << r.err;
    // A refusal for one table does not keep the others from being rebuilt; the exit code is 1 all
    // the same.
    EXPECT_NE(r.err.find("ESTADIST.DAT: key files rebuilt"), std::string::npos) << r.err;
}

}  // namespace
