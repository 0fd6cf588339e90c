// guiaradio-data labels, read back from the PDF it writes: where every word lies on the sheet,
// what each label says for each QSL route, lines too long for their label, and the orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "print/labels/label_order.h"
#include "print/labels/label_sheet.h"
#include "runtime/core/cp850.h"
#include "tests/labels/label_words.h"
#include "tests/listings/guide_fixture.h"
#include "tools/commands.h"

namespace labels_test {
namespace {

using listing_test::GuideFiles;

struct Op {
    std::string call, zone, suffix, name, club, dr, street, commune, box, city;
};

GradioRecord record(const Op& o) {
    GradioRecord r{};
    r.SENAL = o.call;
    r.ZONA = o.zone;
    r.SUFIJO = o.suffix;
    r.NOMBRES = rt::cp850_from_utf8(o.name);
    r.RADIOCLUB = rt::cp850_from_utf8(o.club);
    r.DR = o.dr;
    r.CALLE = rt::cp850_from_utf8(o.street);
    r.POBLACION = rt::cp850_from_utf8(o.commune);
    r.CASILLA = rt::cp850_from_utf8(o.box);
    r.CIUDAD = rt::cp850_from_utf8(o.city);
    r.VENCI = 80000;
    return r;
}

std::vector<GradioRecord> guide_of(const std::vector<Op>& ops) {
    std::vector<GradioRecord> v;
    for (const Op& o : ops) v.push_back(record(o));
    return v;
}

// `n` operators without a club, call signs in the order of their numbers.
std::vector<Op> direct_operators(int n) {
    std::vector<Op> ops;
    for (int i = 0; i < n; ++i) {
        const std::string s = listing_test::suffix(i);
        ops.push_back({"CA3" + s, "3", s, "NOMBRE " + s, "", "S", "CALLE " + std::to_string(i),
                       "COMUNA", "", ""});
    }
    return ops;
}

labels::Sheet sheet(const std::string& name) {
    std::string error;
    auto s = labels::sheet_named(name, error);
    EXPECT_TRUE(s) << error;
    return *s;
}

class Labels : public ::testing::Test {
  protected:
    // Writes the guide, runs labels on it with `args` into a PDF; the run and the PDF's name.
    ToolRun labels_of(const std::vector<Op>& ops, std::vector<std::string> args) {
        files_ = std::make_unique<GuideFiles>(guide_of(ops), 73046, false);
        pdf_ = (files_->dir() / "labels.pdf").string();
        std::vector<std::string> all = {"labels", "--dir", files_->dir().string(), "--output",
                                        pdf_};
        all.insert(all.end(), args.begin(), args.end());
        return run_tool(all);
    }
    std::unique_ptr<GuideFiles> files_;
    std::string pdf_;
};

TEST_F(Labels, EveryWordLiesInsideItsLabelOnEverySheetFromEveryStart) {
    for (const std::string name : {"l7159", "l7160", "3664", "5160", "50x30:2x6:20,15,5,3"}) {
        const labels::Sheet s = sheet(name);
        for (const int start : {1, 2, s.per_sheet()}) {
            SCOPED_TRACE(name + " from " + std::to_string(start));
            const std::vector<Op> ops = direct_operators(s.per_sheet() + 2);
            const ToolRun r = labels_of(
                ops, {"--sheet", name, "--start", std::to_string(start), "--order", "call"});
            ASSERT_EQ(r.code, 0) << r.err;
            const std::vector<Word> words = pdf_words(pdf_);
            label_texts(words, s);  // fails for a word outside every label
            const int sheets = (start - 1 + static_cast<int>(ops.size()) - 1) / s.per_sheet() + 1;
            EXPECT_NE(r.err.find(std::to_string(ops.size()) + " labels on " +
                                 std::to_string(sheets) + " sheets"),
                      std::string::npos)
                << r.err;
            for (std::size_t k = 0; k < ops.size(); ++k) {
                const int at = start - 1 + static_cast<int>(k);
                int found = 0;
                for (const Word& w : words) {
                    if (w.text != ops[k].call) continue;
                    ++found;
                    EXPECT_EQ(w.page, at / s.per_sheet()) << w.text;
                    EXPECT_EQ(label_of(w, s), at % s.per_sheet()) << w.text;
                }
                EXPECT_EQ(found, 1) << ops[k].call;
            }
        }
    }
}

TEST_F(Labels, EachRouteGivesItsLines) {
    const std::vector<Op> ops = {
        {"CA1AAA", "1", "AAA", "PEÑA SOTO JOSÉ", "RC ÑUÑOA", "S", "AV 1", "ALTO", "CAS 1", "BAJO"},
        {"CA1AAB", "1", "AAB", "ANA", "", "S", "AV 2", "VALLE ALTO", "CASILLA 2", "CIUDAD"},
        {"CA1AAC", "1", "AAC", "LUIS", "", "s", "AV 3", "VALLE", "CASILLA 3", "CIUDAD"},
        {"CA1AAD", "1", "AAD", "EVA", "", "", "AV 4", "VALLE", "CASILLA 4", "PUERTO"},
        {"CA1AAE", "1", "AAE", "SIN DATOS", "", "S", "", "VALLE", "CASILLA 5", "PUERTO"},
        {"CA1AAF", "1", "AAF", "NADIE", "", "", "AV 6", "VALLE", "", ""},
    };
    const ToolRun r = labels_of(ops, {"--order", "call"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(label_texts(pdf_words(pdf_), sheet("l7159")),
              (std::vector<std::string>{
                  "CA1AAA | PEÑA SOTO JOSÉ | VIA BURÓ | RC ÑUÑOA",  // a club: its bureau
                  "CA1AAB | ANA | AV 2 | VALLE ALTO",               // "S": street, commune
                  "CA1AAC | LUIS | CASILLA 3 | CIUDAD",             // "s": box, city
                  "CA1AAD | EVA | CASILLA 4 | PUERTO",              // blank: box, city
              }));
    // A blank address of the kind DR selects: no card can reach him.
    EXPECT_NE(r.err.find("CA1AAE: left out, no club and a blank address"), std::string::npos);
    EXPECT_NE(r.err.find("CA1AAF: left out, no club and a blank address"), std::string::npos);
    EXPECT_NE(r.err.find("2 operators left out"), std::string::npos) << r.err;
}

// The guide read in the order of its records: what is reported still goes by call sign, and a
// record without a call sign is no operator of the guide's orders.
TEST_F(Labels, UnreachableOnesAreNamedInCallSignOrder) {
    const std::vector<Op> ops = {
        {"CA1AAE", "1", "AAE", "SIN DATOS", "", "S", "", "VALLE", "CASILLA 5", "PUERTO"},
        {"CA1AAA", "1", "AAA", "ANA", "", "S", "AV 1", "VALLE", "", ""},
        {"", "1", "", "SIN SEÑAL", "", "S", "AV 9", "VALLE", "", ""},
        {"ca1aab", "1", "AAB", "NADIE", "", "", "AV 6", "VALLE", "", ""},
    };
    const ToolRun r = labels_of(ops, {});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t b = r.err.find("ca1aab: left out"), e = r.err.find("CA1AAE: left out");
    ASSERT_NE(b, std::string::npos) << r.err;
    ASSERT_NE(e, std::string::npos) << r.err;
    EXPECT_LT(b, e) << r.err;  // as the call-sign key has them: case does not count
    EXPECT_NE(r.err.find("2 operators left out"), std::string::npos) << r.err;
    EXPECT_EQ(label_texts(pdf_words(pdf_), sheet("l7159")),
              (std::vector<std::string>{"CA1AAA | ANA | AV 1 | VALLE"}));
}

TEST_F(Labels, LongLinesAreShrunkThenCutNeverRunOver) {
    const std::string longest(36, 'M');
    const std::string shrinkable = "MARÍA JOSEFINA ÁLVAREZ DE LA FUENTE";
    const std::vector<Op> ops = {
        {"CA1AAA", "1", "AAA", "ANA", "", "S", "AV 1", "VALLE", "", ""},
        {"CA1AAB", "1", "AAB", shrinkable, "", "S", "AV 2", "VALLE", "", ""},
        {"CA1AAC", "1", "AAC", longest, "", "S", "AV 3", "VALLE", "", ""},
    };
    const ToolRun r = labels_of(ops, {"--order", "call"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<Word> words = pdf_words(pdf_);
    const std::vector<std::string> texts = label_texts(words, sheet("l7159"));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "CA1AAB | " + shrinkable + " | AV 2 | VALLE");
    const std::string cut = texts[2].substr(0, texts[2].find(" | AV 3"));
    ASSERT_TRUE(cut.ends_with("…")) << cut;
    const std::string kept = cut.substr(9, cut.size() - 9 - std::string("…").size());
    EXPECT_GT(kept.size(), 10u);
    EXPECT_TRUE(longest.starts_with(kept)) << kept;
    auto height = [&](const std::string& text) {
        for (const Word& w : words)
            if (w.text == text) return w.y1 - w.y0;
        ADD_FAILURE() << text;
        return 0.0;
    };
    EXPECT_LT(height("JOSEFINA"), height("ANA") * 0.95);  // shrunk
    EXPECT_LT(height(kept + "…"), height("JOSEFINA"));    // at the smallest size, then cut
}

TEST_F(Labels, StrictRefusesACutNamingTheOperatorAndPrintsNothing) {
    const std::vector<Op> ops = {
        {"CA1AAA", "1", "AAA", "ANA", "", "S", "AV 1", "VALLE", "", ""},
        {"CA1AAC", "1", "AAC", std::string(36, 'M'), "", "S", "AV 3", "VALLE", "", ""},
    };
    const ToolRun r = labels_of(ops, {"--strict"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("CA1AAC: a line does not fit its label"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("CA1AAA"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(Labels, SortOrders) {
    const std::vector<Op> ops = {
        {"CA3AAA", "3", "AAA", "A", "RC BETA", "", "", "", "", ""},
        {"CA1ZZZ", "1", "ZZZ", "B", "rc beta", "", "", "", "", ""},
        {"CA1AAB", "1", "AAB", "C", "RC BETA", "", "", "", "", ""},
        {"CA2AAC", "2", "AAC", "D", "RC ÁLAMO", "", "", "", "", ""},
        {"CA0AAD", "0", "AAD", "E", "", "S", "AV 1", "VALLE", "", ""},
        {"CA0AAE", "0", "AAE", "F", "", "", "", "", "CASILLA 1", "ARICA"},
        {"CA0AAA", "0", "AAA", "G", "", "S", "AV 2", "VALLE", "", ""},
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> first_lines;
    };
    const std::vector<Case> cases = {
        {{},
         {"RC ÁLAMO | VIA BURÓ | 1 etiqueta", "CA2AAC", "RC BETA | VIA BURÓ | 3 etiquetas",
          "CA1AAB", "CA1ZZZ", "CA3AAA", "CA0AAE", "CA0AAA", "CA0AAD"}},
        {{"--route", "bureau"},
         {"RC ÁLAMO | VIA BURÓ | 1 etiqueta", "CA2AAC", "RC BETA | VIA BURÓ | 3 etiquetas",
          "CA1AAB", "CA1ZZZ", "CA3AAA"}},
        {{"--route", "direct"}, {"CA0AAE", "CA0AAA", "CA0AAD"}},
        {{"--order", "call"},
         {"CA0AAA", "CA0AAD", "CA0AAE", "CA1AAB", "CA1ZZZ", "CA2AAC", "CA3AAA"}},
        {{"--route", "bureau", "--order", "call"}, {"CA1AAB", "CA1ZZZ", "CA2AAC", "CA3AAA"}},
        {{"--club", "rc beta", "--route", "bureau"},
         {"RC BETA | VIA BURÓ | 3 etiquetas", "CA1AAB", "CA1ZZZ", "CA3AAA"}},
        {{"--zone", "0"}, {"CA0AAE", "CA0AAA", "CA0AAD"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const ToolRun r = labels_of(ops, c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> got;
        for (const std::string& t : label_texts(pdf_words(pdf_), sheet("l7159"))) {
            // A header's three lines whole; an operator's call sign.
            got.push_back(t.find("etiqueta") != std::string::npos ? t : t.substr(0, t.find(" | ")));
        }
        EXPECT_EQ(got, c.first_lines);
    }
}

TEST_F(Labels, UsageAndDataErrors) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    std::string many_words;  // one more than a search looks for
    for (int i = 0; i < 65; ++i) many_words += "w ";
    const std::vector<Case> cases = {
        {{"--sheet", "l9999"}, 2, "--sheet: 'l9999' is neither"},
        {{"--find", many_words}, 2, "--find: 65 words: at most 64 can be looked for at once"},
        {{"--sheet", "70x40:3x8:10,0"}, 2, "do not fit on A4 paper"},
        {{"--start", "25"}, 2, "not a position from 1 to 24"},
        {{"--start", "0"}, 2, "not a position from 1 to 24"},
        {{"--sheet", "5160", "--start", "30"}, 0, "1 labels on 1 sheet"},
        {{"--zone", "1", "--club", "X"}, 2, "give one of --zone, --club, --find and --calls"},
        {{"--route", "post"}, 2, "--route takes bureau, direct or all"},
        {{"--order", "zone"}, 2, "--order takes route or call"},
        {{"--zone", "7"}, 1, "no label to print"},
        {{"--calls", "/nonexistent/calls.txt"}, 1, "cannot read '/nonexistent/calls.txt'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun r =
            labels_of({{"CA1AAA", "1", "AAA", "ANA", "", "S", "AV 1", "VALLE", "", ""}}, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(Labels, AFullDiskIsAFailedWrite) {
    files_ = std::make_unique<GuideFiles>(guide_of(direct_operators(30)), 73046, false);
    const ToolRun r =
        run_tool({"labels", "--dir", files_->dir().string(), "--output", "/dev/full"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write to /dev/full: No space left on device"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("labels on"), std::string::npos) << r.err;
}

// --find selects the operators find lists, on the demo guide with its search index.
TEST_F(Labels, FindSelectsWhatFindLists) {
    rt::TempDir dir;
    ASSERT_EQ(run_tool({"demo", "--dir", dir.path().string(), "--operators", "400"}).code, 0);
    const std::string pdf = (dir.path() / "found.pdf").string();
    const ToolRun r = run_tool({"labels", "--dir", dir.path().string(), "--find", "nunez",
                                "--order", "call", "--output", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ostringstream listed;
    auto* old = std::cout.rdbuf(listed.rdbuf());
    const int found =
        tools::run_tool(std::vector<std::string>{"find", "--dir", dir.path().string(), "nunez"});
    std::cout.rdbuf(old);
    ASSERT_EQ(found, 0);
    std::vector<std::string> calls;
    std::istringstream lines(listed.str());
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line.substr(0, line.find(' ')));
    ASSERT_GT(calls.size(), 3u);
    std::vector<std::string> got;
    for (const std::string& t : label_texts(pdf_words(pdf), sheet("l7159")))
        got.push_back(t.substr(0, t.find(" | ")));
    EXPECT_EQ(got, calls);
}

TEST_F(Labels, CallsFromAFile) {
    const std::vector<Op> ops = direct_operators(5);
    files_ = std::make_unique<GuideFiles>(guide_of(ops), 73046, false);
    const std::string calls = (files_->dir() / "calls.txt").string();
    { std::ofstream(calls) << "# this month\nca3aad CA3AAB\n\nCA9XYZ  # not in the guide\n"; }
    pdf_ = (files_->dir() / "labels.pdf").string();
    const ToolRun r =
        run_tool({"labels", "--dir", files_->dir().string(), "--calls", calls, "--output", pdf_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("CA9XYZ: not in the guide"), std::string::npos) << r.err;
    EXPECT_EQ(label_texts(pdf_words(pdf_), sheet("l7159")),
              (std::vector<std::string>{"CA3AAB | NOMBRE AAB | CALLE 1 | COMUNA",
                                        "CA3AAD | NOMBRE AAD | CALLE 3 | COMUNA"}));
}

// The sort keys order labels as their parts do, whatever bytes the parts hold.
TEST(LabelOrder, KeysSortAsTheirParts) {
    using labels::Order;
    using labels::Route;
    auto bureau = [](std::string club, std::string zone, std::string suffix, std::string call) {
        labels::QslLabel l{};
        l.route = Route::Bureau;
        l.club_key = std::move(club);
        l.zone = std::move(zone);
        l.suffix = std::move(suffix);
        l.call_key = std::move(call);
        return l;
    };
    auto direct = [](std::string town, std::string call) {
        labels::QslLabel l{};
        l.route = Route::Direct;
        l.town_key = std::move(town);
        l.call_key = std::move(call);
        return l;
    };
    struct Case {
        labels::QslLabel first, second;
        Order order;
    };
    const std::vector<Case> cases = {
        {bureau("RC A", "9", "ZZZ", "CA9ZZZ"), bureau("RC A B", "0", "AAA", "CA0AAA"),
         Order::Route},
        {bureau("RC A", "9", "ZZZ", "CA9ZZZ"), bureau("RC AB", "0", "AAA", "CA0AAA"), Order::Route},
        {bureau("RC", "9", "ZZZ", "CA9ZZZ"),
         bureau(std::string("RC\0"
                            "0",
                            4),
                "0", "A", "CA0A"),
         Order::Route},
        {bureau(std::string("RC\0", 3), "1", "A", "CA1A"), bureau("RC\1", "0", "A", "CA0A"),
         Order::Route},
        {bureau("RC B", "1", "AB", "CA1AB"), bureau("RC B", "1", "ABA", "CA1ABA"), Order::Route},
        {bureau("RC B", "1", "AAA", "CA1AAA"), bureau("RC B", "1", "AAA", "XQ1AAA"), Order::Route},
        {bureau("ZZ", "9", "ZZZ", "CA9ZZZ"), direct("AA", "CA0AAA"), Order::Route},
        {direct("ARICA", "CA9ZZZ"), direct("ARICA ALTO", "CA0AAA"), Order::Route},
        {direct("ARICA", "CA0AAA"), direct("ARICA", "CA0AAB"), Order::Route},
        {direct("ZZ", "CA1A"), bureau("AA", "1", "AA", "CA1AA"), Order::Call},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(labels::order_key(cases[i].first, cases[i].order),
                  labels::order_key(cases[i].second, cases[i].order));
    }
}

}  // namespace
}  // namespace labels_test
