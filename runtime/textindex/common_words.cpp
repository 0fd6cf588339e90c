// The common words of the search index: chosen and counted in the build, looked up, compared.
#include "runtime/textindex/common_words.h"

#include <algorithm>

#include "runtime/storage/sqlite_db.h"
#include "runtime/textindex/text_search.h"

namespace rt::isam {

void CommonWords::note(const std::string& text) {
    if (counter_) {
        counter_->add(text);
        return;
    }
    ++texts_;
    for (std::string_view word : word_views(text))
        if (utf8_characters(word) >= 3) ++held_[std::string(word)];
    sampled_.push_back(text);
    if (texts_ == kSampled) choose();
}

void CommonWords::choose() {
    std::vector<std::pair<std::int64_t, std::string>> chosen;
    for (const auto& [word, texts] : held_)
        if (texts * 100 >= texts_) chosen.emplace_back(-texts, word);
    std::sort(chosen.begin(), chosen.end());
    if (chosen.size() > kMaxWords) chosen.resize(kMaxWords);
    for (auto& [texts, word] : chosen) words_.push_back(std::move(word));
    counter_.emplace(words_);
    for (const std::string& text : sampled_) counter_->add(text);
    held_ = {};
    sampled_ = {};
}

Status CommonWords::write(sqlite3* db, const std::string& file) {
    if (!counter_) choose();
    Stmt ins(db, "INSERT INTO common VALUES(?1, ?2)");
    if (!ins.ok()) return sqlite_status(ins.rc(), db, file);
    for (std::size_t i = 0; i < words_.size(); ++i) {
        ins.bind_text(1, words_[i]).bind(2, counter_->counts()[i]);
        const int rc = ins.step();
        ins.reset();
        if (rc != SQLITE_DONE) return sqlite_status(rc, db, file);
    }
    return {};
}

std::string common_update_sql(const std::string& schema) {
    return "UPDATE " + sql_ident(schema) +
           ".common SET records = records + ?2 WHERE instr(?1, word) > 0";
}

Status common_count(sqlite3* db, const std::string& schema, const std::string& word, bool& found,
                    std::int64_t& n) {
    Stmt st(db, "SELECT records FROM " + sql_ident(schema) + ".common WHERE word = ?1");
    if (!st.ok()) return sqlite_status(st.rc(), db, "search index");
    st.bind_text(1, word);
    const int rc = st.step();
    found = rc == SQLITE_ROW;
    if (found) n = st.int64(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status{} : sqlite_status(rc, db, "search index");
}

void compare_common(sqlite3* db, const std::string& schema, const std::string& file,
                    std::vector<std::string>& problems) {
    const std::string s = sql_ident(schema);
    Stmt words(db, "SELECT word, records FROM " + s + ".common");
    Stmt hits(db, "SELECT count(*) FROM " + s + ".fts WHERE fts MATCH ?1");
    if (!words.ok() || !hits.ok()) {
        problems.push_back(file + ": common words not compared: " + sqlite3_errmsg(db));
        return;
    }
    int rc;
    while ((rc = words.step()) == SQLITE_ROW) {
        const std::string word(words.text(0));
        hits.bind_text(1, sql_ident(word));
        const int hrc = hits.step();
        const std::int64_t found = hits.int64(0);
        hits.reset();
        if (hrc != SQLITE_ROW) {
            problems.push_back(file + ": common words not compared: " + sqlite3_errmsg(db));
            return;
        }
        if (found != words.int64(1))
            problems.push_back(file + ": a common word counted in " +
                               std::to_string(words.int64(1)) + " records is held by " +
                               std::to_string(found));
    }
    if (rc != SQLITE_DONE)
        problems.push_back(file + ": common words not compared: " + sqlite3_errmsg(db));
}

}  // namespace rt::isam
