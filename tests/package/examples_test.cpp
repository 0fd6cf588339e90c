// Every example of the README and the manual pages works. The command lines each shows are run
// in the order shown, every block (or command quoted in the text) as one bash script started in
// the folder of the demo guide, ~/guide of a home folder of its own, which also holds a list of
// operators, operators.csv (the guide's export); each must succeed. A block of CSV named as a
// file ("Example guide file `g.csv`:") is written there as that file; one not named is imported
// into a new folder. guiaradio itself needs a terminal and lp a printer: in their place stand a
// guiaradio that runs the real one without a terminal (it must refuse for that reason alone,
// having taken the arguments) and then checks the folder it would open, and an lp that checks
// that the file it would print is there and not empty.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/isam/fixture.h"

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string where;   // the document and line, for messages
    std::string script;  // the command lines, or the file's text
    std::string file;    // the name a CSV block is written to; empty for commands
    bool csv = false;    // a CSV block without a name: imported into a new folder
};

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A command line of an example, as opposed to a synopsis with placeholders ([--dir D], WORD...,
// <version>), a setting, or a build command.
bool is_command(const std::string& line) {
    static const std::regex placeholder(R"(\[|<|\.\.\.|(^| )[A-Z]( |$))");
    const bool ours = line == "guiaradio" || starts_with(line, "guiaradio ") ||
                      starts_with(line, "guiaradio-data ") || starts_with(line, "mkdir ") ||
                      starts_with(line, "cd ") || starts_with(line, "lp ");
    return ours && !std::regex_search(line, placeholder);
}

// A line of a code block without the comment at its end ("make run     # builds ...").
std::string without_comment(const std::string& line) {
    const auto at = line.find("  #");
    std::string out = at == std::string::npos ? line : line.substr(0, at);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool is_csv_header(const std::string& line) {
    return starts_with(line, "SENAL,") || starts_with(line, "CAMPO2,") || starts_with(line, "LIC,");
}

std::vector<Example> readme_examples(const std::string& path) {
    const auto lines = lines_of(path);
    std::vector<Example> out;
    static const std::regex inline_command("`(guiaradio(-data)? [^`]+)`");
    static const std::regex named_file("`([A-Za-z0-9_.-]+\\.[a-z]+)`:$");
    std::string paragraph_end;  // the last line of text before a block
    for (std::size_t i = 0; i < lines.size();) {
        const std::string& line = lines[i];
        if (!starts_with(line, "    ") || !(i == 0 || lines[i - 1].empty())) {
            for (std::sregex_iterator m(line.begin(), line.end(), inline_command), end; m != end;
                 ++m) {
                const std::string command = (*m)[1];
                if (is_command(command))
                    out.push_back({path + ":" + std::to_string(i + 1), command + "\n", "", false});
            }
            if (!line.empty()) paragraph_end = line;
            ++i;
            continue;
        }
        Example block{path + ":" + std::to_string(i + 1), "", "", false};
        std::smatch name;
        const bool file = std::regex_search(paragraph_end, name, named_file);
        if (file) block.file = name[1];
        bool commands = false;
        for (; i < lines.size() && starts_with(lines[i], "    "); ++i) {
            const std::string text = lines[i].substr(4);
            if (file) {
                block.script += text + "\n";
            } else if (is_command(without_comment(text))) {
                block.script += without_comment(text) + "\n";
                commands = true;
            }
        }
        if (file || commands) out.push_back(block);
        paragraph_end.clear();
    }
    return out;
}

// A line of a manual page's example as it reads on the page.
std::string unescaped(const std::string& roff) {
    std::string out;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            out += roff[i];
            continue;
        }
        const char c = roff[++i];
        if (c == '-') {
            out += '-';
        } else if (c == 'e') {
            out += '\\';
        } else if (c != '&') {  // \& is nothing; anything else stays as it was written
            out += '\\';
            out += c;
        }
    }
    return out;
}

std::vector<Example> manual_examples(const std::string& path) {
    const auto lines = lines_of(path);
    std::vector<Example> out;
    bool in_examples = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (starts_with(lines[i], ".SH ")) in_examples = lines[i] == ".SH EXAMPLES";
        if (!in_examples || lines[i] != ".nf") continue;
        Example block{path + ":" + std::to_string(i + 2), "", "", false};
        std::vector<std::string> text;
        for (++i; i < lines.size() && lines[i] != ".fi"; ++i) {
            std::string line = unescaped(lines[i]);
            if (!text.empty() && !text.back().empty() && text.back().back() == '\\') {
                text.back().pop_back();
                while (starts_with(line, " ")) line.erase(0, 1);
                text.back() += line;
            } else {
                text.push_back(line);
            }
        }
        block.csv = !text.empty() && is_csv_header(text[0]);
        for (const std::string& line : text) {
            if (block.csv || is_command(line)) block.script += line + "\n";
        }
        if (!block.script.empty()) out.push_back(block);
    }
    return out;
}

