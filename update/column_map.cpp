#include "update/column_map.h"

#include <algorithm>

#include "runtime/core/date.h"
#include "runtime/core/visible.h"

namespace upd {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string folded(std::string_view s) {
    std::string out(trim(s));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A value as written: quoted ("a, b" with "" for a quote) or bare.
std::string unquoted(std::string_view s) {
    s = trim(s);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        out.push_back(s[i]);
        if (s[i] == '"' && s[i + 1] == '"') ++i;
    }
    return out;
}

// The items after '=': split at commas outside quotes.
std::vector<std::string_view> items(std::string_view s) {
    std::vector<std::string_view> out;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == ',' && !quoted) {
            out.push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(trim(s.substr(start)));
    return out;
}

bool valid_date_pattern(std::string_view p) {
    const auto count = [&](std::string_view token) {
        std::size_t n = 0;
        for (std::size_t at = p.find(token); at != std::string_view::npos;
             at = p.find(token, at + token.size()))
            ++n;
        return n;
    };
    if (count("yyyy") != 1 || count("mm") != 1 || count("dd") != 1) return false;
    for (char c : p)
        if (c != 'y' && c != 'm' && c != 'd' && c != '/' && c != '-' && c != '.') return false;
    return p.size() == 10;
}

// Why an item is no conversion; empty when it is one (and `out` holds it).
std::string conversion(std::string_view item, Conversion& out) {
    const std::size_t blank = item.find(' ');
    const std::string word = folded(item.substr(0, blank));
    const std::string_view arg =
        blank == std::string_view::npos ? std::string_view() : trim(item.substr(blank));
    if (word == "UPPER" && arg.empty()) {
        out.kind = Conversion::Kind::Upper;
    } else if (word == "TRIM" && arg.empty()) {
        out.kind = Conversion::Kind::Trim;
    } else if (word == "DATE") {
        out.kind = Conversion::Kind::Date;
        out.pattern = std::string(arg);
        if (!valid_date_pattern(arg))
            return "date needs a pattern of dd, mm and yyyy with / - or . between them "
                   "(date dd/mm/yyyy), not '" +
                   rt::visible_value(arg) + "'";
    } else if (word == "SPLIT-NAME") {
        out.kind = Conversion::Kind::SplitName;
        const std::string part = folded(arg);
        if (part == "PATERNAL")
            out.part = 0;
        else if (part == "MATERNAL")
            out.part = 1;
        else if (part == "GIVEN")
            out.part = 2;
        else if (part == "FULL")
            out.part = 3;
        else
            return "split-name takes paternal, maternal, given or full, not '" +
                   rt::visible_value(arg) + "'";
    } else {
        return "unknown conversion '" + rt::visible_value(item) +
               "' (upper, trim, date PATTERN, split-name PART)";
    }
    return {};
}

}  // namespace

std::optional<ColumnMap> ColumnMap::read(const rt::FileLayout& layout, std::istream& in,
                                         const std::string& name,
                                         std::vector<std::string>& errors) {
    ColumnMap map;
    map.name_ = name;
    const std::size_t before = errors.size();
    std::string text;
    long line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string_view s = trim(text);
        if (line == 1 && s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
        if (s.empty() || s.front() == '#') continue;
        auto fail = [&](const std::string& why) {
            errors.push_back(name + ':' + std::to_string(line) + ": " + why);
        };
        const std::size_t eq = s.find('=');
        if (eq == std::string_view::npos) {
            fail("expected FIELD = column NAME or FIELD = value TEXT, then conversions");
            continue;
        }
        MapEntry e;
        e.line = line;
        const std::string field = folded(s.substr(0, eq));
        const auto f = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const rt::FieldDesc& d) { return d.name == field; });
        if (f == layout.fields.end()) {
            fail("unknown field '" + rt::visible_value(field) + "'");
            continue;
        }
        e.field = static_cast<std::size_t>(f - layout.fields.begin());
        const auto again = std::find_if(map.entries_.begin(), map.entries_.end(),
                                        [&](const MapEntry& o) { return o.field == e.field; });
        if (again != map.entries_.end()) {
            fail("field " + field + " is mapped already on line " + std::to_string(again->line));
            continue;
        }
        const std::vector<std::string_view> parts = items(s.substr(eq + 1));
        const std::string_view from = parts.front();
        const std::size_t blank = from.find(' ');
        const std::string kind = folded(from.substr(0, blank));
        const std::string source =
            blank == std::string_view::npos ? std::string() : unquoted(from.substr(blank));
        if (kind == "VALUE") {
            e.fixed = true;
        } else if (kind != "COLUMN" || source.empty()) {
            fail("expected 'column NAME' or 'value TEXT' after '=', not '" +
                 rt::visible_value(from) + "'");
            continue;
        }
        e.source = source;
        bool ok = true;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            Conversion c{};
            if (std::string why = conversion(parts[i], c); !why.empty()) {
                fail(why);
                ok = false;
                break;
            }
            e.conversions.push_back(std::move(c));
        }
        if (ok) map.entries_.push_back(std::move(e));
    }
    if (errors.size() == before && map.entries_.empty())
        errors.push_back(name + ": names no field");
    if (errors.size() != before) return std::nullopt;
    return map;
}

