#include "tests/labels/label_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "tools/commands.h"

namespace labels_test {
namespace {

std::string unescaped(std::string s) {
    for (const auto& [from, to] : {std::pair{"&amp;", "&"},
                                   {"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"}}) {
        for (std::size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, std::string_view(from).size(), to);
    }
    return s;
}

}  // namespace

std::vector<Word> pdf_words(const std::string& path) {
    std::vector<Word> words;
    const std::string command = "pdftotext -bbox '" + path + "' -";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr) << command;
    if (p == nullptr) return words;
    std::string html;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) html.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    int page = -1;
    std::istringstream lines(html);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        std::smatch m;
        if (std::regex_search(line, m, word))
            words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4]), unescaped(m[5])});
    }
    return words;
}

int label_of(const Word& w, const labels::Sheet& sheet) {
    for (int i = 0; i < sheet.per_sheet(); ++i) {
        const labels::Rect r = sheet.label(i);
        // pdftotext writes its coordinates to a thousandth of a point.
        constexpr double e = 0.01;
        if (w.x0 >= r.x - e && w.x1 <= r.x + r.width + e && w.y0 >= r.y - e &&
            w.y1 <= r.y + r.height + e)
            return i;
    }
    return -1;
}

std::vector<std::string> label_texts(const std::vector<Word>& words, const labels::Sheet& sheet) {
    std::map<std::pair<int, int>, std::vector<const Word*>> by_label;
    for (const Word& w : words) {
        const int at = label_of(w, sheet);
        EXPECT_GE(at, 0) << "'" << w.text << "' on page " << w.page + 1 << " at " << w.x0 << ","
                         << w.y0 << "-" << w.x1 << "," << w.y1 << " is in no label";
        if (at >= 0) by_label[{w.page, at}].push_back(&w);
    }
    std::vector<std::string> out;
    for (auto& [where, ws] : by_label) {
        std::stable_sort(ws.begin(), ws.end(), [](const Word* a, const Word* b) {
            return a->y0 != b->y0 ? a->y0 < b->y0 : a->x0 < b->x0;
        });
        std::string text;
        double line_y = 0;
        for (const Word* w : ws) {
            if (!text.empty()) text += std::abs(w->y0 - line_y) > 1 ? " | " : " ";
            line_y = w->y0;
            text += w->text;
        }
        out.push_back(text);
    }
    return out;
}

ToolRun run_tool(std::vector<std::string> args) {
    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    const int code = tools::run_tool(args);
    std::cerr.rdbuf(old);
    return {code, err.str()};
}

}  // namespace labels_test
