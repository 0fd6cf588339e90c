// The search over the index: counting and paging in result order.
#include "runtime/textindex/text_search.h"

#include <algorithm>

#include "runtime/storage/sqlite_db.h"
#include "runtime/textindex/common_words.h"

namespace rt {

using isam::Stmt;

namespace {

// An FTS5 string: the word quoted, so that nothing in it is read as query syntax. FTS5 quotes a
// string as SQL quotes an identifier: in double quotes, each double quote doubled.
std::string fts_string(std::string_view word) {
    return isam::sql_ident(word);
}

// " AND instr(<col>, ?i) > 0" for each word, bound from parameter `first` on.
std::string holds_all(const std::string& col, std::size_t words, int first) {
    std::string sql;
    for (std::size_t i = 0; i < words; ++i)
        sql += " AND instr(" + col + ", ?" + std::to_string(first + static_cast<int>(i)) + ") > 0";
    return sql;
}

void bind_words(Stmt& st, const std::vector<std::string>& words, int first) {
    for (std::size_t i = 0; i < words.size(); ++i)
        st.bind_text(first + static_cast<int>(i), words[i]);
}

// Runs a statement giving one number.
Status one_number(Stmt& st, sqlite3* db, std::int64_t& out) {
    int rc = st.step();
    if (rc != SQLITE_ROW) return isam::sqlite_status(rc, db, "search index");
    out = st.int64(0);
    return {};
}

bool holds_every(std::string_view text, const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (text.find(w) == std::string_view::npos) return false;
    return true;
}

// Counts the records the trigram query `fts` finds whose text holds every word of `words`
// (found as instr finds them: the texts are UTF-8). The rows are kept in result order and found
// by position through docs_pos, two searches each (about 2.3 us a candidate at 10^6 records);
// when the candidates are more than one record in kWalkShare, one pass over the rows in their
// own order, the text read only for a candidate, costs less (about 80 ns a record). The pass
// marks the candidates' positions in a bitmap, of at most some bytes a record: a position far
// past the number of records (a damaged index) has the candidates found one by one instead.
Status count_checked(sqlite3* db, const std::string& schema, const std::string& fts,
                     const std::vector<std::string>& words, std::int64_t& n) {
    constexpr std::int64_t kWalkShare = 32;
    const std::string s = isam::sql_ident(schema);
    Stmt records(db, "SELECT records FROM " + s + ".keymeta");
    Stmt found(db, "SELECT rowid FROM " + s + ".fts WHERE fts MATCH ?1");
    if (!records.ok() || !found.ok())
        return isam::sqlite_status(records.ok() ? found.rc() : records.rc(), db, "search index");
    std::int64_t total = 0;
    if (Status r = one_number(records, db, total); !r.ok()) return r;
    found.bind_text(1, fts);
    std::vector<std::int64_t> candidates;
    int rc;
    while ((rc = found.step()) == SQLITE_ROW) candidates.push_back(found.int64(0));
    if (rc != SQLITE_DONE) return isam::sqlite_status(rc, db, "search index");
    n = 0;
    std::int64_t last = 0;
    for (std::int64_t pos : candidates) last = std::max(last, pos);
    if (static_cast<std::int64_t>(candidates.size()) * kWalkShare <= total ||
        last > 64 * total + (1 << 20)) {
        Stmt row(db, "SELECT folded FROM " + s + ".docs WHERE pos = ?1");
        if (!row.ok()) return isam::sqlite_status(row.rc(), db, "search index");
        for (std::int64_t pos : candidates) {
            row.bind(1, pos);
            rc = row.step();
            if (rc == SQLITE_ROW && holds_every(row.text(0), words)) ++n;
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return isam::sqlite_status(rc, db, "search index");
            row.reset();
        }
        return {};
    }
    std::vector<bool> candidate(static_cast<std::size_t>(last) + 1);
    for (std::int64_t pos : candidates) candidate[static_cast<std::size_t>(pos)] = true;
    Stmt walk(db, "SELECT pos, folded FROM " + s + ".docs");
    if (!walk.ok()) return isam::sqlite_status(walk.rc(), db, "search index");
    while ((rc = walk.step()) == SQLITE_ROW) {
        const std::int64_t pos = walk.int64(0);
        if (pos >= 0 && pos <= last && candidate[static_cast<std::size_t>(pos)] &&
            holds_every(walk.text(1), words))
            ++n;
    }
    return rc == SQLITE_DONE ? Status{} : isam::sqlite_status(rc, db, "search index");
}

}  // namespace

std::size_t utf8_characters(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string_view> word_views(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view w : word_views(text)) out.emplace_back(w);
    return out;
}

TextSearch::TextSearch(SearchedFile& file) : file_(file) {}

void TextSearch::set_words(const std::vector<std::string>& words) {
    const SearchDesc* s = file_.layout().search;
    folded_.clear();
    long_.clear();
    short_.clear();
    fts_all_.clear();
    for (std::size_t i = 0; i < words.size() && i < kMaxWords; ++i) {
        const std::string& w = words[i];
        std::string f = s != nullptr ? s->fold(w) : w;
        if (f.empty()) continue;
        folded_.push_back(f);
        if (utf8_characters(f) >= 3) {
            if (!fts_all_.empty()) fts_all_ += " AND ";
            fts_all_ += fts_string(f);
            long_.push_back(std::move(f));
        } else {
            short_.push_back(std::move(f));
        }
    }
    chosen_ = false;
    few_ = false;
    none_ = false;
    count_ = -1;
}

namespace {

// How many records hold a word of three characters or more (up to kFewMatches + 1), and the
// trigram query that finds them.
Status long_matches(sqlite3* db, const std::string& schema, const std::string& word,
                    std::int64_t& n, std::string& query) {
    query = fts_string(word);
    Stmt st(db, "SELECT count(*) FROM (SELECT 1 FROM " + isam::sql_ident(schema) +
                    ".fts WHERE fts MATCH ?1 LIMIT ?2)");
    if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
    st.bind_text(1, query).bind(2, TextSearch::kFewMatches + 1);
    return one_number(st, db, n);
}

// The same for a word of one or two characters: every character of an indexed text starts one
// of its trigrams, so the records holding the word are those holding a trigram it starts, which
// the index's vocabulary lists in order. `n` sums the records holding each, at least the number
// holding the word; past kFewMatches, or past kMaxTrigrams trigrams, only "many" matters.
Status short_matches(sqlite3* db, const std::string& schema, const std::string& word,
                     std::int64_t& n, std::string& query) {
    constexpr int kMaxTrigrams = 256;
    Stmt st(db, "SELECT term, doc FROM " + isam::sql_ident(schema) + ".vocab WHERE term >= ?1");
    if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
    st.bind_text(1, word);
    n = 0;
    int trigrams = 0, rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::string_view term = st.text(0);
        if (!term.starts_with(word)) return {};
        n += st.int64(1);
        if (n > TextSearch::kFewMatches || ++trigrams > kMaxTrigrams) {
            n = TextSearch::kFewMatches + 1;
            return {};
        }
        if (!query.empty()) query += " OR ";
        query += fts_string(term);
    }
    return rc == SQLITE_DONE ? Status{} : isam::sqlite_status(rc, db, "search index");
}

}  // namespace

