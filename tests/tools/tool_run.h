// Runs the data tool in-process with its standard output and error captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/fileset/folder_lock.h"
#include "runtime/isam/fixture.h"
#include "tools/commands.h"

namespace tools_test {

struct ToolResult {
    int code;
    std::string out, err;
};

inline ToolResult run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    auto* old_out = std::cout.rdbuf(out.rdbuf());
    auto* old_err = std::cerr.rdbuf(err.rdbuf());
    const int code = tools::run_tool(args);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    return {code, out.str(), err.str()};
}

inline ToolResult run(std::initializer_list<std::string> args) {
    return run(std::vector<std::string>(args));
}

// Starts the program args[0] with its standard output on `out` and standard error on `err`;
// the child's process id.
inline pid_t spawn(const std::vector<std::string>& args, int out, int err) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of the files in a folder, sorted; the folder's lock files (made on first use, never
// removed, holding no data) left out.
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "GUIARADIO.LCK" && name != "GUIARADIO.RUN") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A test with an empty data folder and CSV files written beside it.
class CsvFolderTest : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    std::filesystem::path data = tmp.path() / "data";
    void SetUp() override { std::filesystem::create_directory(data); }
    std::string csv(const std::string& name, const std::string& text) {
        const auto p = tmp.path() / name;
        write_text(p, text);
        return p.string();
    }
};

}  // namespace tools_test
