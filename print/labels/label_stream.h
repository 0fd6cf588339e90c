// The labels of the guide in their order, streamed: the records go through SQLite's sorter, which
// spills sorted runs to temporary files, so memory stays flat whatever the size of the guide.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/records.h"
#include "print/labels/label_order.h"
#include "print/labels/qsl_label.h"
#include "runtime/storage/status.h"

namespace labels {

// The labels of one pass, counted before the first one is drawn.
struct LabelTally {
    long long labels = 0;
    std::map<std::string, int> club_labels;  // by folded club: the labels of its run
};

struct LabelPass {
    Order order = Order::Route;
    bool headers = false;  // a header label before each club's run of bureau labels
    // Whether the operator gets a label; each record is asked once, in no particular order.
    std::function<bool(const GradioRecord&, const QslLabel&)> keep;
    // Once every label is counted, before the first is drawn (also when there is none); false
    // ends the pass there.
    std::function<bool(const LabelTally&)> before;
    // Each label's lines in order, with whose it is (the call sign; empty for a header); false
    // ends the pass there.
    std::function<bool(const std::vector<std::string>& lines, const std::string& owner)> draw;
};

// Runs `pass` over the guide in `dir`; the guide's failure to be read, if any.
rt::Status stream_labels(const std::filesystem::path& dir, const LabelPass& pass);

}  // namespace labels
