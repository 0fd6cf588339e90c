// The common words of the search index: chosen and counted in the build, looked up, compared.
#include "runtime/textindex/common_words.h"

#include <algorithm>

#include "runtime/storage/parallel.h"
#include "runtime/storage/sqlite_db.h"
#include "runtime/textindex/text_search.h"

namespace rt::isam {

void CommonWords::note(const std::string& text) {
    if (texts_ >= kSampled) return;
    ++texts_;
    for (std::string_view word : word_views(text))
        if (utf8_characters(word) >= 3) ++held_[std::string(word)];
}

Status CommonWords::write(const std::filesystem::path& path, sqlite3* db) const {
    const std::string file = path.filename().string();
    std::vector<std::pair<std::int64_t, std::string>> chosen;
    for (const auto& [word, texts] : held_)
        if (texts * 100 >= texts_) chosen.emplace_back(-texts, word);
    std::sort(chosen.begin(), chosen.end());
    if (chosen.size() > kMaxWords) chosen.resize(kMaxWords);
    // The trigram table's count is the search's own: the records whose text holds the word.
    std::vector<std::int64_t> counts(chosen.size(), -1);
    std::vector<int> failures(chosen.size(), SQLITE_OK);
    run_in_parallel(chosen.size(), [&](std::size_t i) {
        Db reader;
        int rc = reader.open(path.string(), true);
        Stmt hits(reader.get(), "SELECT count(*) FROM fts WHERE fts MATCH ?1");
        if (rc == SQLITE_OK && !hits.ok()) rc = hits.rc();
        if (rc == SQLITE_OK) {
            hits.bind_text(1, sql_ident(chosen[i].second));
            rc = hits.step();
            if (rc == SQLITE_ROW) counts[i] = hits.int64(0), rc = SQLITE_OK;
        }
        failures[i] = rc;
    });
    for (int rc : failures)
        if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, file);
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_status(rc, db, file);
    Stmt ins(db, "INSERT INTO common VALUES(?1, ?2)");
    if (!ins.ok()) return sqlite_status(ins.rc(), db, file);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        ins.bind_text(1, chosen[i].second).bind(2, counts[i]);
        rc = ins.step();
        ins.reset();
        if (rc != SQLITE_DONE) return sqlite_status(rc, db, file);
    }
    ins = Stmt();
    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status{} : sqlite_status(rc, db, file);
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