struct Ran {
    int status;
    std::string output;
};

class Examples : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_ = home_.path() / "bin";
        guide_ = home_.path() / "guide";
        fs::create_directories(bin_);
        fs::create_directories(guide_);
        fs::create_symlink(GUIARADIO_DATA, bin_ / "guiaradio-data");
        write(bin_ / "guiaradio",
              "#!/bin/sh\n"
              "# guiaradio without a terminal: the arguments must be taken, and the folder it\n"
              "# would open must hold a sound guide.\n"
              "dir=. next=\n"
              "for a; do\n"
              "  case $a in\n"
              "  --help | -h | --version) exec '" GUIARADIO
              "' \"$@\" ;;\n"
              "  --mono) ;;\n"
              "  --dir=*) dir=${a#--dir=} ;;\n"
              "  --dir) next=1 ;;\n"
              "  *) dir=$a; next= ;;\n"
              "  esac\n"
              "done\n"
              "'" GUIARADIO
              "' \"$@\" </dev/null >/dev/null 2>stand-in.err\n"
              "[ $? -eq 1 ] && grep -q 'needs a terminal' stand-in.err || {\n"
              "  cat stand-in.err; exit 1; }\n"
              "rm -f stand-in.err\n"
              "exec guiaradio-data check --dir \"$dir\"\n");
        write(bin_ / "lp",
              "#!/bin/sh\n"
              "# lp without a printer: the file to print is there and not empty.\n"
              "for a; do f=$a; done\n"
              "[ -s \"$f\" ] || { echo \"lp: nothing to print in '$f'\"; exit 1; }\n");
        for (const char* name : {"guiaradio", "lp"})
            fs::permissions(bin_ / name, fs::perms::owner_all, fs::perm_options::add);
        ASSERT_EQ(run("guiaradio-data demo --dir ~/guide >/dev/null 2>&1 && "
                      "guiaradio-data export --dir ~/guide --guide ~/guide/operators.csv")
                      .status,
                  0);
    }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    // Runs `script` in bash, in ~/guide, with the home and the stand-ins.
    Ran run(const std::string& script) {
        const fs::path file = home_.path() / "example.sh";
        write(file, "set -e\ncd ~/guide\n" + script);
        const std::string command = "HOME='" + home_.path().string() + "' PATH='" + bin_.string() +
                                    ":/usr/bin:/bin' bash '" + file.string() + "' >'" +
                                    (home_.path() / "out.txt").string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        std::ifstream in(home_.path() / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }

    void run_all(const std::vector<Example>& examples) {
        ASSERT_FALSE(examples.empty());
        int csv_blocks = 0;
        for (const Example& e : examples) {
            if (!e.file.empty()) {
                write(guide_ / e.file, e.script);
                continue;
            }
            std::string script = e.script;
            if (e.csv) {
                const std::string name = "example" + std::to_string(++csv_blocks);
                write(guide_ / (name + ".csv"), e.script);
                script = "mkdir " + name + "\nguiaradio-data import --dir " + name + " --guide " +
                         name + ".csv\n";
            }
            const Ran r = run(script);
            EXPECT_EQ(r.status, 0) << e.where << ":\n" << e.script << r.output;
        }
    }

    rt::TempDir home_;
    fs::path bin_, guide_;
};

TEST_F(Examples, OfTheReadme) {
    run_all(readme_examples(GR_README));
}

TEST_F(Examples, OfTheProgramsManual) {
    run_all(manual_examples(GR_MAN_DIR "/guiaradio.1.in"));
}

TEST_F(Examples, OfTheDataToolsManual) {
    run_all(manual_examples(GR_MAN_DIR "/guiaradio-data.1.in"));
}

// The examples found are those the documents show: a document rewritten so that none is found
// any more must not pass for one whose examples all work.
TEST(ExampleSearch, FindsTheExamplesShown) {
    const auto readme = readme_examples(GR_README);
    std::string all;
    for (const Example& e : readme) all += e.script;
    for (const char* shown : {"guiaradio-data find nunez cavo\n", "cd ~/guide && guiaradio\n",
                              "guiaradio-data import --dir myguide --guide g.csv"})
        EXPECT_NE(all.find(shown), std::string::npos) << shown;
    const auto manual = manual_examples(GR_MAN_DIR "/guiaradio-data.1.in");
    all.clear();
    for (const Example& e : manual) all += e.script;
    EXPECT_NE(
        all.find("guiaradio-data import --dir ~/club --guide operators.csv --date 2026-12-01\n"),
        std::string::npos)
        << all;
    EXPECT_NE(all.find("lp -o raw zone3.prn\n"), std::string::npos) << all;
}

}  // namespace
