#include "tools/guide_warnings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_set>

#include "data/records.h"
#include "data/search_fold.h"
#include "runtime/core/cp850.h"
#include "runtime/core/visible.h"

namespace tools {
namespace {

// Lines shown per kind of warning; the rest are counted in one line.
constexpr std::size_t kShownPerKind = 10;

enum Kind : std::size_t {
    kUnseen,
    kBlankCallSign,
    kCallSignMismatch,
    kNotListed,
    kNameVariant,
    kKinds
};

constexpr std::array<std::string_view, kKinds> kKindText = {
    "that no look-up or listing shows",
    "with a blank call sign",
    "whose call sign does not end with its zone and suffix",
    "in no listing",
    "whose name differs from another only by case or accents",
};

class Collector {
  public:
    explicit Collector(Warnings& w) : w_(w) {}
    void add(Kind kind, std::string line) {
        ++w_.count;
        if (++seen_[kind] <= kShownPerKind) w_.lines.push_back(std::move(line));
    }
    // One line per kind for the warnings beyond those shown.
    void finish() {
        for (std::size_t k = 0; k < kKinds; ++k) {
            if (seen_[k] <= kShownPerKind) continue;
            w_.lines.push_back("GRADIO.DAT: and " + std::to_string(seen_[k] - kShownPerKind) +
                               " more records " + std::string(kKindText[k]));
        }
    }

  private:
    Warnings& w_;
    std::array<std::size_t, kKinds> seen_{};
};

// A text of a record as the user reads it: UTF-8, control characters escaped, cut when long.
std::string shown(std::string_view cp850) {
    return rt::visible_value(rt::utf8_from_cp850(cp850));
}

template <std::size_t N>
std::string shown(const rt::Text<N>& t) {
    return shown(std::string_view(t.trimmed()));
}

// "GRADIO.DAT: record 7 (QA3ABC): "
std::string where(std::int32_t pos, const GradioRecord& r) {
    std::string s = "GRADIO.DAT: record " + std::to_string(pos);
    if (!r.SENAL.blank()) s += " (" + shown(r.SENAL) + ")";
    return s + ": ";
}

// Text as it is compared: capitals without accents (the search's folding).
std::string folded(std::string_view cp850) {
    return fold_search_text(cp850);
}

bool ends_with_folded(std::string_view s, std::string_view end) {
    if (end.size() > s.size()) return false;
    return folded(s.substr(s.size() - end.size())) == folded(end);
}

// The warnings of one operator record, names aside.
void record_warnings(std::int32_t pos, const GradioRecord& r, Collector& out) {
    const bool keyless = r.SENAL.blank() && r.RADIOCLUB.blank() && r.NOMBRES.blank() &&
                         r.AP_PAT.blank() && r.AP_MAT.blank() && r.SUFIJO.blank() &&
                         r.POBLACION.blank() && r.ZONA.blank();
    if (keyless) {
        out.add(kUnseen, where(pos, r) + "no look-up or listing shows it (every key field blank)");
    } else if (r.SENAL.blank()) {
        out.add(kBlankCallSign,
                where(pos, r) + "blank call sign (name '" + shown(r.NOMBRES) + "')");
    }
    const std::string zone_suffix = r.ZONA.trimmed() + r.SUFIJO.trimmed();
    if (!r.SENAL.blank() && r.ZONA.blank() && r.SUFIJO.blank()) {
        out.add(kNotListed, where(pos, r) + "in no listing: zone and suffix are blank");
    } else if (!r.SENAL.blank() &&
               (r.ZONA.blank() || !ends_with_folded(r.SENAL.trimmed(), zone_suffix))) {
        out.add(kCallSignMismatch, where(pos, r) + "call sign does not end with its zone '" +
                                       shown(r.ZONA) + "' and suffix '" + shown(r.SUFIJO) + "'");
    }
}

using Visit = std::function<void(std::int32_t pos, const GradioRecord&)>;

rt::Status each_operator(const std::filesystem::path& dir, const Visit& visit) {
    return rt::for_each_record(gradio_layout(), dir, [&](std::int32_t pos, const void* record) {
        GradioRecord r;
        std::memcpy(&r, record, sizeof r);
        visit(pos, r);
        return true;
    });
}

// Names equal once case and accents are set aside but spelt differently. The first pass keeps
// only a hash per operator, so memory stays small on a large guide; the second looks only at the
// names whose hash came up twice.
rt::Status name_warnings(const std::filesystem::path& dir, Collector& out) {
    std::vector<std::size_t> hashes;
    rt::Status s = each_operator(dir, [&](std::int32_t, const GradioRecord& r) {
        if (!r.NOMBRES.blank())
            hashes.push_back(std::hash<std::string>{}(folded(r.NOMBRES.trimmed())));
    });
    if (!s.ok()) return s;
    std::sort(hashes.begin(), hashes.end());
    std::unordered_set<std::size_t> repeated;
    for (std::size_t i = 1; i < hashes.size(); ++i)
        if (hashes[i] == hashes[i - 1]) repeated.insert(hashes[i]);
    hashes = {};
    if (repeated.empty()) return s;

    struct Spelling {
        std::string name;
        std::int32_t pos;
        GradioRecord record;
    };
    std::map<std::string, std::vector<Spelling>> by_folded;
    s = each_operator(dir, [&](std::int32_t pos, const GradioRecord& r) {
        if (r.NOMBRES.blank()) return;
        std::string key = folded(r.NOMBRES.trimmed());
        if (!repeated.contains(std::hash<std::string>{}(key))) return;
        auto& spellings = by_folded[std::move(key)];
        const std::string name = r.NOMBRES.trimmed();
        for (const Spelling& sp : spellings)
            if (sp.name == name) return;
        spellings.push_back({name, pos, r});
    });
    for (const auto& [key, spellings] : by_folded) {
        for (std::size_t i = 1; i < spellings.size(); ++i) {
            const Spelling& a = spellings[0];
            const Spelling& b = spellings[i];
            out.add(kNameVariant, where(b.pos, b.record) + "name '" + shown(b.name) +
                                      "' differs only by case or accents from '" + shown(a.name) +
                                      "' (record " + std::to_string(a.pos) + ")");
        }
    }
    return s;
}

}  // namespace

Warnings guide_warnings(const std::filesystem::path& dir) {
    Warnings w;
    Collector out(w);
    w.status = each_operator(
        dir, [&](std::int32_t pos, const GradioRecord& r) { record_warnings(pos, r, out); });
    if (w.status.ok()) w.status = name_warnings(dir, out);
    out.finish();
    return w;
}

}  // namespace tools