bool TextSearch::choose() {
    if (chosen_) return true;
    std::int64_t fewest = -1;
    std::size_t rarest = 0;
    std::string rarest_query;
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        std::int64_t n = -1;
        std::string query;
        const Status s = file_.search_read([&](sqlite3* db, const std::string& schema) {
            return utf8_characters(folded_[i]) >= 3
                       ? long_matches(db, schema, folded_[i], n, query)
                       : short_matches(db, schema, folded_[i], n, query);
        });
        if (!s.ok()) return false;
        if (fewest < 0 || n < fewest) fewest = n, rarest = i, rarest_query = std::move(query);
    }
    few_ = fewest >= 0 && fewest <= kFewMatches;
    none_ = fewest == 0;
    checked_.clear();
    if (few_) {
        fts_rarest_ = std::move(rarest_query);
        for (std::size_t i = 0; i < folded_.size(); ++i)
            if (i != rarest) checked_.push_back(folded_[i]);
    } else {
        checked_ = folded_;
    }
    chosen_ = true;
    return true;
}

std::int64_t TextSearch::count() {
    if (count_ >= 0) return count_;
    if (folded_.size() == 1 && long_.size() == 1) {
        // One word many hold: the index keeps its number.
        bool found = false;
        std::int64_t n = -1;
        const Status read = file_.search_read([&](sqlite3* db, const std::string& schema) {
            return isam::common_count(db, schema, long_[0], found, n);
        });
        if (!read.ok()) return -1;
        if (found) return count_ = n;
    }
    if (!choose()) return -1;
    if (none_) return count_ = 0;
    std::int64_t n = -1;
    const Status read = file_.search_read([&](sqlite3* db, const std::string& schema) {
        const std::string s = isam::sql_ident(schema);
        // Few records hold the rarest word: the others are checked in their text; so are the
        // short words among long ones many records hold.
        if (few_) return count_checked(db, schema, fts_rarest_, checked_, n);
        if (!long_.empty() && !short_.empty())
            return count_checked(db, schema, fts_all_, short_, n);
        std::string sql;
        if (folded_.empty()) {
            // Every record: the index keeps their number.
            sql = "SELECT records FROM " + s + ".keymeta";
        } else if (long_.empty()) {
            sql = "SELECT count(*) FROM " + s + ".docs d WHERE 1" +
                  holds_all("d.folded", short_.size(), 2);
        } else {
            // Many hold each long word: the trigram index answers for all of them at once.
            sql = "SELECT count(*) FROM " + s + ".fts WHERE fts MATCH ?1";
        }
        Stmt st(db, sql);
        if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
        if (!long_.empty()) st.bind_text(1, fts_all_);
        bind_words(st, short_, 2);
        return one_number(st, db, n);
    });
    if (!read.ok()) return -1;
    return count_ = n;
}

