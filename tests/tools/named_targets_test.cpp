// The tool writes only where it is told: into devices and FIFOs straight, through symbolic
// links (the link stays, its target changes), and renames only over regular files; a closed
// pipe for its messages is an error it survives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/isam/fixture.h"
#include "tests/support/folder_checks.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::files_in;
using tools_test::read_text;
using tools_test::run;
using tools_test::write_text;

class NamedTargets : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    fs::path data = tmp.path() / "data";
    void SetUp() override {
        ASSERT_EQ(run({"demo", "--dir", data.string(), "--operators", "30"}).code, 0);
    }
    std::string exported() {
        const fs::path p = tmp.path() / "plain.csv";
        EXPECT_EQ(run({"export", "--dir", data.string(), "--guide", p.string()}).code, 0);
        return read_text(p);
    }
    bool is_link(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }
};

TEST_F(NamedTargets, ExportWritesThroughALinkAndKeepsIt) {
    const std::string csv = exported();
    fs::create_directory(tmp.path() / "real");
    const fs::path target = tmp.path() / "real" / "guide.csv";
    write_text(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = tmp.path() / "guide.csv";
    fs::create_symlink(target, link);
    const fs::path dangling = tmp.path() / "later.csv";
    fs::create_symlink(tmp.path() / "real" / "later.csv", dangling);

    ASSERT_EQ(run({"export", "--dir", data.string(), "--guide", link.string()}).code, 0);
    ASSERT_EQ(run({"export", "--dir", data.string(), "--guide", dangling.string()}).code, 0);
    EXPECT_TRUE(is_link(link));
    EXPECT_TRUE(is_link(dangling));
    EXPECT_TRUE(read_text(target) == csv);
    EXPECT_TRUE(read_text(tmp.path() / "real" / "later.csv") == csv);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(files_in(tmp.path() / "real"), (std::vector<std::string>{"guide.csv", "later.csv"}));
}

TEST_F(NamedTargets, ExportWritesStraightIntoAFifo) {
    const std::string csv = exported();
    const fs::path fifo = tmp.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return read_text(fifo); });
    const auto r = run({"export", "--dir", data.string(), "--guide", fifo.string()});
    // A tool that never opened the FIFO leaves the reader waiting: let it go.
    if (reader.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(reader.get() == csv);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced by a file";
    EXPECT_EQ(files_in(tmp.path()), (std::vector<std::string>{"data", "pipe", "plain.csv"}));
}

