// update and diff: the merge as a table of cases, the reading of other people's files (column
// maps, delimiters, Windows-1252 and Latin-1, a byte order mark, CR LF), the report in each
// format, and --dry-run leaving every byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "tests/tools/stored_guide.h"
#include "tests/tools/tool_run.h"
#include "tools/csv.h"
#include "tools/record_csv.h"
#include "update/column_map.h"

namespace {

namespace fs = std::filesystem;
using tools_test::read_text;
using tools_test::run;
using tools_test::write_text;

// The guide of a folder as export gives it: call sign -> field -> value.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

Rows guide_rows(const fs::path& dir, const fs::path& scratch) {
    const fs::path csv = scratch / "exported.csv";
    const auto r = run({"export", "--dir", dir.string(), "--guide", csv.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream in(read_text(csv));
    tools::CsvReader reader(in);
    tools::CsvRow header, row;
    reader.next(header);
    Rows rows;
    while (reader.next(row))
        for (std::size_t i = 0; i < header.fields.size(); ++i)
            rows[row.fields[4]][header.fields[i]] = row.fields[i];
    return rows;
}

// Every file of a folder, byte for byte.
std::map<std::string, std::string> folder_bytes(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = read_text(e.path());
    return out;
}

class Update : public tools_test::CsvFolderTest {
  protected:
    void import_guide(const std::string& text) {
        const auto r = run({"import", "--dir", data.string(), "--guide", csv("old.csv", text),
                            "--date", "2026-01-01"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    tools_test::ToolResult update(const std::string& list, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "update", "--dir", data.string(), "--guide", csv("list.csv", list), "--format", "csv"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
};

struct MergeCase {
    const char* name;
    const char* guide;
    const char* list;
    std::vector<std::string> options;
    int code;
    std::vector<std::string> report;  // the report's lines after its counts
    std::vector<std::string> after;   // "CALL:FIELD=value" of the guide afterwards
    std::vector<std::string> gone;    // call signs the guide no longer holds
    const char* message;              // on standard error
};

const char* const kTwo =
    "LIC,SENAL,ZONA,SUFIJO,NOMBRES,RADIOCLUB,EMAIL1\n"
    "7,QA1A,1,A,JUAN,RC UNO,juan@club.example\n"
    "8,QA2B,2,B,ANA,RC DOS,\n";

const MergeCase kMergeCases[] = {
    {"FieldReplacedAndFieldKept",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA1A,JUAN CARLOS\n8,QA2B,ANA\n",
     {},
     0,
     {"changed,QA1A,NOMBRES,JUAN,JUAN CARLOS"},
     {"QA1A:NOMBRES=JUAN CARLOS", "QA1A:RADIOCLUB=RC UNO", "QA1A:EMAIL1=juan@club.example"},
     {},
     ""},
    {"NewOperatorWithTheFieldsTheListLacksBlank",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA1A,JUAN\n8,QA2B,ANA\n9,QA3C,LUIS\n",
     {},
     0,
     {"added,QA3C,,,"},
     {"QA3C:NOMBRES=LUIS", "QA3C:RADIOCLUB=", "QA3C:LIC=9"},
     {},
     ""},
    {"GoneIsKeptAndReported",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA1A,JUAN\n",
     {},
     0,
     {"no_longer_listed,QA2B,,,"},
     {"QA2B:NOMBRES=ANA", "QA2B:RADIOCLUB=RC DOS"},
     {},
     ""},
    {"GoneIsDeletedWithDeleteMissing",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA1A,JUAN\n",
     {"--delete-missing"},
     0,
     {"deleted,QA2B,,,"},
     {"QA1A:NOMBRES=JUAN"},
     {"QA2B"},
     ""},
    {"CallSignChangedByLicenceNumberKeepsTheFederationsFields",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA5A,JUAN\n8,QA2B,ANA\n",
     {},
     0,
     {"call_sign_changed,QA5A,SENAL,QA1A,QA5A"},
     {"QA5A:RADIOCLUB=RC UNO", "QA5A:EMAIL1=juan@club.example", "QA5A:ZONA=1"},
     {"QA1A"},
     ""},
    {"SameLicenceNumberTwiceMovesNobody",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,QA5A,JUAN\n7,QA6A,JUAN\n8,QA2B,ANA\n",
     {},
     0,
     {"no_longer_listed,QA1A,,,", "added,QA5A,,,", "added,QA6A,,,"},
     {"QA1A:RADIOCLUB=RC UNO", "QA5A:RADIOCLUB=", "QA6A:RADIOCLUB="},
     {},
     ""},
    {"CallSignsMatchAsTheKeyComparesThem",
     kTwo,
     "LIC,SENAL,NOMBRES\n7,qa1a,JUAN\n8,QA2B,ANA\n",
     {},
     0,
     {"changed,qa1a,SENAL,QA1A,qa1a"},
     {"qa1a:RADIOCLUB=RC UNO"},
     {"QA1A"},
     ""},
    {"BlankCallSignIsRefusedWithItsLine",
     kTwo,
     "SENAL,NOMBRES\nQA1A,JUAN\n,NADIE\n",
     {},
     1,
     {},
     {"QA1A:NOMBRES=JUAN", "QA2B:NOMBRES=ANA"},
     {},
     "list.csv:3: SENAL is blank: operators are matched by call sign\n"},
    {"DuplicateCallSignIsRefusedWithBothLines",
     kTwo,
     "SENAL,NOMBRES\nQA1A,JUAN\nqa1a ,PEDRO\n",
     {},
     1,
     {},
     {"QA1A:NOMBRES=JUAN"},
     {},
     "list.csv:3: duplicate SENAL \"qa1a\" (first on line 2)\n"},
    {"AListWithoutCallSignsIsRefused",
     kTwo,
     "NOMBRES\nJUAN\n",
     {},
     1,
     {},
     {"QA1A:NOMBRES=JUAN"},
     {},
     "has no column for SENAL"},
};

class MergeCases : public Update, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeCases, ReportAndGuide) {
    const MergeCase& c = GetParam();
    import_guide(c.guide);
    const auto r = update(c.list, c.options);
    ASSERT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.code == 0) {
        // Six count rows, then the lines.
        std::istringstream in(r.out);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));
        ASSERT_GE(lines.size(), 7u) << r.out;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()), c.report) << r.out;
    } else {
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    }
    const Rows rows = guide_rows(data, tmp.path());
    for (const std::string& a : c.after) {
        const auto colon = a.find(':'), eq = a.find('=');
        const std::string call = a.substr(0, colon), field = a.substr(colon + 1, eq - colon - 1);
        ASSERT_TRUE(rows.contains(call)) << a;
        EXPECT_EQ(rows.at(call).at(field), a.substr(eq + 1)) << a;
    }
    for (const std::string& call : c.gone) EXPECT_FALSE(rows.contains(call)) << call;
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeCases, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Update, TheReportInEachFormat) {
    import_guide(kTwo);
    const std::string list = "LIC,SENAL,NOMBRES\n7,QA5A,JUAN\n8,QA2B,ANA MARIA\n9,QA3C,LUIS\n";
    const std::string counts[] = {"added 1",   "changed 1",           "no longer listed 0",
                                  "deleted 0", "call sign changed 1", "unchanged 0"};
    const std::string path = csv("list.csv", list);
    auto dry = [&](const char* format) {
        const auto r = run(
            {"update", "--dir", data.string(), "--guide", path, "--dry-run", "--format", format});
        EXPECT_EQ(r.code, 0) << r.err;
        for (const std::string& c : counts) EXPECT_NE(r.err.find(c), std::string::npos) << r.err;
        return r.out;
    };
    const std::string title =
        "Dry run of the update of the guide in folder '" + data.string() + "' from '" + path + "'";
    EXPECT_EQ(dry("text"), title +
                               "\n\n"
                               "  added                        1\n"
                               "  changed                      1\n"
                               "  no longer listed             0\n"
                               "  deleted                      0\n"
                               "  call sign changed            1\n"
                               "  unchanged                    0\n"
                               "\n"
                               "changed            QA2B  NOMBRES: \"ANA\" -> \"ANA MARIA\"\n"
                               "added              QA3C\n"
                               "call sign changed  QA5A  SENAL: \"QA1A\" -> \"QA5A\"\n");
    EXPECT_EQ(dry("csv"),
              "kind,call_sign,field,old,new\r\n"
              "count,,added,,1\r\ncount,,changed,,1\r\ncount,,no_longer_listed,,0\r\n"
              "count,,deleted,,0\r\ncount,,call_sign_changed,,1\r\ncount,,unchanged,,0\r\n"
              "changed,QA2B,NOMBRES,ANA,ANA MARIA\r\nadded,QA3C,,,\r\n"
              "call_sign_changed,QA5A,SENAL,QA1A,QA5A\r\n");
    EXPECT_EQ(dry("json"),
              "{\"title\":\"" + title +
                  "\",\"counts\":{\"added\":1,\"changed\":1,\"no_longer_listed\":0,"
                  "\"deleted\":0,\"call_sign_changed\":1,\"unchanged\":0},\"changes\":[\n"
                  "{\"kind\":\"changed\",\"call_sign\":\"QA2B\",\"field\":\"NOMBRES\","
                  "\"old\":\"ANA\",\"new\":\"ANA MARIA\"},\n"
                  "{\"kind\":\"added\",\"call_sign\":\"QA3C\"},\n"
                  "{\"kind\":\"call_sign_changed\",\"call_sign\":\"QA5A\",\"field\":\"SENAL\","
                  "\"old\":\"QA1A\",\"new\":\"QA5A\"}\n]}\n");
    // --report writes the same to a file; standard output stays empty.
    const fs::path report = tmp.path() / "report.txt";
    const auto r = run({"update", "--dir", data.string(), "--guide", path, "--dry-run", "--report",
                        report.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(read_text(report), dry("text"));
}

// A guide another program wrote may hold any byte in a text; the report gives it back whole.
TEST_F(Update, AStoredControlCharacterComesThroughTheReportWhole) {
    tools_test::write_guide_folder(data, {tools_test::operator_record("QA1A", "1", "A",
                                                                      "A\x1f"
                                                                      "B")});
    const auto r = update("SENAL,NOMBRES\nQA1A,C\n", {"--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("changed,QA1A,NOMBRES,A\x1f"
                         "B,C\r\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Update, DryRunChangesNoByte) {
    import_guide(kTwo);
    const auto before = folder_bytes(data);
    const auto r = update("LIC,SENAL,NOMBRES\n7,QA5A,X\n9,QA3C,LUIS\n", {"--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("dry run: nothing written"), std::string::npos);
    EXPECT_EQ(folder_bytes(data), before);
}

TEST_F(Update, TheDateBecomesTheGivenDayOrToday) {
    import_guide(kTwo);
    ASSERT_EQ(update("SENAL\nQA1A\n", {"--date", "2027-02-01"}).code, 0);
    auto date = [&] {
        std::string text;
        rt::for_each_record(fecha_layout(), data, [&](std::int32_t, const void* rec) {
            std::string e;
            tools::field_to_csv(fecha_layout().fields[0], static_cast<const char*>(rec), text, e);
            return true;
        });
        return text;
    };
    EXPECT_EQ(date(), "2027-02-01");
    ASSERT_EQ(update("SENAL\nQA1A\n").code, 0);
    const auto today = rt::civil_date(rt::clock().today());
    ASSERT_TRUE(today.has_value());
    char shown[16];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d", today->year, today->month, today->day);
    EXPECT_EQ(date(), shown);
    EXPECT_EQ(update("SENAL\nQA1A\n", {"--date", "2027-02-30"}).code, 2);
}

TEST_F(Update, AUniqueKeyTheMergedGuideWouldHoldTwiceIsRefused) {
    import_guide(kTwo);
    const auto before = folder_bytes(data);
    const auto r = update("SENAL,ZONA,SUFIJO\nQA1A,1,A\nQA9A,1,A\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the updated guide would hold ZONA+SUFIJO \"1\"+\"A\" twice"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos);
    EXPECT_EQ(folder_bytes(data), before);
}

TEST_F(Update, RefusedWhileTheProgramHasTheFolderOpen) {
    import_guide(kTwo);
    rt::FolderLock in_use;
    ASSERT_TRUE(in_use.lock(data, rt::FolderLockKind::InUse, rt::LockMode::Shared).ok());
    const auto before = folder_bytes(data);
    const auto r = update("SENAL\nQA9Z\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("open in guiaradio"), std::string::npos) << r.err;
    in_use.release();
    EXPECT_EQ(folder_bytes(data), before);
}

// Other people's files: the same operator, however the file writes him.
struct SourceCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
};

const std::string kPena =
    "PE\xC3\x91"
    "A";  // PEÑA in UTF-8

const SourceCase kSources[] = {
    {"Comma", "SENAL,NOMBRES\nQA1A," + kPena + "\n", {}},
    {"SemicolonFoundFromTheHeader", "SENAL;NOMBRES\nQA1A;" + kPena + "\n", {}},
    {"TabFoundFromTheHeader", "SENAL\tNOMBRES\nQA1A\t" + kPena + "\n", {}},
    {"DelimiterGiven", "SENAL|NOMBRES\nQA1A|" + kPena + "\n", {"--delimiter", "|"}},
    {"Windows1252",
     "SENAL;NOMBRES\r\nQA1A;PE\xD1"
     "A\r\n",
     {"--encoding", "windows-1252"}},
    {"Latin1",
     "SENAL;NOMBRES\nQA1A;PE\xD1"
     "A\n",
     {"--encoding", "latin-1"}},
    {"ByteOrderMarkAndCrLf", "\xEF\xBB\xBFSENAL;NOMBRES\r\nQA1A;" + kPena + "\r\n", {}},
    {"MapWithConversions",
     "INDICATIVO;TITULAR;VENCE\n qa1a ;pe\xC3\xB1"
     "a soto ana;31/12/2030\n",
     {"--map", "MAP"}},
};

class Sources : public Update, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(Sources, ImportAndUpdateReadThemAlike) {
    const SourceCase& c = GetParam();
    std::vector<std::string> options = c.options;
    for (std::string& o : options)
        if (o == "MAP")
            o = csv("list.map",
                    "# the regulator's columns\n"
                    "SENAL = column indicativo, trim, upper\n"
                    "NOMBRES = column TITULAR, upper, split-name paternal\n"
                    "AP_MAT = column TITULAR, upper, split-name maternal\n"
                    "VENCI = column VENCE, date dd/mm/yyyy\n"
                    "CL = value \"GENERAL, 2\"\n");
    std::vector<std::string> args = {"import", "--dir", data.string(), "--guide",
                                     csv("in.csv", c.bytes)};
    args.insert(args.end(), options.begin(), options.end());
    const auto r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    Rows rows = guide_rows(data, tmp.path());
    ASSERT_TRUE(rows.contains("QA1A"));
    EXPECT_EQ(rows["QA1A"]["NOMBRES"], kPena);
    // The update of the same file changes nothing.
    args = {"update", "--dir", data.string(), "--guide", csv("in.csv", c.bytes)};
    args.insert(args.end(), options.begin(), options.end());
    const auto u = run(args);
    ASSERT_EQ(u.code, 0) << u.err;
    EXPECT_NE(u.err.find("unchanged 1"), std::string::npos) << u.err;
    if (std::string(c.name) == "MapWithConversions") {
        EXPECT_EQ(rows["QA1A"]["AP_MAT"], "SOTO");
        EXPECT_EQ(rows["QA1A"]["VENCI"], "2030-12-31");
        EXPECT_EQ(rows["QA1A"]["CL"], "GENERAL, 2");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Sources, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// The delimiter is found from the header line as it is read: a list through a pipe is read once.
TEST_F(Update, AListThroughAPipeIsReadOnceDelimiterAndAll) {
    import_guide(kTwo);
    const fs::path fifo = tmp.path() / "list.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream(fifo, std::ios::binary) << "SENAL;NOMBRES\nQA1A;JUAN CARLOS\nQA2B;ANA\n";
    });
    const auto r = run({"update", "--dir", data.string(), "--guide", fifo.string(), "--format",
                        "csv", "--dry-run"});
    writer.join();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("changed,QA1A,NOMBRES,JUAN,JUAN CARLOS\r\n"), std::string::npos) << r.out;
}

TEST_F(Update, AWindowsFileReadAsUtf8IsRefusedNamingTheOption) {
    const auto r = run({"import", "--dir", data.string(), "--guide",
                        csv("w.csv",
                            "SENAL;NOMBRES\nQA1A;PE\xD1"
                            "A\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("w.csv:2: NOMBRES: bytes D1 are not valid UTF-8 (the file reads as "
                         "Windows-1252: give --encoding windows-1252)"),
              std::string::npos)
        << r.err;
}

TEST_F(Update, CutLongCutsAndSaysSo) {
    const std::string name(40, 'X');
    const auto refused = run({"import", "--dir", data.string(), "--guide",
                              csv("l.csv", "SENAL,NOMBRES\nQA1A," + name + "\n")});
    EXPECT_EQ(refused.code, 1);
    const auto r = run({"import", "--dir", data.string(), "--guide",
                        csv("l.csv", "SENAL,NOMBRES\nQA1A," + name + "\n"), "--cut-long"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("l.csv:2: NOMBRES: cut to 36 characters"), std::string::npos) << r.err;
    EXPECT_EQ(guide_rows(data, tmp.path())["QA1A"]["NOMBRES"], std::string(36, 'X'));
}

// Map faults, each with the map's line; and conversions that cannot take a row's text.
TEST_F(Update, MapFaultsAreReportedWithTheirLines) {
    import_guide(kTwo);
    const std::string map = csv("bad.map",
                                "SENAL = column X, upperr\n"
                                "FOO = column Y\n"
                                "VENCI = column V, date dd/mm\n"
                                "CL = col Z\n"
                                "CL = value A\n"
                                "CL = value B\n"
                                "AP_PAT = column X, split-name middle\n");
    const auto r = update("X\nQA1A\n", {"--map", map});
    EXPECT_EQ(r.code, 1);
    for (const char* line :
         {"bad.map:1: unknown conversion 'upperr'", "bad.map:2: unknown field 'FOO'",
          "bad.map:3: date needs a pattern", "bad.map:4: expected 'column NAME' or 'value TEXT'",
          "bad.map:6: field CL is mapped already on line 5",
          "bad.map:7: split-name takes paternal, maternal, given or full"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << '\n' << r.err;

    const std::string good = csv("m.map",
                                 "SENAL = column INDICATIVO\nVENCI = column V, "
                                 "date dd/mm/yyyy\n");
    const auto rows = update("INDICATIVO;V\nQA1A;31/02/2020\nQA2B;1/2/2020\n", {"--map", good});
    EXPECT_EQ(rows.code, 1);
    EXPECT_NE(rows.err.find("list.csv:2: VENCI: '31/02/2020' is not a date dd/mm/yyyy"),
              std::string::npos)
        << rows.err;
    EXPECT_NE(rows.err.find("list.csv:3: VENCI: '1/2/2020' is not a date dd/mm/yyyy"),
              std::string::npos);
    const auto header = update("INDICATIVO;W\nQA1A;x\n", {"--map", good});
    EXPECT_EQ(header.code, 1);
    EXPECT_NE(header.err.find("list.csv:1: no column 'V' (named on line 2 of " + good + ")"),
              std::string::npos)
        << header.err;
}

TEST(ColumnMapConversions, NamesAndDates) {
    EXPECT_EQ(upd::name_part("PEREZ SOTO ANA MARIA", 0), "PEREZ");
    EXPECT_EQ(upd::name_part("PEREZ SOTO ANA MARIA", 1), "SOTO");
    EXPECT_EQ(upd::name_part("PEREZ SOTO ANA MARIA", 2), "ANA MARIA");
    EXPECT_EQ(upd::name_part("PEREZ SOTO ANA MARIA", 3), "ANA MARIA PEREZ SOTO");
    EXPECT_EQ(upd::name_part("  PEREZ   ANA ", 1), "");
    EXPECT_EQ(upd::name_part("PEREZ ANA", 2), "ANA");
    EXPECT_EQ(upd::name_part("PEREZ ANA", 3), "ANA PEREZ");
    EXPECT_EQ(upd::convert_date("31/12/2030", "dd/mm/yyyy"), "2030-12-31");
    EXPECT_EQ(upd::convert_date("2030.12.31", "yyyy.mm.dd"), "2030-12-31");
    EXPECT_EQ(upd::convert_date("12-31-2030", "mm-dd-yyyy"), "2030-12-31");
    EXPECT_EQ(upd::convert_date("", "dd/mm/yyyy"), "");
    EXPECT_EQ(upd::convert_date("31/12/30", "dd/mm/yyyy"), std::nullopt);
    EXPECT_EQ(upd::convert_date("29/02/2031", "dd/mm/yyyy"), std::nullopt);
    EXPECT_EQ(upd::upper_text("pe\xC3\xB1"
                              "a \xC3\xA1\xC3\xB7"),
              "PE\xC3\x91"
              "A \xC3\x81\xC3\xB7");
}

TEST_F(Update, DiffOfTwoListsWithoutAGuide) {
    const std::string march = csv("march.csv", "SENAL;NOMBRES;CL\nQA1A;JUAN;GENERAL\nQA2B;ANA;N\n");
    const std::string april = csv("april.csv", "SENAL;NOMBRES\nQA1A;JUAN C\nQA3C;LUIS\n");
    const auto r = run({"diff", "--guide", march, "--other-guide", april, "--format", "csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    // CL is only in March's list: not compared.
    EXPECT_NE(r.out.find("changed,QA1A,NOMBRES,JUAN,JUAN C\r\nno_longer_listed,QA2B,,,\r\n"
                         "added,QA3C,,,\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("CL"), std::string::npos);
    EXPECT_TRUE(tools_test::files_in(data).empty());
    EXPECT_EQ(run({"diff", "--guide", march}).code, 2);
    EXPECT_EQ(run({"diff", "--dir", data.string(), "--guide", march, "--other-guide", april}).code,
              2);
}

TEST_F(Update, DiffOfAGuideAndAListMatchesTheDryRun) {
    import_guide(kTwo);
    const std::string list = csv("l.csv", "LIC,SENAL,NOMBRES\n7,QA5A,JUAN\n9,QA3C,LUIS\n");
    const auto d = run({"diff", "--dir", data.string(), "--other-guide", list, "--format", "csv"});
    const auto u =
        run({"update", "--dir", data.string(), "--guide", list, "--dry-run", "--format", "csv"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(d.out, u.out);
}

}  // namespace
