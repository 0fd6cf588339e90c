#include "print/labels/label_order.h"

#include <initializer_list>

namespace labels {
namespace {

// The parts one after another, each so that a shorter part sorts before any longer one it
// begins: a zero byte in a part becomes 0 1, and each part ends in 0 0.
std::string joined(std::initializer_list<const std::string*> parts) {
    std::string key;
    for (const std::string* p : parts) {
        for (const char c : *p) {
            key += c;
            if (c == '\0') key += '\1';
        }
        key.append(2, '\0');
    }
    return key;
}

}  // namespace

std::string order_key(const QslLabel& l, Order order) {
    if (order == Order::Call) return joined({&l.call_key});
    // The bureau's work comes first, then the cards that go by post.
    if (l.route == Route::Bureau)
        return "B" + joined({&l.club_key, &l.zone, &l.suffix, &l.call_key});
    return "D" + joined({&l.town_key, &l.call_key});
}

}  // namespace labels
