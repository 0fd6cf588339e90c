// Counts, for a fixed set of words, how many texts hold each of them as a run of bytes, in one
// pass over each text whatever the number of words (a table-driven automaton over bytes with the
// words' shared beginnings merged, each state knowing the words that end there).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::isam {

class WordCounter {
  public:
    // The words to count (none empty, none repeated).
    explicit WordCounter(const std::vector<std::string>& words);

    // Adds one to the number of each word that `text` holds, once however often it holds it.
    void add(std::string_view text);
    // The numbers, in the order of the words given.
    const std::vector<std::int64_t>& counts() const { return counts_; }

  private:
    std::vector<std::int32_t> next_;               // state * 256 + byte -> state
    std::vector<std::vector<std::int32_t>> ends_;  // state -> the words ending there
    std::vector<std::int64_t> counts_;
    std::vector<std::int64_t> seen_;  // word -> the last text that counted it
    std::int64_t texts_ = 0;
};

}  // namespace rt::isam
