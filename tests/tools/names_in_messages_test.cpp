// The tool's messages name what the user gave: the version, and never the temporary name a file
// is built under.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "data/records.h"
#include "product/version.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/isam/fixture.h"
#include "tests/support/version_text.h"
#include "tests/tools/tool_run.h"
#include "tools/commands.h"
#include "tools/data_files.h"

namespace {

using tools_test::run;

TEST(NamesInMessages, VersionIsTheProductsVersion) {
    const auto r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(rt::test::version_text_fault(r.out, "guiaradio-data"), "");
    EXPECT_EQ(r.err, "");
}

// The folder "missing" is not created first, so the export fails while creating its output, after
// the guide itself was set up successfully.
TEST(NamesInMessages, ExportNamesTheFileAskedFor) {
    rt::TempDir dir;
    ASSERT_EQ(run({"demo", "--dir", dir.path().string(), "--operators", "3"}).code, 0);
    const std::string target = (dir.path() / "missing" / "g.csv").string();
    const auto r = run({"export", "--dir", dir.path().string(), "--guide", target});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot create '" + target + "': No such file or directory"),
              std::string::npos)
        << r.err;
    // The suffix of a name used while writing must not show up, even though the failure may
    // concern that file and not the target.
    EXPECT_EQ(r.err.find(".part"), std::string::npos) << r.err;
}

// A file the tool cannot open or create is named, quoted, with the system's reason.
TEST(NamesInMessages, FilesThatCannotBeOpenedOrCreatedWithTheReason) {
    rt::TempDir dir;
    const std::string d = dir.path().string();
    ASSERT_EQ(run({"demo", "--dir", d, "--operators", "3"}).code, 0);
    const std::string missing = d + "/missing/x";
    // An ordinary file used as a parent folder: creating "plain/sub" below it fails with "Not a
    // directory", while the "missing" paths fail with "No such file or directory".
    tools_test::write_text(dir.path() / "plain", "");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"import", "--dir", d, "--guide", missing, "--replace"},
         "import: cannot open '" + missing + "': No such file or directory"},
        {{"print", "--dir", d, "--output", missing},
         "print: cannot create '" + missing + "': No such file or directory"},
        {{"export", "--dir", d, "--stats", missing},
         "export: cannot create '" + missing + "': No such file or directory"},
        {{"demo", "--dir", d + "/plain/sub"},
         "demo: cannot create folder '" + d + "/plain/sub': Not a directory"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        // The tool runs inside this process here, so its messages are caught by swapping the
        // buffer of std::cerr. The old buffer goes back before the checks and before `err` is
        // destroyed, otherwise std::cerr would keep a dangling pointer.
        auto* old = std::cerr.rdbuf(err.rdbuf());
        const int code = tools::run_tool(c.args);
        std::cerr.rdbuf(old);
        EXPECT_EQ(code, 1) << c.message;
        EXPECT_NE(err.str().find("guiaradio-data " + c.message), std::string::npos) << err.str();
    }
}

// Both temporary names sit in one detail text, at its start and at its end, so describe() must
// replace each occurrence and leave the words between them alone.
TEST(NamesInMessages, AFileBuiltAsideIsNamedAsTheFileItBecomes) {
    const std::string k01 = rt::temp_path_for("GRADIO.K01").string();
    const std::string s01 = rt::temp_path_for("GRADIO.S01").string();
    const rt::Status s{10, "DISK I/O ERROR", k01 + ": disk I/O error; " + s01};
    EXPECT_EQ(tools::describe(gradio_layout(), s),
              "GRADIO.DAT: DISK I/O ERROR (GRADIO.K01: disk I/O error; GRADIO.S01)");
    // A detail without a temporary name must come through unchanged, including its colon.
    const rt::Status plain{40, "CREATES DUPLICATE KEY", "KEY_SENAL: records 1 and 2"};
    EXPECT_EQ(tools::describe(gradio_layout(), plain),
              "GRADIO.DAT: CREATES DUPLICATE KEY (KEY_SENAL: records 1 and 2)");
}

// Covers both ways a staged change can fail: abandon() reports a status whose detail carries the
// staging suffix, and install() finds no staged files. Both write to the same captured stream, so
// the last check holds for both messages.
TEST(NamesInMessages, AFailedStagingNamesTheDataFileNotItsTemporaryName) {
    rt::TempDir dir;
    const tools::Staging staging{"import", dir.path(), ".importing"};
    const rt::Status failed{10, "DISK FULL", "GRADIO.DAT.importing: database or disk is full"};
    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    staging.abandon(gradio_layout(), failed, {});
    const rt::FileLayout* const stats[] = {&estadist_layout()};
    EXPECT_FALSE(staging.install(stats));  // nothing staged to install
    std::cerr.rdbuf(old);
    EXPECT_NE(err.str().find("GRADIO.DAT: DISK FULL (GRADIO.DAT: database or disk is full)"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("ESTADIST.K01"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find(".importing"), std::string::npos) << err.str();
}

}  // namespace
