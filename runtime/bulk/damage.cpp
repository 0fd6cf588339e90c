// Damage checks over attached data and key files.
#include "runtime/bulk/damage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "runtime/core/cp850.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/storage/record_columns.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {
namespace {

// Collects reasons up to the cap, counting the rest.
class Reasons {
  public:
    void add(std::string why) {
        if (list_.size() < kDamageReasons)
            list_.push_back(std::move(why));
        else
            ++more_;
    }
    std::vector<std::string> take() {
        if (more_ > 0) list_.push_back(std::to_string(more_) + " more");
        return std::move(list_);
    }

  private:
    std::vector<std::string> list_;
    std::size_t more_ = 0;
};

bool pragma_int(sqlite3* db, const std::string& sql, std::int64_t& out) {
    Stmt st(db, sql);
    if (!st.ok() || st.step() != SQLITE_ROW) return false;
    out = st.int64(0);
    return true;
}

std::string last_error(sqlite3* db) {
    return sqlite3_errmsg(db);
}

}  // namespace

std::vector<std::string> file_damage(sqlite3* db, const std::string& schema,
                                     const std::filesystem::path& path) {
    Reasons out;
    const std::string s = sql_ident(schema);
    // The length first: stat() only, since opening the file a second time would drop SQLite's
    // locks on it.
    struct stat st {};
    std::int64_t page_size = 0, page_count = 0;
    if (::stat(path.c_str(), &st) != 0) {
        out.add("cannot be examined: " + std::string(std::strerror(errno)));
        return out.take();
    }
    if (!pragma_int(db, "PRAGMA " + s + ".page_size", page_size) ||
        !pragma_int(db, "PRAGMA " + s + ".page_count", page_count)) {
        out.add("cannot be read: " + last_error(db));
        return out.take();
    }
    const auto size = static_cast<std::int64_t>(st.st_size);
    if (page_size > 0 && size % page_size != 0) {
        out.add("length " + std::to_string(size) + " is not a whole number of " +
                std::to_string(page_size) + "-byte pages (cut short or grown by a foreign write)");
    } else if (page_size > 0 && size < page_count * page_size) {
        out.add("length " + std::to_string(size) + " is shorter than its " +
                std::to_string(page_count) + " pages");
    }
    Stmt check(db, "PRAGMA " + s + ".integrity_check(" + std::to_string(kDamageReasons) + ")");
    if (!check.ok()) {
        out.add("integrity check failed: " + last_error(db));
        return out.take();
    }
    int rc;
    while ((rc = check.step()) == SQLITE_ROW) {
        // One row may hold several lines; the "*** in database ... ***" heading adds nothing
        // to the file's name.
        std::string_view rest = check.text(0);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line != "ok" && !line.empty() && line.rfind("*** ", 0) != 0)
                out.add(std::string(line));
        }
    }
    if (rc != SQLITE_DONE) out.add("integrity check failed: " + last_error(db));
    return out.take();
}

std::vector<std::string> record_damage(sqlite3* db, const FileLayout& layout) {
    Reasons out;
    Stmt st(db, select_sql(layout) + " ORDER BY pos");
    if (!st.ok()) {
        out.add("records unreadable: " + last_error(db));
        return out.take();
    }
    std::string cp850;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::int64_t pos = st.int64(0);
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            const FieldDesc& f = layout.fields[i];
            const int col = static_cast<int>(i + 1);
            const int type = sqlite3_column_type(st.get(), col);
            auto bad = [&](const std::string& why) {
                out.add("record " + std::to_string(pos) + ": " + f.name + " " + why);
            };
            if (type == SQLITE_NULL) continue;  // read as blank or 0
            if (f.type == FieldType::Text) {
                if (type != SQLITE_TEXT) {
                    bad("holds no text");
                } else if (!try_cp850_from_utf8(st.text(col), cp850)) {
                    bad("holds characters outside code page 850 or invalid UTF-8");
                } else if (trim_right(cp850).size() > f.size) {
                    bad("holds " + std::to_string(trim_right(cp850).size()) +
                        " characters, more than its " + std::to_string(f.size));
                }
                continue;
            }
            if (type != SQLITE_INTEGER) {
                bad("holds no whole number");
                continue;
            }
            const std::int64_t v = st.int64(col);
            const std::int64_t lo = f.size == 2 ? std::numeric_limits<std::int16_t>::min()
                                                : std::numeric_limits<std::int32_t>::min();
            const std::int64_t hi = f.size == 2 ? std::numeric_limits<std::int16_t>::max()
                                                : std::numeric_limits<std::int32_t>::max();
            if (v < lo || v > hi)
                bad("holds " + std::to_string(v) + ", out of range");
            else if (f.type == FieldType::Date && v != 0 &&
                     !civil_date(static_cast<std::int32_t>(v)))
                bad("holds day number " + std::to_string(v) + ", which is no date");
        }
    }
    if (rc != SQLITE_DONE) out.add("records unreadable: " + last_error(db));
    return out.take();
}

}  // namespace rt::isam