TEST_F(NamedTargets, RebuildAndImportKeepLinkedDataAndKeyFiles) {
    // The guide's data file and two of its key files live elsewhere, linked into the folder.
    const fs::path store = tmp.path() / "store";
    fs::create_directory(store);
    std::vector<fs::path> linked = {rt::data_file_path(gradio_layout(), data),
                                    rt::key_file_path(gradio_layout(), data, GRA_KEY_SENAL),
                                    rt::key_file_path(gradio_layout(), data, GRA_KEY_ZONA)};
    for (const fs::path& p : linked) {
        fs::rename(p, store / p.filename());
        fs::create_symlink(store / p.filename(), p);
    }
    const std::string before = exported();

    fs::remove(store / linked[1].filename());  // a key file lost behind its link
    auto r = run({"rebuild", "--dir", data.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const fs::path& p : linked) EXPECT_TRUE(is_link(p)) << p;
    EXPECT_TRUE(fs::exists(store / linked[1].filename()));
    EXPECT_EQ(run({"check", "--dir", data.string()}).code, 0);

    const fs::path csv = tmp.path() / "new.csv";
    write_text(csv, "SENAL,ZONA,SUFIJO\nQA1A,1,A\nQA2B,2,B\n");
    r = run({"import", "--dir", data.string(), "--replace", "--guide", csv.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const fs::path& p : linked) EXPECT_TRUE(is_link(p)) << p;
    r = run({"check", "--dir", data.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(exported(), before);
    // Nothing staged is left beside the link targets either.
    EXPECT_EQ(files_in(store),
              (std::vector<std::string>{"GRADIO.DAT", "GRADIO.K01", "GRADIO.K07"}));
}

// Runs the tool binary with its standard output and error going into a pipe nobody reads.
int run_into_closed_pipe(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    ::close(fds[0]);  // the reader has gone before the first write
    const pid_t child = tools_test::spawn(args, fds[1], fds[1]);
    ::close(fds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(NamedTargets, AClosedPipeIsAnErrorNotTheEnd) {
    const fs::path csv = tmp.path() / "new.csv";
    write_text(csv, "SENAL,ZONA,SUFIJO\nQA1A,1,A\n");
    int status = run_into_closed_pipe(
        {GUIARADIO_DATA, "import", "--dir", data.string(), "--replace", "--guide", csv.string()});
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run({"check", "--dir", data.string()}).code, 0);
    // Output into that pipe ends the tool quietly, as the standard tools end (see
    // closed_pipe_test.cpp); what it had done stays sound.
    status =
        run_into_closed_pipe({GUIARADIO_DATA, "export", "--dir", data.string(), "--guide", "-"});
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(run({"check", "--dir", data.string()}).code, 0);
}

// Output named after one of the guide's own files, by whatever spelling or link, is refused and
// the guide stays as it was: writing there would overwrite what the tool reads.
TEST_F(NamedTargets, OutputOntoAFileOfTheGuideIsRefused) {
    const std::string before = exported();
    fs::create_symlink(data / "GRADIO.K03", tmp.path() / "k03-link");
    fs::create_hard_link(data / "FECHA.DAT", tmp.path() / "fecha-hard");
    fs::create_directory(data / "sub");
    struct Case {
        std::vector<std::string> args;  // after --dir D
        std::string file;               // the guide's file it names
    };
    const std::string d = data.string();
    for (const Case& c : std::vector<Case>{
             {{"print", "--output", d + "/GRADIO.DAT"}, "GRADIO.DAT"},
             {{"print", "--output", d + "/sub/../GRADIO.S01"}, "GRADIO.S01"},
             {{"print", "--format", "text", "--output", (tmp.path() / "k03-link").string()},
              "GRADIO.K03"},
             {{"export", "--guide", d + "/./GRADIO.DAT"}, "GRADIO.DAT"},
             {{"export", "--stats", (tmp.path() / "fecha-hard").string()}, "FECHA.DAT"},
             {{"export", "--guide", d + "/ESTADIST.K02"}, "ESTADIST.K02"},
         }) {
        std::vector<std::string> args{c.args[0], "--dir", d};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        SCOPED_TRACE(args.back());
        const std::vector<std::string> names = files_in(data);
        const tools_test::ToolResult r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("is " + c.file + ", a file of the guide"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(data), names);
        EXPECT_EQ(run({"check", "--dir", d}).code, 0);
        EXPECT_EQ(exported(), before);
    }
}

// Nor onto any other file the folder keeps, there already or not yet: the lock files, the install
// record, a journal, a multi-file journal, a file staged by an import; by name, link or hard link.
TEST_F(NamedTargets, OutputOntoAnotherFileOfTheFolderIsRefused) {
    const std::string before = exported();
    const std::string d = data.string();
    fs::create_hard_link(data / "GUIARADIO.LCK", tmp.path() / "lock-hard");
    fs::create_symlink(data / "GRADIO.DAT-journal", tmp.path() / "journal-link");
    struct Case {
        std::vector<std::string> args;  // after --dir D
        std::string file;               // the folder's file it names
    };
    for (const Case& c : std::vector<Case>{
             {{"export", "--guide", d + "/GUIARADIO.RUN"}, "GUIARADIO.RUN"},
             {{"export", "--stats", (tmp.path() / "lock-hard").string()}, "GUIARADIO.LCK"},
             {{"export", "--guide", d + "/GUIARADIO.INS"}, "GUIARADIO.INS"},
             {{"export", "--guide", d + "/GRADIO.DAT-mj0A1B2C3D"}, "GRADIO.DAT-mj0A1B2C3D"},
             {{"export", "--stats", d + "/ESTADIST.K03-journal"}, "ESTADIST.K03-journal"},
             {{"print", "--output", d + "/GUIARADIO.LCK"}, "GUIARADIO.LCK"},
             {{"print", "--output", d + "/GRADIO.DAT-journal"}, "GRADIO.DAT-journal"},
             {{"print", "--format", "text", "--output", (tmp.path() / "journal-link").string()},
              "GRADIO.DAT-journal"},
             {{"print", "--output", d + "/sub/../GRADIO.S01.importing"}, "GRADIO.S01.importing"},
         }) {
        std::vector<std::string> args{c.args[0], "--dir", d};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        SCOPED_TRACE(args.back());
        fs::create_directories(data / "sub");
        const std::vector<std::string> was = rt::test::folder_state(data);
        const tools_test::ToolResult r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("is " + c.file + ", a file of the guide"), std::string::npos) << r.err;
        EXPECT_EQ(rt::test::folder_state(data), was);
        EXPECT_EQ(exported(), before);
    }
}

// The symptom: an export over the in-use lock replaced it, so a rebuild no longer saw the
// program that had the files open and went ahead without --force.
TEST_F(NamedTargets, TheInUseLockStaysTheOneTheProgramHolds) {
    std::string record(gradio_layout().record_size, ' ');
    rt::IndexedFile program(gradio_layout(), record.data());
    program.set_directory(data);
    program.open();
    ASSERT_EQ(program.error_number(), 0) << program.error_detail();
    const fs::path run_lock = data / "GUIARADIO.RUN";
    EXPECT_EQ(run({"export", "--dir", data.string(), "--guide", run_lock.string()}).code, 1);
    const tools_test::ToolResult r = run({"rebuild", "--dir", data.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("are open in guiaradio"), std::string::npos) << r.err;
    program.close();
}

}  // namespace
