#include "print/labels/label_pdf.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "print/formats/pdf_font.h"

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

// Unhinted metrics, so that what is measured is what the PDF shows.
void unhinted(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The start of `s` without its last character (UTF-8).
std::string without_last(const std::string& s) {
    std::size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    return s.substr(0, i == 0 ? 0 : i - 1);
}

}  // namespace

LabelFitter::LabelFitter(const Sheet& sheet) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cr_ = cairo_create(surface_);
    check(cr_);
    unhinted(cr_);
    bold_ = print_formats::font_face(kFamily, true);
    regular_ = print_formats::font_face(kFamily);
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
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    if (bold_) cairo_font_face_destroy(bold_);
    if (regular_) cairo_font_face_destroy(regular_);
}

double LabelFitter::slot_top(std::size_t i) const {
    return top_ + kLineHeight * (i == 0 ? 0 : first_size_ + static_cast<double>(i - 1) * size_);
}

double LabelFitter::width(cairo_font_face_t* face, double size, const std::string& text) {
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e{};
    cairo_text_extents(cr_, text.c_str(), &e);
    // The advance, or the ink where a glyph reaches past it.
    return std::max(e.x_advance, e.x_bearing + e.width);
}

std::vector<FittedLine> LabelFitter::fit(const std::vector<std::string>& lines) {
    std::vector<FittedLine> out;
    for (std::size_t i = 0; i < lines.size() && i < kLines; ++i) {
        const double nominal_size = nominal(i);
        const std::string& text = lines[i];
        // Widths grow with the size in proportion (the metrics are unhinted).
        const double w = width(face(i), nominal_size, text);
        if (w <= room_) {
            out.push_back({text, nominal_size, false});
            continue;
        }
        const double shrunk = std::floor(nominal_size * room_ / w * 10) / 10;
        const double min_size = std::min(min_size_, nominal_size);
        if (shrunk >= min_size && width(face(i), shrunk, text) <= room_) {
            out.push_back({text, shrunk, false});
            continue;
        }
        std::string cut = without_last(text);
        while (!cut.empty() && width(face(i), min_size, cut + kEllipsis) > room_)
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

bool LabelPdf::add(const std::vector<std::string>& lines) {
    if (position_ >= sheet_.per_sheet()) {
        cairo_show_page(cr_);
        ++pages_;
        position_ = 0;
    }
    const Rect r = sheet_.label(position_++);
    const std::vector<FittedLine> fitted = fitter_.fit(lines);
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (fitted[i].text.empty()) continue;
        cairo_set_font_face(cr_, fitter_.face(i));
        cairo_set_font_size(cr_, fitted[i].size);
        cairo_move_to(cr_, r.x + fitter_.padding(),
                      r.y + fitter_.slot_top(i) + LabelFitter::kBaseline * fitter_.nominal(i));
        cairo_show_text(cr_, fitted[i].text.c_str());
    }
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

std::string LabelPdf::finish() {
    if (position_ > 0) {
        cairo_show_page(cr_);
        ++pages_;
    }
    cairo_surface_finish(surface_);
    const cairo_status_t s = cairo_surface_status(surface_);
    return s == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(s);
}

}  // namespace labels
