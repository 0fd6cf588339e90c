// The orders labels are printed in, as sort keys: the bytes of two labels' keys compare as the
// labels go.
#pragma once

#include <string>

#include "print/labels/qsl_label.h"

namespace labels {

enum class Order {
    Route,  // bureau labels by club, then zone and suffix; then direct ones by town, then call
    Call,   // call-sign order
};

// The key of `l` in `order`; labels of equal key are in call-sign order in both.
std::string order_key(const QslLabel& l, Order order);

}  // namespace labels
