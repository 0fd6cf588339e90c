// Labels drawn onto sheets in a PDF document, one after another, a page per sheet, from a given
// position of the first sheet on. The first line of a label is large and bold (the call sign, or
// the club of a header label), the others regular, all in DejaVu Sans; a line too wide for its
// label is shrunk down to a minimum size and then cut with an ellipsis, never run over the
// label's edge. Pages are written as they fill, so memory stays flat however many labels.
#pragma once

#include <cairo.h>

#include <array>
#include <string>
#include <vector>

#include "print/formats/text_pages.h"
#include "print/labels/label_sheet.h"

namespace labels {

// One line as it is drawn.
struct FittedLine {
    std::string text;  // the line, or its cut start and "…"
    double size;       // points
    bool cut;
};

// One font's glyph and advance (at one point) for each character a label can hold: every
// character of code page 850 and the ellipsis.
struct GlyphTable {
    struct Glyph {
        unsigned long index;
        double advance;
    };
    std::array<Glyph, 256> by_byte{};  // by code page 850 byte
    Glyph ellipsis{};
    // The glyph of a character; a character the guide cannot hold shows as '?'.
    const Glyph& of(char32_t c) const;
};

// The type sizes of a sheet's labels and the fitting of lines into them; throws
// std::runtime_error when the fonts cannot be found.
class LabelFitter {
  public:
    explicit LabelFitter(const Sheet& sheet);
    ~LabelFitter();
    LabelFitter(const LabelFitter&) = delete;
    LabelFitter& operator=(const LabelFitter&) = delete;

    std::vector<FittedLine> fit(const std::vector<std::string>& lines);
    // Whether fitting `lines` cuts any of them.
    bool cuts(const std::vector<std::string>& lines);

    // Where line `i` of a label sits: the top of its slot from the label's top, and its
    // nominal size; the left padding.
    double slot_top(std::size_t i) const;
    double nominal(std::size_t i) const { return i == 0 ? first_size_ : size_; }
    double padding() const { return pad_x_; }
    cairo_font_face_t* face(std::size_t i) const { return i == 0 ? bold_ : regular_; }
    const GlyphTable& glyphs(std::size_t i) const { return i == 0 ? bold_glyphs_ : glyphs_; }

    static constexpr std::size_t kLines = 4;
    static constexpr double kLineHeight = 1.25;  // of the nominal size
    static constexpr double kBaseline = 0.97;    // of the nominal size, below the slot's top

  private:
    cairo_font_face_t* bold_ = nullptr;
    cairo_font_face_t* regular_ = nullptr;
    GlyphTable bold_glyphs_, glyphs_;
    double first_size_ = 0, size_ = 0, min_size_ = 0, pad_x_ = 0, top_ = 0, room_ = 0;
};

class LabelPdf {
  public:
    // `start`: the first label goes to position start (1 = top left) of the first sheet.
    LabelPdf(const Sheet& sheet, int start, print_formats::Output out);
    ~LabelPdf();
    LabelPdf(const LabelPdf&) = delete;
    LabelPdf& operator=(const LabelPdf&) = delete;

    // Draws the next label; false when the output failed. Lines past the fourth are not drawn.
    bool add(const std::vector<std::string>& lines);
    // Ends the document. Empty when all went well, else what failed.
    std::string finish();
    int pages() const { return pages_; }

  private:
    // The glyphs of one font and size on the page, drawn as one run when the page ends.
    struct Run {
        std::size_t line;  // which line's font (0: the bold one)
        double size;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string text;
    };
    Run& run_for(std::size_t line, double size);
    void end_page();

    Sheet sheet_;
    print_formats::Output out_;
    LabelFitter fitter_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<Run> runs_;
    int position_ = 0, pages_ = 0;
};

}  // namespace labels
