#include "tools/guide_warnings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "data/search_fold.h"
#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/core/visible.h"
#include "tools/record_csv.h"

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
    kControlCharacter,
    kKinds
};

constexpr std::array<std::string_view, kKinds> kKindText = {
    "that no look-up or listing shows",
    "with a blank call sign",
    "whose call sign does not end with its zone and suffix",
    "in no listing",
    "whose name differs from another only by case or accents",
    "with a control character in a text",
};

class Collector {
  public:
    explicit Collector(std::string_view file = "GRADIO.DAT") : file_(file) {}
    void add(Kind kind, std::string line) {
        if (++seen_[kind] <= kShownPerKind) lines_.push_back(std::move(line));
    }
    // What `later` collected, after what this one did.
    void absorb(Collector&& later) {
        for (std::string& line : later.lines_) lines_.push_back(std::move(line));
        for (std::size_t k = 0; k < kKinds; ++k) seen_[k] += later.seen_[k];
    }
    // Adds the lines shown, then one line per kind for the warnings beyond those shown.
    void finish(Warnings& w) {
        for (std::string& line : lines_) w.lines.push_back(std::move(line));
        for (std::size_t k = 0; k < kKinds; ++k) {
            w.count += seen_[k];
            if (seen_[k] <= kShownPerKind) continue;
            w.lines.push_back(file_ + ": and " + std::to_string(seen_[k] - kShownPerKind) +
                              " more records " + std::string(kKindText[k]));
        }
    }

  private:
    std::string file_;
    std::vector<std::string> lines_;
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

// The texts of a record of `layout` that hold a control character, which import refuses (so
// another program stored it) and a printer or a terminal would act on; empty when none does.
std::string controls_in(const rt::FileLayout& layout, const char* record) {
    std::string found;
    for (const rt::FieldDesc& f : layout.fields) {
        if (f.type != rt::FieldType::Text) continue;
        const std::string_view text = rt::trim_right(std::string_view(record + f.offset, f.size));
        const std::string c = control_character(text);
        if (c.empty()) continue;
        if (!found.empty()) found += "; ";
        found += f.name + " '" + shown(text) + "' holds " + c;
    }
    return found;
}

// The fields each pass reads: a record's own warnings are about its texts (the key fields among
// them); the names' about the name, with the call sign that tells its record.
std::vector<std::string_view> text_fields(const rt::FileLayout& layout) {
    std::vector<std::string_view> names;
    for (const rt::FieldDesc& f : layout.fields)
        if (f.type == rt::FieldType::Text) names.push_back(f.name);
    return names;
}
constexpr std::array<std::string_view, 2> kNameFields = {"SENAL", "NOMBRES"};

rt::Status record_pass(const std::filesystem::path& dir, std::stop_token stop, Collector& out) {
    static const std::vector<std::string_view> fields = text_fields(gradio_layout());
    return rt::for_each_record(
        gradio_layout(), dir,
        [&](std::int32_t pos, const void* record) {
            GradioRecord r;
            std::memcpy(&r, record, sizeof r);
            record_warnings(pos, r, out);
            const std::string controls =
                controls_in(gradio_layout(), static_cast<const char*>(record));
            if (!controls.empty()) out.add(kControlCharacter, where(pos, r) + controls);
            return !stop.stop_requested();
        },
        fields);
}

// The statistics' texts, which the statistics screens show.
rt::Status stats_pass(const std::filesystem::path& dir, std::stop_token stop, Collector& out) {
    static const std::vector<std::string_view> fields = text_fields(estadist_layout());
    return rt::for_each_record(
        estadist_layout(), dir,
        [&](std::int32_t pos, const void* record) {
            const std::string controls =
                controls_in(estadist_layout(), static_cast<const char*>(record));
            if (!controls.empty())
                out.add(kControlCharacter,
                        "ESTADIST.DAT: record " + std::to_string(pos) + ": " + controls);
            return !stop.stop_requested();
        },
        fields);
}

// Names equal once case and accents are set aside but spelt differently. The guide is read in
// the order of the folded names (sorted by SQLite in bounded memory), so each group of equal
// folded names is seen at once and only its few spellings are kept.
rt::Status name_pass(const std::filesystem::path& dir, std::stop_token stop, Collector& out) {
    struct Spelling {
        std::string name;
        std::int32_t pos;
        GradioRecord record;
    };
    std::string group;
    std::vector<Spelling> spellings;  // of the current group, in position order
    auto report = [&] {
        for (std::size_t i = 1; i < spellings.size(); ++i) {
            const Spelling& a = spellings[0];
            const Spelling& b = spellings[i];
            out.add(kNameVariant, where(b.pos, b.record) + "name '" + shown(b.name) +
                                      "' differs only by case or accents from '" + shown(a.name) +
                                      "' (record " + std::to_string(a.pos) + ")");
        }
    };
    const rt::Status s = rt::for_each_record_sorted(
        gradio_layout(), dir,
        [&](const void* record) {
            GradioRecord r;
            std::memcpy(&r, record, sizeof r);
            if (stop.stop_requested() || r.NOMBRES.blank()) return std::string();
            return folded(r.NOMBRES.trimmed());
        },
        [&](std::string_view key, std::int32_t pos, const void* record) {
            GradioRecord r;
            std::memcpy(&r, record, sizeof r);
            if (key != group) {
                report();
                group.assign(key);
                spellings.clear();
            }
            const std::string name = r.NOMBRES.trimmed();
            for (const Spelling& sp : spellings)
                if (sp.name == name) return true;
            spellings.push_back({name, pos, r});
            return !stop.stop_requested();
        },
        kNameFields);
    report();
    return s;
}

}  // namespace

Warnings guide_warnings(const std::filesystem::path& dir, std::stop_token stop) {
    // The passes share nothing until the end, so the guide's two run at once (the statistics'
    // short one after the records').
    Collector records, names, stats("ESTADIST.DAT");
    rt::Status names_status, stats_status;
    Warnings w;
    {
        const std::jthread by_name([&] { names_status = name_pass(dir, stop, names); });
        w.status = record_pass(dir, stop, records);
        if (w.status.ok()) stats_status = stats_pass(dir, stop, stats);
    }
    if (w.status.ok()) w.status = names_status;
    if (w.status.ok() && !stats_status.ok()) {
        w.status = stats_status;
        w.failed = &estadist_layout();
    }
    records.absorb(std::move(names));
    records.finish(w);
    stats.finish(w);
    return w;
}

}  // namespace tools
