// Labels drawn onto sheets in a PDF document, one after another, a page per sheet, from a given
// position of the first sheet on. The first line of a label is large and bold (the call sign, or
// the club of a header label), the others regular, all in DejaVu Sans; a line too wide for its
// label is shrunk down to a minimum size and then cut with an ellipsis, never run over the
// label's edge. Pages are written as they fill, so memory stays flat however many labels; the
// fonts go last, embedded with the glyphs the pages drew.
#pragma once

#include <cairo.h>

#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "print/formats/text_pages.h"
#include "print/labels/label_sheet.h"
#include "print/labels/pdf_document.h"

namespace labels {

// One line as it is drawn.
struct FittedLine {
    std::string text;  // the line, or its cut start and "…"
    double size;       // points
    bool cut;
};

// One font's glyph and advance (at one point) for each character code a label's text is written
// in: the byte of code page 850, and kEllipsis for the ellipsis; and what a PDF embeds of it.
struct GlyphTable {
    struct Glyph {
        unsigned long index;
        double advance;
    };
    static constexpr unsigned char kEllipsis = 1;
    std::array<Glyph, 256> by_code{};
    // The code of a character; a character the guide cannot hold shows as '?'.
    static unsigned char code(char32_t c);
    const Glyph& of(char32_t c) const { return by_code[code(c)]; }

    std::string program;  // the whole TrueType font file
    std::string name;     // its PostScript name
    // In thousandths of the type size: above and below the baseline, and the box of every glyph.
    int ascent = 0, descent = 0;
    std::array<int, 4> box{};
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
    int pages() const { return static_cast<int>(page_objects_.size()); }

  private:
    // The lines of one font and size on the page, written together when the page ends.
    struct Run {
        std::size_t font;  // 0: the bold one
        double size;
        std::string text;  // the content operators of its lines
    };
    Run& run_for(std::size_t font, double size);
    void end_page();

    Sheet sheet_;
    print_formats::PaperSize paper_;
    LabelFitter fitter_;
    PdfDocument doc_;
    int pages_object_ = 0, resources_ = 0;
    std::array<int, 2> fonts_{};              // the bold one, the regular one
    std::array<std::bitset<256>, 2> used_{};  // the codes each font drew
    std::vector<int> page_objects_;
    std::vector<Run> runs_;
    int position_ = 0;
};

}  // namespace labels
