// Searching the text of an indexed file through its search index.
//
// A record is found when every word occurs, as a run of characters, inside one of its searched
// fields, after the word and the fields are folded by the layout's fold. Results follow the
// search's order key (key bytes, then record position; blank keys first). Failures set the
// file's error (error_number() and the rest) and give -1 or no results; none throws.
//
// Words of three characters or more are found through the trigram index; shorter ones through
// the trigrams they start when few records hold them, else by reading the stored text. When one
// of the words is held by few records, a page is taken from those records (found through the
// index, the other words checked in their text) sorted; when every word is held by many, from
// the rows in result order, keeping those that hold every word. Either way a page costs little
// whatever the query. Only a page is held at a time. With no words the count is the index's own
// number of records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/textindex/searched_file.h"

namespace rt {

// A place in the results: the order key's bytes and the record position.
struct SearchPlace {
    std::string key;
    std::int32_t pos = 0;
    bool operator==(const SearchPlace&) const = default;
};

// The words of a query: the text split at blanks, empty pieces dropped.
std::vector<std::string> split_words(std::string_view text);
// The same words as views into `text`.
std::vector<std::string_view> word_views(std::string_view text);
// The number of characters of a UTF-8 text.
std::size_t utf8_characters(std::string_view utf8);

class TextSearch {
  public:
    // `file` must have a layout with a search and stay open while this is used.
    explicit TextSearch(SearchedFile& file);
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // At most this many words are looked for: each is one more condition of the queries, and
    // SQLite refuses a query past some hundreds of them.
    static constexpr std::size_t kMaxWords = 64;

    // The words to find (code page 850, no blanks inside); none finds every record. Words past
    // the first kMaxWords are ignored.
    void set_words(const std::vector<std::string>& words);
    const std::vector<std::string>& folded_words() const { return folded_; }

    // How many records hold every word; -1 on failure.
    std::int64_t count();
    // Up to `n` results following `from` in result order (from the first when `from` is null).
    std::vector<SearchPlace> after(const SearchPlace* from, int n);
    // Up to `n` results preceding `from`, nearest first (from the last when `from` is null).
    std::vector<SearchPlace> before(const SearchPlace* from, int n);

    // While at most this many records hold a word, pages come from those records.
    static constexpr std::int64_t kFewMatches = 4000;

  private:
    std::vector<SearchPlace> page(const SearchPlace* from, int n, bool forward);
    // Picks the word held by the fewest records, counting each only up to kFewMatches + 1
    // (once per query). False on failure.
    bool choose();

    SearchedFile& file_;
    std::vector<std::string> folded_;
    std::vector<std::string> long_, short_;  // folded words of >= 3 and < 3 characters
    std::string fts_all_;                    // the trigram query for every long word
    bool chosen_ = false;
    bool few_ = false;                  // the rarest word is held by at most kFewMatches records
    bool none_ = false;                 // and by none
    std::string fts_rarest_;            // the trigram query for that word
    std::vector<std::string> checked_;  // when few_: every other word, checked in the text
    std::int64_t count_ = -1;
};

}  // namespace rt
