// The search over the index: counting and paging in result order.
#include "runtime/textindex/text_search.h"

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
        const std::string joined =
            s + ".fts CROSS JOIN " + s + ".docs d ON d.pos = fts.rowid WHERE fts MATCH ?1";
        std::string sql;
        const std::vector<std::string>* words = &checked_;
        const std::string* fts = &fts_rarest_;
        if (folded_.empty()) {
            // Every record: the index keeps their number.
            sql = "SELECT records FROM " + s + ".keymeta";
            words = &short_;  // none
        } else if (few_) {
            // Few records hold the rarest word: check the others in their text.
            sql = "SELECT count(*) FROM " + joined + holds_all("d.folded", checked_.size(), 2);
        } else if (long_.empty()) {
            sql = "SELECT count(*) FROM " + s + ".docs d WHERE 1" +
                  holds_all("d.folded", short_.size(), 2);
            words = &short_;
        } else if (short_.empty()) {
            // Many hold each long word: the trigram index answers for all of them at once.
            sql = "SELECT count(*) FROM " + s + ".fts WHERE fts MATCH ?1";
            fts = &fts_all_;
            words = &short_;  // none
        } else {
            sql = "SELECT count(*) FROM " + joined + holds_all("d.folded", short_.size(), 2);
            fts = &fts_all_;
            words = &short_;
        }
        Stmt st(db, sql);
        if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
        if (few_ || !long_.empty()) st.bind_text(1, *fts);
        bind_words(st, *words, 2);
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
        // rarest word: those, sorted. Otherwise the rows in result order, kept when they hold
        // every word.
        std::string sql = "SELECT d.k, d.pos FROM ";
        sql += few_ ? s + ".fts CROSS JOIN " + s + ".docs d ON d.pos = fts.rowid" +
                          " WHERE fts MATCH ?4"
                    : s + ".docs d WHERE 1";
        if (from != nullptr) sql += std::string(" AND (d.k, d.pos) ") + cmp + " (?2, ?3)";
        sql += holds_all("d.folded", checked_.size(), 5);
        sql += std::string(" ") + order + " LIMIT ?1";
        Stmt st(db, sql);
        if (!st.ok()) return isam::sqlite_status(st.rc(), db, "search index");
        st.bind(1, n);
        if (from != nullptr) st.bind_blob(2, from->key).bind(3, from->pos);
        if (few_) st.bind_text(4, fts_rarest_);
        bind_words(st, checked_, 5);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            out.push_back({std::string(st.blob(0)), static_cast<std::int32_t>(st.int64(1))});
        if (rc != SQLITE_DONE) {
            out.clear();
            return isam::sqlite_status(rc, db, "search index");
        }
        return Status{};
    });
    return out;
}

}  // namespace rt
