// The orders labels are printed in.
#pragma once

#include <vector>

#include "print/labels/qsl_label.h"

namespace labels {

enum class Order {
    Route,  // bureau labels by club, then zone and suffix; then direct ones by town, then call
    Call,   // call-sign order
};

void sort_labels(std::vector<QslLabel>& labels, Order order);

}  // namespace labels
