#include "tools/list_side.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "data/records.h"
#include "tools/data_files.h"
#include "tools/import_table.h"

namespace tools {

std::size_t field_index(const rt::FileLayout& layout, std::string_view name) {
    std::size_t i = 0;
    while (i < layout.fields.size() && layout.fields[i].name != name) ++i;
    return i;
}

ReadList read_list(std::string_view cmd, const std::string& csv, SourceOptions& source,
                   ProblemLog& problems) {
    ReadList out;
    const rt::FileLayout& layout = gradio_layout();
    const ReadOptions read = source.reading(layout);
    std::ifstream in(csv, std::ios::binary);
    if (!in) {
        report(cmd, "cannot open '" + csv + "': " + std::strerror(errno));
        return out;
    }
    TableReader reader(layout, in, kShownProblems, read);
    std::size_t blank = 0;
    if (reader.header_ok() && !reader.carried()[field_index(layout, "SENAL")]) {
        report(cmd, "'" + csv + "' has no column for SENAL: operators are matched by call sign");
        return out;
    }
    std::string record(layout.record_size, ' ');
    long line = 0;
    // The rows go straight to the side's sort, which reads them all in its first step.
    const auto rows = [&](std::string& key, std::int64_t& number, std::string& bytes, rt::Status&) {
        while (reader.next(record.data(), line)) {
            key = rt::key_value(layout, GRA_KEY_SENAL, record.data());
            if (key.empty()) {
                if (++blank <= kShownProblems)
                    problems.line(csv + ':' + std::to_string(line) +
                                  ": SENAL is blank: operators are matched by call sign");
                else
                    problems.count_more(1);
                continue;
            }
            number = line;
            bytes = record;
            ++out.rows;
            return 1;
        }
        return 0;
    };
    auto side = std::make_unique<upd::ListSide>(
        reader.carried(),
        [&problems, csv, &layout](std::int64_t line, std::int64_t first,
                                  const std::string& record) {
            problems.line(csv + ':' + std::to_string(line) + ": " +
                          duplicate_reason(layout, GRA_KEY_SENAL - 1, record.data(),
                                           static_cast<long>(first)));
        },
        rows);
    const rt::Status s = side->sort();
    for (const auto& [l, reason] : reader.errors())
        problems.line(csv + ':' + std::to_string(l) + ": " + reason);
    problems.count_more(reader.error_count() - reader.errors().size());
    report_cuts(reader, csv);
    if (in.bad()) problems.line(csv + ": read error");
    if (!s.ok()) {
        report(cmd, "cannot sort '" + csv + "': " + s.text + " (" + s.detail + ")");
        return out;
    }
    if (reader.header_ok()) out.side = std::move(side);
    return out;
}

}  // namespace tools