std::vector<SearchPlace> TextSearch::after(const SearchPlace* from, int n) {
    return page(from, n, true);
}

std::vector<SearchPlace> TextSearch::before(const SearchPlace* from, int n) {
    return page(from, n, false);
}

std::vector<SearchPlace> TextSearch::page(const SearchPlace* from, int n, bool forward) {
    std::vector<SearchPlace> out;
    if (n <= 0 || !choose() || none_) return out;
    file_.search_read([&](sqlite3* db, const std::string& schema) {
        const std::string s = isam::sql_ident(schema);
        const char* cmp = forward ? ">" : "<";
        const char* order = forward ? "ORDER BY d.k, d.pos" : "ORDER BY d.k DESC, d.pos DESC";
        // ?1 limit, ?2 ?3 the place, ?4 the trigram query, words from ?5. Few records hold the
        // rarest word: those, sorted by what docs_pos holds of them (their order bytes), then
        // each in turn checked in its text, found by order bytes and position (one search),
        // until the page is full. Otherwise the rows in result order, kept when they hold every
        // word.
        const bool check_each = few_ && !checked_.empty();
        std::string sql = "SELECT d.k, d.pos FROM ";
        sql += few_ ? s + ".fts CROSS JOIN " + s + ".docs d ON d.pos = fts.rowid" +
                          " WHERE fts MATCH ?4"
                    : s + ".docs d WHERE 1";
        if (from != nullptr) sql += std::string(" AND (d.k, d.pos) ") + cmp + " (?2, ?3)";
        if (!few_) sql += holds_all("d.folded", checked_.size(), 5);
        sql += std::string(" ") + order;
        if (!check_each) sql += " LIMIT ?1";
        Stmt st(db, sql);
        if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
        if (!check_each) st.bind(1, n);
        if (from != nullptr) st.bind_blob(2, from->key).bind(3, from->pos);
        if (few_) st.bind_text(4, fts_rarest_);
        if (!few_) bind_words(st, checked_, 5);
        Stmt text;
        if (check_each) {
            text = Stmt(db, "SELECT folded FROM " + s + ".docs WHERE k = ?1 AND pos = ?2");
            if (!text.ok()) return isam::sqlite_status(text.rc(), db, "search index");
        }
        int rc = SQLITE_DONE;
        while (static_cast<int>(out.size()) < n && (rc = st.step()) == SQLITE_ROW) {
            if (check_each) {
                text.bind_blob(1, st.blob(0)).bind(2, st.int64(1));
                const int trc = text.step();
                const bool holds = trc == SQLITE_ROW && holds_every(text.text(0), checked_);
                text.reset();
                if (trc != SQLITE_ROW && trc != SQLITE_DONE) {
                    out.clear();
                    return isam::sqlite_status(trc, db, "search index");
                }
                if (!holds) continue;
            }
            out.push_back({std::string(st.blob(0)), static_cast<std::int32_t>(st.int64(1))});
        }
        if (static_cast<int>(out.size()) < n && rc != SQLITE_DONE) {
            out.clear();
            return isam::sqlite_status(rc, db, "search index");
        }
        return Status{};
    });
    return out;
}

}  // namespace rt
