// The data tool's manual page follows its tables: a synopsis line and a section for every
// subcommand, and each of the subcommand's options in its synopsis line.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/commands.h"

namespace {

// The page's name for an option, as man macros spell it ("\-\-dir").
std::string roff(std::string_view option) {
    std::string out = "\\-\\-";
    for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

struct Page {
    std::map<std::string, std::string> synopsis;  // subcommand -> its synopsis lines
    std::string text;
};

Page read_page() {
    std::ifstream in(GR_TOOL_MANUAL);
    EXPECT_TRUE(in) << GR_TOOL_MANUAL;
    Page page;
    std::string line, current;
    bool in_synopsis = false;
    const std::string lead = ".B guiaradio\\-data ";
    while (std::getline(in, line)) {
        page.text += line + '\n';
        if (line.rfind(".SH", 0) == 0) in_synopsis = line == ".SH SYNOPSIS";
        if (!in_synopsis) continue;
        if (line.rfind(lead, 0) == 0) {
            current = line.substr(lead.size());
            page.synopsis[current];
        } else if (line == ".br") {
            current.clear();
        } else if (!current.empty()) {
            page.synopsis[current] += line + '\n';
        }
    }
    return page;
}

TEST(Manual, EverySubcommandAndOptionOfTheTables) {
    const Page page = read_page();
    for (const auto& c : tools::commands()) {
        const std::string name(c.name);
        ASSERT_TRUE(page.synopsis.contains(name))
            << "man/guiaradio-data.1.in: no synopsis line for '" << name << "'";
        EXPECT_NE(page.text.find("\n.SS " + name + "\n"), std::string::npos)
            << "man/guiaradio-data.1.in: no section for '" << name << "'";
        for (const tools::OptionSpec& o : c.options()) {
            EXPECT_NE(page.synopsis.at(name).find(roff(o.name)), std::string::npos)
                << "man/guiaradio-data.1.in: the synopsis of '" << name << "' lacks --" << o.name;
        }
    }
}

}  // namespace
