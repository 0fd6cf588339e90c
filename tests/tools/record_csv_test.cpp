// Records through CSV and back: random records of every layout, and damaged CSV text.
#include "tools/record_csv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/core/date.h"
#include "tools/demo_data.h"

namespace {

// A record with random bytes in every text (quotes, commas, blanks and code page 850 letters
// alike, but no control character: import refuses those), random numbers and valid or empty
// dates.
std::string random_record(const rt::FileLayout& layout, tools::Prng& rng) {
    std::string r = tools::blank_record(layout);
    for (const auto& f : layout.fields) {
        char* p = r.data() + f.offset;
        switch (f.type) {
            case rt::FieldType::Text: {
                const std::size_t len = rng.below(static_cast<std::uint32_t>(f.size + 1));
                for (std::size_t i = 0; i < len; ++i) {
                    const char* specials = ",\" ";
                    std::uint32_t b = 0x20 + rng.below(0xE0);  // 0x20-0xFF
                    if (b == 0x7F) b = '\\';
                    p[i] = rng.percent(30) ? specials[rng.below(3)] : static_cast<char>(b);
                }
                break;
            }
            case rt::FieldType::Int16:
            case rt::FieldType::Int32: {
                const auto v = static_cast<std::uint32_t>(rng.next());
                std::memcpy(p, &v, f.size);  // any bit pattern is a valid number
                break;
            }
            case rt::FieldType::Date: {
                const std::int32_t day =
                    rng.percent(20) ? 0
                                    : rt::kFirstDay + static_cast<std::int32_t>(rng.below(
                                                          rt::kLastDay - rt::kFirstDay + 1));
                const rt::Int32 v(day);
                std::memcpy(p, v.b.data(), 4);
                break;
            }
        }
    }
    return r;
}

// Every good record of a table with its line, and every reason for a bad row.
struct Table {
    // records and lines run in parallel: lines[i] is the line reported for records[i]. Rejected
    // rows appear only in errors.
    std::vector<std::string> records;
    std::vector<long> lines;
    std::vector<std::string> errors;
};
// Reads to the end before collecting the errors, so rows rejected along the way are all included.
// Each reason gets the form "d.csv:3: reason", with the line number in the middle.
Table read_table(const rt::FileLayout& layout, std::istream& in) {
    Table t;
    tools::TableReader reader(layout, in);
    // One buffer of exactly record_size bytes serves every call of next(); push_back copies it
    // before the next row overwrites it.
    std::string record(layout.record_size, ' ');
    long line = 0;
    while (reader.next(record.data(), line)) {
        t.records.push_back(record);
        t.lines.push_back(line);
    }
    for (const auto& [at, reason] : reader.errors())
        t.errors.push_back("d.csv:" + std::to_string(at) + ": " + reason);
    return t;
}

// Writes 300 random records of each layout as CSV and reads them back. The fixed seed makes a
// failure repeatable, and the byte comparison also catches lost trailing blanks or changed number
// bytes.
TEST(RecordCsv, RandomRecordsComeBackByteForByte) {
    tools::Prng rng(2026);
    for (const rt::FileLayout* layout : {&gradio_layout(), &estadist_layout()}) {
        std::vector<std::string> records;
        for (int i = 0; i < 300; ++i) records.push_back(random_record(*layout, rng));
        std::ostringstream out;
        tools::write_header(*layout, out);
        for (const auto& r : records) {
            std::string error;
            ASSERT_TRUE(tools::write_record(*layout, r.data(), out, error)) << error;
        }
        std::istringstream in(out.str());
        const Table t = read_table(*layout, in);
        // Unique keys are the key files' work; the rows themselves read back without fault.
        EXPECT_TRUE(t.errors.empty()) << t.errors.front();
        // Has to be fatal: the loop below indexes t.records by the count of the original records.
        ASSERT_EQ(t.records.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(t.records[i], records[i]) << layout->dos_name << " record " << i;
    }
}

// No particular error is expected, since an edit may leave a row valid. What must hold is that
// reading ends, each reason carries its line prefix, and every accepted record has a line and the
// full record width.
TEST(RecordCsv, DamagedInputGivesReasonsNeverACrash) {
    // Valid CSV with bytes flipped, cut or duplicated at random.
    tools::Prng rng(99);
    std::ostringstream base;
    tools::write_header(gradio_layout(), base);
    for (int i = 0; i < 20; ++i) {
        std::string error;
        const std::string r = random_record(gradio_layout(), rng);
        tools::write_record(gradio_layout(), r.data(), base, error);
    }
    const std::string text = base.str();
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        // One to eight edits, each applied to the result of the one before.
        const int edits = 1 + static_cast<int>(rng.below(8));
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng.below(static_cast<std::uint32_t>(damaged.size()));
            switch (rng.below(3)) {
                case 0:
                    damaged[at] = static_cast<char>(rng.below(256));
                    break;
                case 1:
                    // Up to 39 bytes go; erase() stops at the end of the text when fewer remain.
                    damaged.erase(at, rng.below(40));
                    break;
                default:
                    // substr() makes a separate copy first, so inserting a piece of the text into
                    // itself is well defined.
                    damaged.insert(at, damaged.substr(at, rng.below(40)));
            }
            // The next edit picks a position below the current size, which needs at least one byte
            // to choose from.
            if (damaged.empty()) damaged = "x";
        }
        std::istringstream in(damaged);
        const Table t = read_table(gradio_layout(), in);
        for (const auto& e : t.errors) ASSERT_EQ(e.rfind("d.csv:", 0), 0u) << e;
        ASSERT_EQ(t.records.size(), t.lines.size());
        for (const auto& r : t.records) ASSERT_EQ(r.size(), gradio_layout().record_size);
    }
}

}  // namespace
