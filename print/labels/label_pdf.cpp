#include "print/labels/label_pdf.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "print/formats/pdf_font.h"
#include "print/formats/pdf_libraries.h"
#include "print/labels/font_subset.h"
#include "runtime/core/cp850.h"

namespace labels {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr double kFirstSize = 18;  // points, on a label tall enough
constexpr double kSize = 10;
constexpr double kMinSize = 6;
constexpr double kPadY = 4;
constexpr const char* kEllipsis = "…";

// Unhinted metrics, so that every advance is the font's own and widths grow with the size.
void unhinted(cairo_t* cr) {
    cairo_font_options_t* options = print_formats::pdf_lib().cairo_font_options_create();
    print_formats::pdf_lib().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    print_formats::pdf_lib().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    print_formats::pdf_lib().cairo_set_font_options(cr, options);
    print_formats::pdf_lib().cairo_font_options_destroy(options);
}

// The font program of `scaled` and its metrics, as a PDF gives them: in thousandths of the type
// size, cut towards zero.
void font_facts(cairo_scaled_font_t* scaled, GlyphTable& t) {
    FT_Face face = print_formats::pdf_lib().cairo_ft_scaled_font_lock_face(scaled);
    if (face == nullptr) throw std::runtime_error("the font cannot be read");
    FT_ULong length = 0;
    FT_Error error = print_formats::pdf_lib().FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length);
    if (error == 0) {
        t.program.resize(length);
        error = print_formats::pdf_lib().FT_Load_Sfnt_Table(
            face, 0, 0, reinterpret_cast<FT_Byte*>(t.program.data()), &length);
    }
    const char* name = print_formats::pdf_lib().FT_Get_Postscript_Name(face);
    t.name = name != nullptr ? name : "DejaVuSans";
    const double per = 1000.0 / face->units_per_EM;
    auto scaled_value = [&](FT_Short v) { return static_cast<int>(v * per); };
    t.ascent = scaled_value(face->ascender);
    t.descent = scaled_value(face->descender);
    t.box = {static_cast<int>(static_cast<double>(face->bbox.xMin) * per),
             static_cast<int>(static_cast<double>(face->bbox.yMin) * per),
             static_cast<int>(static_cast<double>(face->bbox.xMax) * per),
             static_cast<int>(static_cast<double>(face->bbox.yMax) * per)};
    print_formats::pdf_lib().cairo_ft_scaled_font_unlock_face(scaled);
    if (error != 0 || face->units_per_EM == 0)
        throw std::runtime_error("the font " + t.name + " is no TrueType font");
}

// The glyph and advance of every character a label can hold, measured once, and the font.
GlyphTable glyph_table(cairo_font_face_t* face) {
    constexpr double kSize = 1000;  // measured large, for exact advances
    cairo_surface_t* surface =
        print_formats::pdf_lib().cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = print_formats::pdf_lib().cairo_create(surface);
    unhinted(cr);
    print_formats::pdf_lib().cairo_set_font_face(cr, face);
    print_formats::pdf_lib().cairo_set_font_size(cr, kSize);
    cairo_scaled_font_t* scaled = print_formats::pdf_lib().cairo_get_scaled_font(cr);
    auto glyph = [&](const std::string& utf8) {
        GlyphTable::Glyph g{0, 0};
        cairo_glyph_t* gs = nullptr;
        int n = 0;
        if (print_formats::pdf_lib().cairo_scaled_font_text_to_glyphs(
                scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &gs, &n, nullptr, nullptr,
                nullptr) == CAIRO_STATUS_SUCCESS &&
            n == 1) {
            cairo_text_extents_t e{};
            print_formats::pdf_lib().cairo_scaled_font_glyph_extents(scaled, gs, 1, &e);
            g = {gs[0].index, e.x_advance / kSize};
        }
        print_formats::pdf_lib().cairo_glyph_free(gs);
        return g;
    };
    GlyphTable t;
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;
        std::string u;
        rt::append_utf8(u, rt::cp850_to_unicode(static_cast<unsigned char>(b)));
        t.by_code[static_cast<std::size_t>(b)] = glyph(u);
    }
    t.by_code[GlyphTable::kEllipsis] = glyph(kEllipsis);
    const cairo_status_t status = print_formats::pdf_lib().cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) font_facts(scaled, t);
    print_formats::pdf_lib().cairo_destroy(cr);
    print_formats::pdf_lib().cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(print_formats::pdf_lib().cairo_status_to_string(status));
    return t;
}

// Calls `each(character, byte length)` for each character of UTF-8 `s`.
template <typename Each>
void for_each_char(const std::string& s, Each each) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        std::size_t n = rt::decode_utf8(s, i, c);
        if (n == 0) {
            c = U'?';
            n = 1;
        }
        each(c, n);
        i += n;
    }
}

// The start of `s` without its last character (UTF-8).
std::string without_last(const std::string& s) {
    std::size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    return s.substr(0, i == 0 ? 0 : i - 1);
}

double advance(const GlyphTable& t, const std::string& s) {
    double w = 0;
    for_each_char(s, [&](char32_t c, std::size_t) { w += t.of(c).advance; });
    return w;
}

}  // namespace

