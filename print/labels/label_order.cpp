#include "print/labels/label_order.h"

#include <algorithm>
#include <tuple>

namespace labels {

void sort_labels(std::vector<QslLabel>& labels, Order order) {
    if (order == Order::Call) {
        std::stable_sort(labels.begin(), labels.end(), [](const QslLabel& a, const QslLabel& b) {
            return a.call_key < b.call_key;
        });
        return;
    }
    // The bureau's work comes first, then the cards that go by post.
    auto key = [](const QslLabel& l) {
        const bool bureau = l.route == Route::Bureau;
        return std::tie(bureau ? l.club_key : l.town_key, bureau ? l.zone : l.call_key,
                        bureau ? l.suffix : l.call_key);
    };
    std::stable_sort(labels.begin(), labels.end(), [&](const QslLabel& a, const QslLabel& b) {
        if (a.route != b.route) return a.route == Route::Bureau;
        return key(a) < key(b);
    });
}

}  // namespace labels
