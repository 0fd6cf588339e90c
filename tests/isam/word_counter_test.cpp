// The common words' counter of the search index build: a text counts once for each word it
// holds as a run of bytes, wherever and however often, as instr() and the trigram table find it.
#include "runtime/textindex/word_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using rt::isam::WordCounter;

TEST(WordCounter, CountsEachTextOnceForEachWordItHolds) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> texts;
        std::vector<std::int64_t> counts;
    };
    const Case cases[] = {
        // Inside other words, at the start and the end, twice in one text.
        {{"CLUB", "LUB"}, {"RADIO CLUB 12", "CLUBCLUB", "XLUB", "CLU B"}, {2, 3}},
        // Overlapping with itself, and a word inside another word of the set.
        {{"AAA", "AA"}, {"AAAA", "AA", "A A A", "BAAAB"}, {2, 3}},
        // Words sharing their beginnings, found after a false start.
        {{"ABCD", "ABCE", "BCE"}, {"ABCABCE", "ABCD", "ABC"}, {1, 1, 1}},
        // UTF-8 texts: bytes, so a word of capitals with tilde is found as itself only.
        {{"ÑUÑOA", "UÑO"}, {"ÑUÑOA", "NUNOA", "AÑUÑOAS"}, {2, 2}},
        // No words at all, and a text of none of them.
        {{}, {"ANY TEXT"}, {}},
        {{"XYZ"}, {"", "XY Z"}, {0}},
    };
    for (const Case& c : cases) {
        WordCounter counter(c.words);
        for (const std::string& t : c.texts) counter.add(t);
        EXPECT_EQ(counter.counts(), c.counts) << (c.words.empty() ? "" : c.words[0]);
    }
}

// Many words over a small alphabet, so that they share beginnings and ends in every way, against
// a search of each text for each word.
TEST(WordCounter, AgreesWithASearchOfEachTextForEachWord) {
    std::mt19937 random(7);
    auto word = [&](std::size_t most) {
        std::string w(3 + random() % (most - 2), 'A');
        for (char& c : w) c = static_cast<char>('A' + random() % 3);
        return w;
    };
    std::vector<std::string> words;
    while (words.size() < 60) {
        std::string w = word(6);
        if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    }
    WordCounter counter(words);
    std::vector<std::int64_t> want(words.size(), 0);
    for (int t = 0; t < 2000; ++t) {
        std::string text = word(12) + " " + word(40);
        counter.add(text);
        for (std::size_t w = 0; w < words.size(); ++w)
            want[w] += text.find(words[w]) != std::string::npos;
    }
    EXPECT_EQ(counter.counts(), want);
}

}  // namespace
