#include "print/labels/label_stream.h"

#include <cstring>
#include <string_view>

#include "runtime/bulk/bulk.h"

namespace labels {
namespace {

constexpr std::string_view kFields[] = {"SENAL",     "SUFIJO",    "ZONA", "NOMBRES", "CALLE",
                                        "POBLACION", "RADIOCLUB", "DR",   "CASILLA", "CIUDAD"};

GradioRecord record_of(const void* bytes) {
    GradioRecord r;
    std::memcpy(&r, bytes, sizeof r);
    return r;
}

}  // namespace

rt::Status stream_labels(const std::filesystem::path& dir, const LabelPass& pass) {
    LabelTally tally;
    bool begun = false, stopped = false;
    auto begin = [&] {
        begun = true;
        stopped = !pass.before(tally);
        return !stopped;
    };
    std::string club;  // the folded club of the run being drawn
    bool in_run = false;
    const rt::Status s = rt::for_each_record_sorted(
        gradio_layout(), dir,
        [&](const void* bytes) {
            const GradioRecord r = record_of(bytes);
            // A record without a call sign is in none of the guide's orders.
            if (r.SENAL.blank()) return std::string();
            const QslLabel l = qsl_label(r);
            if (!pass.keep(r, l)) return std::string();
            ++tally.labels;
            if (pass.headers && l.route == Route::Bureau) ++tally.club_labels[l.club_key];
            return order_key(l, pass.order);
        },
        [&](std::string_view, std::int32_t, const void* bytes) {
            if (!begun && !begin()) return false;
            const QslLabel l = qsl_label(record_of(bytes));
            const bool bureau = pass.headers && l.route == Route::Bureau;
            if (bureau && (!in_run || l.club_key != club)) {
                club = l.club_key;
                if (!pass.draw(club_header_lines(l.club, tally.club_labels[club]), {}))
                    return false;
            }
            in_run = bureau;
            return pass.draw(label_lines(l), l.call);
        },
        kFields);
    if (s.ok() && !begun && !stopped) begin();
    return s;
}

}  // namespace labels
