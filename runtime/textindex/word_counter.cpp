// The automaton of WordCounter: a trie of the words, completed breadth first so that every
// state has a next state for every byte (the longest end of what was read that begins a word).
#include "runtime/textindex/word_counter.h"

#include <cstddef>

namespace rt::isam {

WordCounter::WordCounter(const std::vector<std::string>& words)
    : counts_(words.size(), 0), seen_(words.size(), 0) {
    constexpr std::int32_t kNone = -1;
    next_.assign(256, kNone);
    ends_.emplace_back();
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::int32_t state = 0;
        for (unsigned char c : words[w]) {
            std::int32_t& to = next_[static_cast<std::size_t>(state) * 256 + c];
            if (to == kNone) {
                to = static_cast<std::int32_t>(ends_.size());
                ends_.emplace_back();
                next_.resize(next_.size() + 256, kNone);
            }
            state = next_[static_cast<std::size_t>(state) * 256 + c];
        }
        ends_[static_cast<std::size_t>(state)].push_back(static_cast<std::int32_t>(w));
    }
    // Breadth first: each state's fallback (the state of the longest proper end of its bytes
    // that the trie holds) is complete before the states one byte deeper need it.
    std::vector<std::int32_t> fallback(ends_.size(), 0), queue;
    for (int c = 0; c < 256; ++c) {
        std::int32_t& to = next_[static_cast<std::size_t>(c)];
        if (to == kNone) {
            to = 0;
        } else {
            queue.push_back(to);
        }
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::int32_t state = queue[i];
        const auto& tail = ends_[static_cast<std::size_t>(fallback[state])];
        ends_[static_cast<std::size_t>(state)].insert(ends_[static_cast<std::size_t>(state)].end(),
                                                      tail.begin(), tail.end());
        for (int c = 0; c < 256; ++c) {
            std::int32_t& to = next_[static_cast<std::size_t>(state) * 256 + c];
            const std::int32_t via = next_[static_cast<std::size_t>(fallback[state]) * 256 + c];
            if (to == kNone) {
                to = via;
            } else {
                fallback[static_cast<std::size_t>(to)] = via;
                queue.push_back(to);
            }
        }
    }
}

void WordCounter::add(std::string_view text) {
    ++texts_;
    std::size_t state = 0;
    for (unsigned char c : text) {
        state = static_cast<std::size_t>(next_[state * 256 + c]);
        for (std::int32_t w : ends_[state]) {
            if (seen_[static_cast<std::size_t>(w)] == texts_) continue;
            seen_[static_cast<std::size_t>(w)] = texts_;
            ++counts_[static_cast<std::size_t>(w)];
        }
    }
}

}  // namespace rt::isam
