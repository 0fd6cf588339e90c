#include "print/labels/label_pdf.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "print/formats/pdf_font.h"
#include "runtime/core/cp850.h"

namespace labels {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr double kFirstSize = 18;  // points, on a label tall enough
constexpr double kSize = 10;
constexpr double kMinSize = 6;
constexpr double kPadY = 4;
constexpr const char* kEllipsis = "…";

void check(cairo_t* cr) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(cairo_status_to_string(cairo_status(cr)));
}

// Unhinted metrics, so that every advance is the font's own and widths grow with the size.
void unhinted(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The glyph and advance of every character a label can hold, measured once.
GlyphTable glyph_table(cairo_font_face_t* face) {
    constexpr double kSize = 1000;  // measured large, for exact advances
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    unhinted(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kSize);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    auto glyph = [&](const std::string& utf8) {
        GlyphTable::Glyph g{0, 0};
        cairo_glyph_t* gs = nullptr;
        int n = 0;
        if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), &gs, &n, nullptr,
                                             nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            n == 1) {
            cairo_text_extents_t e{};
            cairo_scaled_font_glyph_extents(scaled, gs, 1, &e);
            g = {gs[0].index, e.x_advance / kSize};
        }
        cairo_glyph_free(gs);
        return g;
    };
    GlyphTable t;
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;
        std::string u;
        rt::append_utf8(u, rt::cp850_to_unicode(static_cast<unsigned char>(b)));
        t.by_byte[static_cast<std::size_t>(b)] = glyph(u);
    }
    t.ellipsis = glyph(kEllipsis);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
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

const GlyphTable::Glyph& GlyphTable::of(char32_t c) const {
    if (c == U'…') return ellipsis;
    const int b = rt::unicode_to_cp850(c);
    return b >= 0x20 && b != 0x7F ? by_byte[static_cast<std::size_t>(b)] : by_byte['?'];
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
    if (bold_) cairo_font_face_destroy(bold_);
    if (regular_) cairo_font_face_destroy(regular_);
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

LabelPdf::LabelPdf(const Sheet& sheet, int start, print_formats::Output out)
    : sheet_(sheet), out_(std::move(out)), fitter_(sheet), position_(start - 1) {
    const print_formats::PaperSize paper = print_formats::paper_size(sheet.paper);
    surface_ = cairo_pdf_surface_create_for_stream(print_formats::write_to_output, &out_,
                                                   paper.width, paper.height);
    cr_ = cairo_create(surface_);
    check(cr_);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "guiaradio");
    unhinted(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

LabelPdf::~LabelPdf() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

LabelPdf::Run& LabelPdf::run_for(std::size_t line, double size) {
    const std::size_t font = line == 0 ? 0 : 1;
    for (Run& r : runs_)
        if ((r.line == 0 ? 0 : 1) == font && r.size == size) return r;
    runs_.push_back(Run{line, size, {}, {}, {}});
    return runs_.back();
}

// Each font and size of the page is one run of glyphs, with its text beside it so that the
// PDF's text can be searched and copied: far fewer drawing operations than one per line.
void LabelPdf::end_page() {
    for (Run& r : runs_) {
        if (r.glyphs.empty()) continue;
        cairo_set_font_face(cr_, fitter_.face(r.line));
        cairo_set_font_size(cr_, r.size);
        cairo_show_text_glyphs(cr_, r.text.data(), static_cast<int>(r.text.size()), r.glyphs.data(),
                               static_cast<int>(r.glyphs.size()), r.clusters.data(),
                               static_cast<int>(r.clusters.size()), cairo_text_cluster_flags_t{});
        r.glyphs.clear();
        r.clusters.clear();
        r.text.clear();
    }
    cairo_show_page(cr_);
    ++pages_;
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
        Run& run = run_for(i, fitted[i].size);
        const GlyphTable& t = fitter_.glyphs(i);
        double x = r.x + fitter_.padding();
        const double y = r.y + fitter_.slot_top(i) + LabelFitter::kBaseline * fitter_.nominal(i);
        const std::string& text = fitted[i].text;
        std::size_t at = 0;
        for_each_char(text, [&](char32_t c, std::size_t n) {
            const GlyphTable::Glyph& g = t.of(c);
            run.glyphs.push_back(cairo_glyph_t{g.index, x, y});
            run.clusters.push_back(cairo_text_cluster_t{static_cast<int>(n), 1});
            run.text.append(text, at, n);
            at += n;
            x += g.advance * fitted[i].size;
        });
    }
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

std::string LabelPdf::finish() {
    if (position_ > 0) end_page();
    cairo_surface_finish(surface_);
    const cairo_status_t s = cairo_surface_status(surface_);
    return s == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(s);
}

}  // namespace labels
