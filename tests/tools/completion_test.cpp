// The bash completion offers exactly the subcommands of the tool's table and, after each
// subcommand, exactly the options of that subcommand's option table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "runtime/isam/fixture.h"
#include "tools/commands.h"

namespace {

using Words = std::set<std::string>;

// What the completion offers for `words`, the last of them the word being completed.
Words complete(const std::string& words, int cword) {
    // Writes a small bash script that sources the completion, sets the two variables bash itself
    // would set, calls the completion function and prints COMPREPLY one word per line. The output
    // comes back as a set, so order and repeats are not compared.
    rt::TempDir dir;
    const auto script = dir.path() / "complete.sh";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before bash reads it. `words` is pasted in as shell text, so `''` becomes an empty
    // word. Indexes start at 0 with the program name: in `guiaradio-data import --re` the word
    // being completed has `cword` 2.
    std::ofstream(script) << "source '" << GR_COMPLETION << "'\n"
                          << "COMP_WORDS=(" << words << ")\nCOMP_CWORD=" << cword << "\n"
                          << "_guiaradio_data\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const std::string command = "bash --norc --noprofile '" + script.string() + "'";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    Words out;
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string w(line);
        if (!w.empty() && w.back() == '\n') w.pop_back();
        // With no completions, printf still prints one empty line; it must not count as an offered
        // word.
        if (!w.empty()) out.insert(w);
    }
    EXPECT_EQ(::pclose(p), 0) << words;
    return out;
}

TEST(Completion, OffersEverySubcommandOfTheTable) {
    Words expected{"--help", "--version"};
    for (const auto& c : tools::commands()) expected.insert(std::string(c.name));
    EXPECT_EQ(complete("guiaradio-data ''", 1), expected)
        << "completion/guiaradio-data: the command list differs from the tool's table";
}

TEST(Completion, OffersEveryOptionOfEachSubcommand) {
    for (const auto& c : tools::commands()) {
        Words expected{"--help"};
        for (const tools::OptionSpec& o : c.options()) expected.insert("--" + std::string(o.name));
        // The trailing `--` is the word being completed, at index 2, so the answer holds options
        // and no other words.
        EXPECT_EQ(complete("guiaradio-data " + std::string(c.name) + " --", 2), expected)
            << "completion/guiaradio-data: the options of '" << c.name
            << "' differ from its option table";
    }
}

TEST(Completion, OptionsStartingWithWhatIsTyped) {
    EXPECT_EQ(complete("guiaradio-data import --re", 2), Words{"--replace"});
    EXPECT_EQ(complete("guiaradio-data re", 1), Words{"rebuild"});
}

}  // namespace
