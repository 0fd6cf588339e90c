#include "print/labels/font_subset.h"

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

namespace labels {
namespace {

[[noreturn]] void damaged() {
    throw std::runtime_error("the font file cannot be read as TrueType");
}

std::uint32_t u16(std::string_view s, std::size_t at) {
    if (at + 2 > s.size()) damaged();
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]) << 8 |
                                      static_cast<unsigned char>(s[at + 1]));
}

std::uint32_t u32(std::string_view s, std::size_t at) {
    return u16(s, at) << 16 | u16(s, at + 2);
}

void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

void put32(std::string& s, std::uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

void set32(std::string& s, std::size_t at, std::uint32_t v) {
    std::string b;
    put32(b, v);
    s.replace(at, 4, b);
}

std::uint32_t checksum(std::string_view t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The font's tables by tag.
std::map<std::string, std::string_view> tables_of(std::string_view font) {
    std::map<std::string, std::string_view> tables;
    const std::uint32_t count = u16(font, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + 16 * i;
        if (entry + 16 > font.size()) damaged();
        const std::uint32_t offset = u32(font, entry + 8), length = u32(font, entry + 12);
        if (offset > font.size() || length > font.size() - offset) damaged();
        tables[std::string(font.substr(entry, 4))] = font.substr(offset, length);
    }
    return tables;
}

// The glyphs a glyph's outline is made of, when it is a composite one.
std::vector<unsigned> components(std::string_view glyph) {
    std::vector<unsigned> parts;
    if (glyph.size() < 10 || static_cast<std::int16_t>(u16(glyph, 0)) >= 0) return parts;
    constexpr std::uint32_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXyScale = 0x0040,
                            kTwoByTwo = 0x0080;
    std::size_t at = 10;
    for (std::uint32_t flags = kMore; flags & kMore;) {
        flags = u16(glyph, at);
        parts.push_back(u16(glyph, at + 2));
        at += 4 + ((flags & kWords) ? 4 : 2);
        at += (flags & kScale) ? 2 : (flags & kXyScale) ? 4 : (flags & kTwoByTwo) ? 8 : 0;
    }
    return parts;
}

}  // namespace

std::string truetype_subset(std::string_view font, const std::vector<unsigned>& glyphs) {
    const auto tables = tables_of(font);
    for (const char* needed : {"head", "hhea", "hmtx", "loca", "glyf", "maxp"})
        if (!tables.contains(needed)) damaged();
    const std::string_view head = tables.at("head"), loca = tables.at("loca"),
                           glyf = tables.at("glyf");
    const std::uint32_t count = u16(tables.at("maxp"), 4);
    const bool long_loca = u16(head, 50) == 1;
    auto offset = [&](std::uint32_t g) {
        return long_loca ? u32(loca, 4 * g) : 2 * u16(loca, 2 * g);
    };
    auto outline = [&](std::uint32_t g) {
        const std::uint32_t from = offset(g), to = offset(g + 1);
        if (from > to || to > glyf.size()) damaged();
        return glyf.substr(from, to - from);
    };

    // The glyphs drawn, .notdef, and whatever they are built of.
    std::set<unsigned> keep = {0};
    std::vector<unsigned> todo(glyphs);
    while (!todo.empty()) {
        const unsigned g = todo.back();
        todo.pop_back();
        if (g >= count || !keep.insert(g).second) continue;
        for (unsigned part : components(outline(g))) todo.push_back(part);
    }

    std::string new_glyf, new_loca;
    for (std::uint32_t g = 0; g < count; ++g) {
        put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
        if (!keep.contains(g)) continue;
        new_glyf += outline(g);
        new_glyf.append((4 - new_glyf.size() % 4) % 4, '\0');
    }
    put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    std::string new_head(head);
    if (new_head.size() < 54) damaged();
    set32(new_head, 8, 0);  // checkSumAdjustment, set below
    new_head[50] = '\0';    // long offsets in loca
    new_head[51] = '\1';

    // The glyphs left out keep no metrics either (the PDF gives the widths).
    std::string hmtx(tables.at("hmtx"));
    const std::uint32_t metrics = u16(tables.at("hhea"), 34);
    for (std::uint32_t g = 0; g < count; ++g) {
        if (keep.contains(g)) continue;
        const std::size_t at = g < metrics ? 4 * g : 4 * metrics + 2 * (g - metrics);
        const std::size_t size = g < metrics ? 4 : 2;
        if (at + size > hmtx.size()) damaged();
        hmtx.replace(at, size, size, '\0');
    }

    // A PDF reaches the glyphs by number: no character map is needed.
    std::map<std::string, std::string> out;
    for (const char* tag : {"cvt ", "fpgm", "hhea", "maxp", "prep"})
        if (tables.contains(tag)) out[tag] = std::string(tables.at(tag));
    out["hmtx"] = std::move(hmtx);
    out["glyf"] = std::move(new_glyf);
    out["loca"] = std::move(new_loca);
    out["head"] = std::move(new_head);

    // The offset table, the table records in tag order, then the tables, each on 4 bytes.
    const auto n = static_cast<std::uint32_t>(out.size());
    std::uint32_t power = 1, log2 = 0;
    while (power * 2 <= n) power *= 2, ++log2;
    std::string file;
    put32(file, 0x00010000);
    put16(file, n);
    put16(file, power * 16);
    put16(file, log2);
    put16(file, n * 16 - power * 16);
    std::uint32_t at = 12 + 16 * n;
    std::size_t head_at = 0;
    for (const auto& [tag, data] : out) {
        file += tag;
        put32(file, checksum(data));
        put32(file, at);
        put32(file, static_cast<std::uint32_t>(data.size()));
        if (tag == "head") head_at = at;
        at += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, data] : out) {
        file += data;
        file.append((4 - data.size() % 4) % 4, '\0');
    }
    set32(file, head_at + 8, 0xB1B0AFBA - checksum(file));
    return file;
}

}  // namespace labels
