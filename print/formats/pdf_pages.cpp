// PdfPages on cairo's PDF surface. The font is found through fontconfig and must be DejaVu Sans
// Mono itself (a substitute may lack the box-drawing characters). Each code page 850 byte's
// glyph is looked up once; a line is then drawn as one run of glyphs at fixed column
// positions, with the UTF-8 text beside it so that the PDF's text can be searched and copied.
#include "print/formats/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "print/formats/pdf_font.h"
#include "print/formats/pdf_libraries.h"
#include "runtime/core/cp850.h"

namespace print_formats {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kMargin = 18.0;  // points (a quarter of an inch) on every side

}  // namespace

PaperSize paper_size(Paper p) {
    return p == Paper::Letter ? PaperSize{612.0, 792.0} : PaperSize{595.276, 841.890};
}

std::optional<Paper> paper_named(std::string_view name) {
    std::string n(name);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "a4") return Paper::A4;
    if (n == "letter") return Paper::Letter;
    return std::nullopt;
}

Paper default_paper() {
    // An empty or unknown PAPERSIZE is passed over and the file is asked instead.
    if (const char* env = std::getenv("PAPERSIZE"); env && *env)
        if (auto p = paper_named(env)) return *p;
    std::ifstream f("/etc/papersize");
    for (std::string line; std::getline(f, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto end = line.find_last_not_of(" \t\r");
        if (auto p = paper_named(line.substr(start, end - start + 1))) return *p;
        // The first line that is neither blank nor a comment decides: an unknown name there gives
        // A4, even if a later line names a paper.
        break;
    }
    return Paper::A4;
}

struct PdfPages::Impl {
    Output out;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_face_t* face = nullptr;
    double column = 0, line = 0, left = 0, top = 0;
    // By code page 850 byte: its glyph and its UTF-8 text (printable bytes only).
    std::array<unsigned long, 256> glyph{};
    std::array<std::string, 256> utf8{};
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string text;

    ~Impl() {
        if (cr) pdf_lib().cairo_destroy(cr);
        if (surface) pdf_lib().cairo_surface_destroy(surface);
        if (face) pdf_lib().cairo_font_face_destroy(face);
    }
};

PdfPages::PdfPages(Paper paper, Output out) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.out = std::move(out);
    m.face = font_face(kFontFamily);

    const PaperSize size = paper_size(paper);
    m.surface = pdf_lib().cairo_pdf_surface_create_for_stream(write_to_output, &m.out, size.width,
                                                              size.height);
    m.cr = pdf_lib().cairo_create(m.surface);
    if (pdf_lib().cairo_status(m.cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(pdf_lib().cairo_status_to_string(pdf_lib().cairo_status(m.cr)));
    pdf_lib().cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATOR, "guiaradio");

    // Unhinted metrics, so that every advance is the font's own and columns stay exact.
    cairo_font_options_t* options = pdf_lib().cairo_font_options_create();
    pdf_lib().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pdf_lib().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pdf_lib().cairo_set_font_options(m.cr, options);
    pdf_lib().cairo_font_options_destroy(options);
    pdf_lib().cairo_set_font_face(m.cr, m.face);

    // The type size that makes kPageColumns columns fill the width between the margins.
    pdf_lib().cairo_set_font_size(m.cr, 10.0);
    cairo_text_extents_t em{};
    pdf_lib().cairo_text_extents(m.cr, "M", &em);
    if (pdf_lib().cairo_status(m.cr) != CAIRO_STATUS_SUCCESS || em.x_advance <= 0)
        throw std::runtime_error(std::string("cannot use the font ") + kFontFamily);
    m.column = (size.width - 2 * kMargin) / kPageColumns;
    pdf_lib().cairo_set_font_size(m.cr, 10.0 * m.column / em.x_advance);
    m.line = (size.height - 2 * kMargin) / kPageLines;
    m.left = kMargin;
    cairo_font_extents_t fe{};
    pdf_lib().cairo_font_extents(m.cr, &fe);
    m.top = kMargin + (m.line + fe.ascent - fe.descent) / 2;  // the first line's baseline
    pdf_lib().cairo_set_source_rgb(m.cr, 0, 0, 0);

    cairo_scaled_font_t* scaled = pdf_lib().cairo_get_scaled_font(m.cr);
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;
        std::string& u = m.utf8[static_cast<std::size_t>(b)];
        rt::append_utf8(u, rt::cp850_to_unicode(static_cast<unsigned char>(b)));
        cairo_glyph_t* g = nullptr;
        int n = 0;
        if (pdf_lib().cairo_scaled_font_text_to_glyphs(scaled, 0, 0, u.data(),
                                                       static_cast<int>(u.size()), &g, &n, nullptr,
                                                       nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            n == 1)
            m.glyph[static_cast<std::size_t>(b)] = g[0].index;
        pdf_lib().cairo_glyph_free(g);
    }
}

PdfPages::~PdfPages() = default;

bool PdfPages::page(const Page& lines) {
    Impl& m = *impl_;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        m.glyphs.clear();
        m.clusters.clear();
        m.text.clear();
        const double y = m.top + static_cast<double>(i) * m.line;
        for (std::size_t c = 0; c < l.size(); ++c) {
            const auto b = static_cast<unsigned char>(l[c]);
            m.glyphs.push_back(
                cairo_glyph_t{m.glyph[b], m.left + static_cast<double>(c) * m.column, y});
            m.clusters.push_back(cairo_text_cluster_t{static_cast<int>(m.utf8[b].size()), 1});
            m.text += m.utf8[b];
        }
        pdf_lib().cairo_show_text_glyphs(m.cr, m.text.data(), static_cast<int>(m.text.size()),
                                         m.glyphs.data(), static_cast<int>(m.glyphs.size()),
                                         m.clusters.data(), static_cast<int>(m.clusters.size()),
                                         cairo_text_cluster_flags_t{});
    }
    pdf_lib().cairo_show_page(m.cr);
    return pdf_lib().cairo_status(m.cr) == CAIRO_STATUS_SUCCESS;
}

std::string PdfPages::finish() {
    Impl& m = *impl_;
    pdf_lib().cairo_surface_finish(m.surface);
    const cairo_status_t s = pdf_lib().cairo_surface_status(m.surface);
    return s == CAIRO_STATUS_SUCCESS ? std::string() : pdf_lib().cairo_status_to_string(s);
}

}  // namespace print_formats
