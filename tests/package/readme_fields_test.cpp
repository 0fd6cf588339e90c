// The README's tables of the CSV fields follow the record layouts: the same fields in the same
// order, each with the layout's type and width; guiaradio-data(1) shows the same tables, made
// from the README.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"

namespace {

struct Row {
    std::string name, type, width;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.name << " " << r.type << " " << r.width;
}

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const auto b = cell.find_first_not_of(' ');
        const auto e = cell.find_last_not_of(' ');
        out.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    return out;
}

// The field tables of the README's section on the fields: runs of rows whose first cell is a
// field name in backquotes.
std::vector<std::vector<Row>> readme_tables() {
    std::ifstream in(GR_README);
    EXPECT_TRUE(in) << GR_README;
    std::vector<std::vector<Row>> tables;
    bool in_section = false, in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) in_section = line == "### The fields";
        const bool row = in_section && line.rfind("| `", 0) == 0;
        if (row) {
            if (!in_table) tables.emplace_back();
            const auto c = cells(line);
            EXPECT_GE(c.size(), 5u) << line;
            if (c.size() >= 3) tables.back().push_back({c[0], c[1], c[2]});
        }
        in_table = row;
    }
    return tables;
}

std::vector<Row> layout_rows(const rt::FileLayout& layout) {
    std::vector<Row> out;
    for (const rt::FieldDesc& f : layout.fields) {
        const char* type = "";
        switch (f.type) {
            case rt::FieldType::Text:
                type = "text";
                break;
            case rt::FieldType::Int16:
                type = "int16";
                break;
            case rt::FieldType::Int32:
                type = "int32";
                break;
            case rt::FieldType::Date:
                type = "date";
                break;
        }
        out.push_back({"`" + f.name + "`", type, std::to_string(f.size)});
    }
    return out;
}

TEST(ReadmeFields, TablesFollowTheRecordLayouts) {
    const auto tables = readme_tables();
    ASSERT_EQ(tables.size(), 2u) << "README.md: section '### The fields' needs the guide's and "
                                    "the statistics' table";
    EXPECT_EQ(tables[0], layout_rows(gradio_layout())) << "README.md: the guide's field table";
    EXPECT_EQ(tables[1], layout_rows(estadist_layout()))
        << "README.md: the statistics' field table";
}

// The fields of guiaradio-data(1), section FIELDS: the lines `.BR NAME " (type, width)"`.
std::vector<Row> manual_fields() {
    std::ifstream in(GR_TOOL_PAGE);
    EXPECT_TRUE(in) << GR_TOOL_PAGE;
    std::vector<Row> rows;
    bool in_section = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0) in_section = line == ".SH FIELDS";
        if (!in_section || line.rfind(".BR ", 0) != 0) continue;
        const auto open = line.find(" \" (");
        const auto comma = line.find(", ", open);
        const auto close = line.find(")\"", comma);
        if (open == std::string::npos || comma == std::string::npos || close == std::string::npos)
            continue;
        rows.push_back({"`" + line.substr(4, open - 4) + "`",
                        line.substr(open + 4, comma - open - 4),
                        line.substr(comma + 2, close - comma - 2)});
    }
    return rows;
}

TEST(ReadmeFields, TheDataToolsManualShowsTheSameFields) {
    std::vector<Row> expected = layout_rows(gradio_layout());
    const std::vector<Row> stats = layout_rows(estadist_layout());
    expected.insert(expected.end(), stats.begin(), stats.end());
    EXPECT_EQ(manual_fields(), expected) << GR_TOOL_PAGE << ": section FIELDS";
}

}  // namespace