unsigned char GlyphTable::code(char32_t c) {
    if (c == U'…') return kEllipsis;
    const int b = rt::unicode_to_cp850(c);
    return b >= 0x20 && b != 0x7F ? static_cast<unsigned char>(b) : '?';
}

LabelFitter::LabelFitter(const Sheet& sheet) {
    bold_ = print_formats::font_face(kFamily, true);
    regular_ = print_formats::font_face(kFamily);
    bold_glyphs_ = glyph_table(bold_);
    glyphs_ = glyph_table(regular_);
    // A label too low for the usual sizes gets them all scaled down alike.
    const double block = kLineHeight * (kFirstSize + (kLines - 1) * kSize);
    const double scale = std::min(1.0, (sheet.label_height - 2 * kPadY) / block);
    first_size_ = kFirstSize * scale;
    size_ = kSize * scale;
    min_size_ = std::min(kMinSize, size_);
    top_ = (sheet.label_height - block * scale) / 2;
    pad_x_ = std::min(8.0, sheet.label_width * 0.06);
    room_ = sheet.label_width - 2 * pad_x_;
}

LabelFitter::~LabelFitter() {
    if (bold_) print_formats::pdf_lib().cairo_font_face_destroy(bold_);
    if (regular_) print_formats::pdf_lib().cairo_font_face_destroy(regular_);
}

double LabelFitter::slot_top(std::size_t i) const {
    return top_ + kLineHeight * (i == 0 ? 0 : first_size_ + static_cast<double>(i - 1) * size_);
}

std::vector<FittedLine> LabelFitter::fit(const std::vector<std::string>& lines) {
    std::vector<FittedLine> out;
    for (std::size_t i = 0; i < lines.size() && i < kLines; ++i) {
        const double nominal_size = nominal(i);
        const std::string& text = lines[i];
        const GlyphTable& t = glyphs(i);
        // A line's width at one point; at any size, in proportion (the metrics are unhinted).
        const double w = advance(t, text);
        if (w * nominal_size <= room_) {
            out.push_back({text, nominal_size, false});
            continue;
        }
        const double shrunk = std::floor(room_ / w * 10) / 10;
        const double min_size = std::min(min_size_, nominal_size);
        if (shrunk >= min_size) {
            out.push_back({text, shrunk, false});
            continue;
        }
        std::string cut = without_last(text);
        while (!cut.empty() && advance(t, cut + kEllipsis) * min_size > room_)
            cut = without_last(cut);
        out.push_back({cut + kEllipsis, min_size, true});
    }
    return out;
}

bool LabelFitter::cuts(const std::vector<std::string>& lines) {
    for (const FittedLine& l : fit(lines))
        if (l.cut) return true;
    return false;
}

