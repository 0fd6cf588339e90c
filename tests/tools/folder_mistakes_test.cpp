// A folder that is missing, a file given as the folder, and a folder without a guide are named as
// such, in one line, by every command that reads the guide; nothing is made there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::run;

struct Command {
    const char* name;
    std::vector<std::string> args;  // after the command and --dir D
    int status;                     // its exit status for a folder mistake
};

const Command kCommands[] = {
    {"check", {}, 1},
    {"rebuild", {}, 1},
    {"export", {"--guide", "-"}, 1},
    {"find", {"nunez"}, 2},
    {"print", {"--format", "text"}, 1},
};

struct Mistake {
    const char* name;
    std::string (*make)(const fs::path& tmp);  // the folder to name
    std::string message;                       // after "guiaradio-data CMD: ", with D for it
};

const Mistake kMistakes[] = {
    {"Missing", [](const fs::path& tmp) { return (tmp / "nowhere").string(); },
     "folder 'D' does not exist"},
    {"AFile",
     [](const fs::path& tmp) {
         tools_test::write_text(tmp / "guide.csv", "SENAL\n");
         return (tmp / "guide.csv").string();
     },
     "'D' is not a folder"},
    {"NoGuide",
     [](const fs::path& tmp) {
         fs::create_directory(tmp / "empty");
         return (tmp / "empty").string();
     },
     "no guide in folder 'D': GRADIO.DAT missing"},
};

std::string with_folder(std::string message, const std::string& dir) {
    message.replace(message.find('D'), 1, dir);
    return message;
}

TEST(FolderMistakes, EachCommandNamesTheFolderOnce) {
    for (const Command& c : kCommands) {
        for (const Mistake& m : kMistakes) {
            SCOPED_TRACE(std::string(c.name) + " " + m.name);
            rt::TempDir tmp;
            const std::string dir = m.make(tmp.path());
            std::vector<std::string> args = {c.name, "--dir", dir};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto r = run(args);
            EXPECT_EQ(r.code, c.status);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "guiaradio-data " + std::string(c.name) + ": " +
                                 with_folder(m.message, dir) + "\n");
            if (fs::is_directory(dir)) {
                EXPECT_TRUE(tools_test::files_in(dir).empty());
            }
        }
    }
}

// import and demo make the guide, so only the folder itself can be wrong (demo makes a missing
// one).
TEST(FolderMistakes, ImportAndDemoNameAFileGivenAsTheFolder) {
    rt::TempDir tmp;
    tools_test::write_text(tmp.path() / "g.csv", "SENAL\n");
    const std::string file = (tmp.path() / "g.csv").string();
    const auto r = run({"demo", "--dir", file, "--operators", "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "guiaradio-data demo: '" + file + "' is not a folder\n");
}

TEST(FolderMistakes, ImportNamesAMissingFolderOrAFile) {
    rt::TempDir tmp;
    tools_test::write_text(tmp.path() / "g.csv", "SENAL,ZONA,SUFIJO\nQA3ABC,3,ABC\n");
    for (const Mistake& m : kMistakes) {
        if (std::string(m.name) == "NoGuide") continue;
        SCOPED_TRACE(m.name);
        const std::string dir = m.make(tmp.path());
        const auto r = run({"import", "--dir", dir, "--guide", (tmp.path() / "g.csv").string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "guiaradio-data import: " + with_folder(m.message, dir) + "\n");
    }
}

}  // namespace
