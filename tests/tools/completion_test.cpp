// The bash completion offers exactly the subcommands of the tool's table and, after each
// subcommand, exactly the options of that subcommand's option table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "runtime/isam/fixture.h"
#include "tools/commands.h"

namespace {

using Words = std::set<std::string>;

// A bash word as a single-quoted literal.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What the completion offers, through bash-completion itself, for the command line `words` as
// bash splits it (an '=' is a word of its own), the cursor at the end of the last word. The
// folder it completes in holds a file and a folder whose names have spaces.
Words complete(const std::vector<std::string>& words) {
    rt::TempDir dir;
    const auto here = dir.path() / "here";
    std::filesystem::create_directories(here / "my folder");
    std::ofstream(here / "my guide.csv") << "SENAL\n";
    std::string array, line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        array += quoted(words[i]) + " ";
        const bool joined = i == 0 || words[i] == "=" || words[i - 1] == "=";
        line += (joined ? "" : " ") + words[i];
    }
    const auto script = dir.path() / "complete.sh";
    std::ofstream(script) << "source '" << GR_BASH_COMPLETION << "'\nsource '" << GR_COMPLETION
                          << "'\ncd " << quoted(here.string()) << "\nCOMP_WORDS=(" << array
                          << ")\nCOMP_CWORD=" << words.size() - 1 << "\nCOMP_LINE=" << quoted(line)
                          << "\nCOMP_POINT=${#COMP_LINE}\n"
                          << "_guiaradio_data\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const std::string command = "bash --norc --noprofile '" + script.string() + "'";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    Words out;
    char text[256];
    while (std::fgets(text, sizeof text, p) != nullptr) {
        std::string w(text);
        if (!w.empty() && w.back() == '\n') w.pop_back();
        if (!w.empty()) out.insert(w);
    }
    EXPECT_EQ(::pclose(p), 0) << line;
    return out;
}

TEST(Completion, OffersEverySubcommandOfTheTable) {
    Words expected{"--help", "--version"};
    for (const auto& c : tools::commands()) expected.insert(std::string(c.name));
    EXPECT_EQ(complete({"guiaradio-data", ""}), expected)
        << "completion/guiaradio-data: the command list differs from the tool's table";
}

TEST(Completion, OffersEveryOptionOfEachSubcommand) {
    for (const auto& c : tools::commands()) {
        Words expected{"--help"};
        for (const tools::OptionSpec& o : c.options()) expected.insert("--" + std::string(o.name));
        EXPECT_EQ(complete({"guiaradio-data", std::string(c.name), "--"}), expected)
            << "completion/guiaradio-data: the options of '" << c.name
            << "' differ from its option table";
    }
}

TEST(Completion, OptionsStartingWithWhatIsTyped) {
    EXPECT_EQ(complete({"guiaradio-data", "import", "--re"}), Words{"--replace"});
    EXPECT_EQ(complete({"guiaradio-data", "re"}), Words{"rebuild"});
}

// Names with spaces come back whole, and a value after '=' completes as after a space.
TEST(Completion, FileAndFolderValuesThroughBashCompletion) {
    struct Case {
        std::vector<std::string> words;
        Words offered;
    };
    const Case cases[] = {
        {{"guiaradio-data", "import", "--guide", "my"}, {"my guide.csv", "my folder"}},
        {{"guiaradio-data", "import", "--guide", "=", "my"}, {"my guide.csv", "my folder"}},
        {{"guiaradio-data", "export", "--guide", "=", ""}, {"my guide.csv", "my folder", "-"}},
        {{"guiaradio-data", "demo", "--dir", "my"}, {"my folder"}},
        {{"guiaradio-data", "demo", "--dir", "=", "my"}, {"my folder"}},
        {{"guiaradio-data", "print", "--format", "=", "p"}, {"pdf"}},
        {{"guiaradio-data", "find", "--format", "=", ""}, {"text", "csv", "json"}},
        {{"guiaradio-data", "find", "nun"}, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        EXPECT_EQ(complete(c.words), c.offered) << line;
    }
}

}  // namespace