namespace {

// The character a code stands for, as UTF-16 in hexadecimal.
std::string unicode_of(unsigned char code) {
    const char32_t c = code == GlyphTable::kEllipsis ? U'…' : rt::cp850_to_unicode(code);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    return hex;
}

// The objects of `t` as font object `font`: a Type 0 font whose one-byte codes are those of
// GlyphTable, embedded with the glyphs of the codes `used`.
void embed_font(PdfDocument& doc, int font, const GlyphTable& t, const std::bitset<256>& used,
                const std::string& tag) {
    const int cid = doc.reserve(), descriptor = doc.reserve(), program = doc.reserve(),
              encoding = doc.reserve(), to_gid = doc.reserve(), to_unicode = doc.reserve();
    const std::string base = "/" + tag + "+" + t.name;
    std::vector<unsigned> glyphs;
    std::string widths, gids, chars;
    int mapped = 0;
    for (std::size_t code = 0; code < t.by_code.size(); ++code) {
        const GlyphTable::Glyph& g = t.by_code[code];
        gids += static_cast<char>(g.index >> 8 & 0xFF);
        gids += static_cast<char>(g.index & 0xFF);
        widths += (code == 0 ? "" : " ") + pdf_number(g.advance * 1000);
        if (g.index == 0 || !used[code]) continue;
        glyphs.push_back(static_cast<unsigned>(g.index));
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(code));
        chars +=
            std::string("<") + hex + "> <" + unicode_of(static_cast<unsigned char>(code)) + ">\n";
        ++mapped;
    }
    constexpr const char* kSystem =
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
    auto cmap = [&](const std::string& name, int type, const std::string& body,
                    const char* system) {
        return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" +
               std::string(system) + " def\n/CMapName /" + name + " def\n/CMapType " +
               std::to_string(type) +
               " def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" + body +
               "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    };
    doc.object(font, "<< /Type /Font /Subtype /Type0 /BaseFont " + base + " /Encoding " +
                         std::to_string(encoding) + " 0 R /DescendantFonts [" +
                         std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(to_unicode) +
                         " 0 R >>");
    doc.object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base + " " + kSystem +
                        " /FontDescriptor " + std::to_string(descriptor) + " 0 R /CIDToGIDMap " +
                        std::to_string(to_gid) + " 0 R /W [0 [" + widths + "]] >>");
    doc.object(descriptor, "<< /Type /FontDescriptor /FontName " + base + " /Flags 32 /FontBBox [" +
                               std::to_string(t.box[0]) + " " + std::to_string(t.box[1]) + " " +
                               std::to_string(t.box[2]) + " " + std::to_string(t.box[3]) +
                               "] /ItalicAngle 0 /Ascent " + std::to_string(t.ascent) +
                               " /Descent " + std::to_string(t.descent) + " /CapHeight " +
                               std::to_string(t.box[3]) + " /StemV 80 /FontFile2 " +
                               std::to_string(program) + " 0 R >>");
    const std::string subset = truetype_subset(t.program, glyphs);
    doc.stream(program, subset, "/Length1 " + std::to_string(subset.size()));
    const std::string bytes = "GuiaRadio-Bytes";
    doc.stream(encoding, cmap(bytes, 1, "1 begincidrange\n<00> <FF> 0\nendcidrange\n", kSystem),
               "/Type /CMap /CMapName /" + bytes + " " + kSystem);
    doc.stream(to_gid, gids);
    doc.stream(to_unicode,
               cmap("Adobe-Identity-UCS", 2,
                    std::to_string(mapped) + " beginbfchar\n" + chars + "endbfchar\n",
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >>"));
}

}  // namespace

LabelPdf::LabelPdf(const Sheet& sheet, int start, print_formats::Output out)
    : sheet_(sheet),
      paper_(print_formats::paper_size(sheet.paper)),
      fitter_(sheet),
      doc_(std::move(out)),
      position_(start - 1) {
    // The fonts are written at the end, with the glyphs the pages used.
    pages_object_ = doc_.reserve();
    for (int& f : fonts_) f = doc_.reserve();
    resources_ = doc_.reserve();
    doc_.object(resources_, "<< /Font << /F0 " + std::to_string(fonts_[0]) + " 0 R /F1 " +
                                std::to_string(fonts_[1]) + " 0 R >> >>");
}

LabelPdf::~LabelPdf() = default;

LabelPdf::Run& LabelPdf::run_for(std::size_t font, double size) {
    for (Run& r : runs_)
        if (r.font == font && r.size == size) return r;
    runs_.push_back(Run{font, size, {}});
    return runs_.back();
}

// Each font and size of the page is one run of lines, as one piece of text.
void LabelPdf::end_page() {
    std::string content = "BT\n";
    for (Run& r : runs_) {
        if (r.text.empty()) continue;
        content += "/F" + std::to_string(r.font) + " " + pdf_number(r.size) + " Tf\n";
        content += r.text;
        r.text.clear();
    }
    content += "ET\n";
    const int contents = doc_.reserve(), page = doc_.reserve();
    doc_.stream(contents, content);
    doc_.object(page, "<< /Type /Page /Parent " + std::to_string(pages_object_) +
                          " 0 R /MediaBox [0 0 " + pdf_number(paper_.width) + " " +
                          pdf_number(paper_.height) + "] /Contents " + std::to_string(contents) +
                          " 0 R /Resources " + std::to_string(resources_) + " 0 R >>");
    page_objects_.push_back(page);
}

bool LabelPdf::add(const std::vector<std::string>& lines) {
    if (position_ >= sheet_.per_sheet()) {
        end_page();
        position_ = 0;
    }
    const Rect r = sheet_.label(position_++);
    const std::vector<FittedLine> fitted = fitter_.fit(lines);
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (fitted[i].text.empty()) continue;
        Run& run = run_for(i == 0 ? 0 : 1, fitted[i].size);
        const double x = r.x + fitter_.padding();
        const double y = r.y + fitter_.slot_top(i) + LabelFitter::kBaseline * fitter_.nominal(i);
        std::string codes;
        for_each_char(fitted[i].text, [&](char32_t c, std::size_t) {
            const unsigned char code = GlyphTable::code(c);
            used_[run.font].set(code);
            codes += static_cast<char>(code);
        });
        // Each glyph moves the next one on by its width: the advances the lines were fitted with.
        run.text += "1 0 0 1 " + pdf_number(x) + " " + pdf_number(paper_.height - y) + " Tm " +
                    pdf_string(codes) + " Tj\n";
    }
    return doc_.ok();
}

std::string LabelPdf::finish() {
    if (position_ > 0) end_page();
    embed_font(doc_, fonts_[0], fitter_.glyphs(0), used_[0], "GRLABA");
    embed_font(doc_, fonts_[1], fitter_.glyphs(1), used_[1], "GRLABB");
    std::string kids;
    for (const int p : page_objects_)
        (kids += kids.empty() ? "" : " ") += std::to_string(p) + " 0 R";
    doc_.object(pages_object_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                   std::to_string(page_objects_.size()) + " >>");
    const int catalog = doc_.reserve(), info = doc_.reserve();
    doc_.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages_object_) + " 0 R >>");
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &utc);
    doc_.object(info, "<< /Creator (guiaradio) /CreationDate (" + std::string(date) + ") >>");
    doc_.finish(catalog, info);
    return doc_.ok() ? std::string() : "error while writing to output stream";
}

}  // namespace labels