std::vector<std::string> ColumnMap::bind(std::span<const std::string> header) {
    std::vector<std::string> missing;
    for (MapEntry& e : entries_) {
        if (e.fixed) continue;
        const std::string want = folded(e.source);
        std::size_t i = 0;
        while (i < header.size() && folded(header[i]) != want) ++i;
        if (i == header.size())
            missing.push_back("no column '" + rt::visible_value(e.source) + "' (named on line " +
                              std::to_string(e.line) + " of " + name_ + ")");
        e.column = i;
    }
    return missing;
}

bool ColumnMap::value(const MapEntry& e, std::span<const std::string> row, std::string& out,
                      std::string& error) {
    out = e.fixed ? e.source : row[e.column];
    for (const Conversion& c : e.conversions) {
        switch (c.kind) {
            case Conversion::Kind::Upper:
                out = upper_text(out);
                break;
            case Conversion::Kind::Trim:
                out = std::string(trim(out));
                break;
            case Conversion::Kind::SplitName:
                out = name_part(out, c.part);
                break;
            case Conversion::Kind::Date: {
                const auto d = convert_date(out, c.pattern);
                if (!d) {
                    error = "'" + rt::visible_value(out) + "' is not a date " + c.pattern +
                            " between 1801 and 2099";
                    return false;
                }
                out = *d;
                break;
            }
        }
    }
    return true;
}

std::string name_part(std::string_view name, int part) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < name.size() && name[i] != ' ' && name[i] != '\t') ++i;
        if (i > start) words.push_back(name.substr(start, i - start));
    }
    // Two words are a surname and a given name; three or more carry both surnames first.
    const std::size_t given = words.size() >= 3 ? 2 : 1;
    if (part == 0) return words.empty() ? std::string() : std::string(words[0]);
    if (part == 1) return words.size() >= 3 ? std::string(words[1]) : std::string();
    std::string out;
    const auto add = [&](std::string_view w) {
        if (w.empty()) return;
        if (!out.empty()) out += ' ';
        out += w;
    };
    for (std::size_t w = given; w < words.size(); ++w) add(words[w]);
    if (part == 3)
        for (std::size_t w = 0; w < given && w < words.size(); ++w) add(words[w]);
    return out;
}

std::optional<std::string> convert_date(std::string_view text, std::string_view pattern) {
    text = trim(text);
    if (text.empty()) return std::string();
    if (text.size() != pattern.size()) return std::nullopt;
    std::string year, month, day;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i], c = text[i];
        if (p == 'y' || p == 'm' || p == 'd') {
            if (c < '0' || c > '9') return std::nullopt;
            (p == 'y' ? year : p == 'm' ? month : day).push_back(c);
        } else if (c != p) {
            return std::nullopt;
        }
    }
    if (!rt::day_number(std::stoi(year), std::stoi(month), std::stoi(day))) return std::nullopt;
    return year + '-' + month + '-' + day;
}

std::string upper_text(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 'a' + 'A');
        } else if (b == 0xC3 && i + 1 < out.size()) {
            // U+00E0-U+00FE (U+00F7, the division sign, aside) are U+00C0-U+00DE lowered.
            const auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
            ++i;
        }
    }
    return out;
}

}  // namespace upd
