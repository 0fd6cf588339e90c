// The words many records hold, kept in the search index each with the number of records holding
// it (inside one of their words), so that counting one of them reads one row instead of matching
// each of its many hits in the trigram table (about 100 ns a hit: a word one record in eight
// holds took some 130 ms at 10^7 records).
//
// The words are chosen when the index is built, from the texts of its first records: those of
// three characters or more that at least one text in a hundred holds, the most held first, at
// most kMaxWords. Which words they are changes no result, only what counting them costs; every
// write keeps their numbers exact, and check compares them with the trigram table.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/storage/status.h"
#include "runtime/textindex/word_counter.h"

namespace rt::isam {

// The table of the index that holds them.
constexpr const char* kCommonSchema =
    "CREATE TABLE common(word TEXT PRIMARY KEY, records INTEGER NOT NULL) WITHOUT ROWID;";

// Chooses the words while an index is built, counts the records holding each as their texts go
// by, and writes them with their numbers.
class CommonWords {
  public:
    static constexpr std::int64_t kSampled = 20000;  // texts the words are chosen from
    static constexpr std::size_t kMaxWords = 100;

    // Notes the next folded text: its words while the first kSampled are read (keeping them, to
    // be counted once the words are chosen), then which of the chosen words it holds.
    void note(const std::string& text);
    // Writes the chosen words into `common` of the index open on `db` (schema main, inside the
    // caller's transaction), each with the number of noted texts holding it inside one of their
    // words: the rows the trigram table finds for it, which check compares.
    Status write(sqlite3* db, const std::string& file);

  private:
    void choose();

    std::unordered_map<std::string, std::int64_t> held_;
    std::vector<std::string> sampled_;
    std::vector<std::string> words_;
    std::optional<WordCounter> counter_;  // once the words are chosen
    std::int64_t texts_ = 0;
};

// The statement that adds ?2 to the number of each common word that the folded text ?1 holds,
// for the index attached as `schema`.
std::string common_update_sql(const std::string& schema);

// When `word` is a common word of the index attached as `schema`, its number into `n` and
// `found` true; otherwise `found` false.
Status common_count(sqlite3* db, const std::string& schema, const std::string& word, bool& found,
                    std::int64_t& n);

// Adds to `problems` each common word whose number is not that of the rows the trigram table
// finds for it.
void compare_common(sqlite3* db, const std::string& schema, const std::string& file,
                    std::vector<std::string>& problems);

}  // namespace rt::isam
