// The streamed read of one import table: rows are checked and written as they come, and the key
// files' sort finds the values a unique key holds twice, so the memory needed stays that of a
// row whatever the size of the table.
#include "tools/import_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/isam/indexed_file.h"
#include "tools/options.h"
#include "tools/record_csv.h"

namespace tools {

namespace {

using Reason = std::pair<long, std::string>;  // a bad row's line and why

bool earlier(const Reason& a, const Reason& b) {
    return a.first < b.first;
}

// The kShownProblems earliest duplicates by line, then key (a heap with the latest on top: the
// keys are sorted in parallel, so they come in any order), and how many in all.
struct Duplicates {
    struct Entry {
        long line;
        int key;
        std::string reason;
    };
    static bool before(const Entry& a, const Entry& b) {
        return a.line != b.line ? a.line < b.line : a.key < b.key;
    }
    std::vector<Entry> earliest;
    std::size_t count = 0;

    void add(long line, int key, const std::function<std::string()>& reason) {
        ++count;
        if (earliest.size() == kShownProblems) {
            if (!before(Entry{line, key, {}}, earliest.front())) return;
            std::pop_heap(earliest.begin(), earliest.end(), before);
            earliest.pop_back();
        }
        earliest.push_back(Entry{line, key, reason()});
        std::push_heap(earliest.begin(), earliest.end(), before);
    }
    // The entries kept, in order, as reasons.
    std::vector<Reason> take() {
        std::sort_heap(earliest.begin(), earliest.end(), before);
        std::vector<Reason> out;
        for (Entry& e : earliest) out.emplace_back(e.line, std::move(e.reason));
        return out;
    }
};

}  // namespace

StagedTable stage_table(std::string_view cmd, const rt::FileLayout& layout, const std::string& csv,
                        const Staging& staging, ProblemLog& problems, const ReadOptions& read) {
    StagedTable out;
    std::ifstream in(csv, std::ios::binary);
    if (!in) {
        report(cmd, "cannot open '" + csv + "': " + std::strerror(errno));
        return out;
    }
    // More reasons than the log shows are only counted.
    TableReader reader(layout, in, kShownProblems, read);
    Duplicates duplicates;
    rt::Status s;
    if (reader.header_ok()) {
        rt::CreateOptions options = staging.options();
        options.on_duplicate = [&](int key, std::int64_t first_line, std::int64_t line,
                                   const void* record) {
            duplicates.add(static_cast<long>(line), key, [&] {
                return duplicate_reason(layout, static_cast<std::size_t>(key - 1),
                                        static_cast<const char*>(record),
                                        static_cast<long>(first_line));
            });
        };
        s = rt::create_file(layout, staging.dir,
                            rt::TaggedRecordSource([&](void* record, std::int64_t& tag) {
                                long line = 0;
                                if (!reader.next(static_cast<char*>(record), line)) return false;
                                tag = line;
                                ++out.records;
                                return true;
                            }),
                            options);
    }
    // The reasons in line order: a row's own come before its duplicates (stable merge). Those
    // kept are the earliest of each kind, so they are the earliest of all.
    const std::size_t total = reader.error_count() + duplicates.count;
    std::vector<Reason> errors = reader.errors();
    const std::vector<Reason> repeated = duplicates.take();
    const auto middle = static_cast<std::ptrdiff_t>(errors.size());
    errors.insert(errors.end(), repeated.begin(), repeated.end());
    std::inplace_merge(errors.begin(), errors.begin() + middle, errors.end(), earlier);
    for (const auto& [line, reason] : errors)
        problems.line(csv + ':' + std::to_string(line) + ": " + reason);
    problems.count_more(total - errors.size());
    report_cuts(reader, csv);
    bool read_error = in.bad();
    if (read_error) problems.line(csv + ": read error");
    // A duplicate is reported above as a bad row; any other failure is reported as it is.
    if (!s.ok() && !(s.number == rt::err::kDuplicateKey && duplicates.count > 0))
        report(cmd, describe(layout, s));
    out.ok = total == 0 && !read_error && s.ok() && reader.header_ok();
    if (!out.ok) remove_staged(layout, staging.dir, staging.suffix);
    return out;
}

void report_cuts(const TableReader& reader, const std::string& csv) {
    for (const auto& [line, what] : reader.cuts())
        report_line(csv + ':' + std::to_string(line) + ": " + what);
    if (reader.cut_count() > reader.cuts().size())
        report_line(csv + ": " + std::to_string(reader.cut_count() - reader.cuts().size()) +
                    " more texts cut");
}

}  // namespace tools
