// The fonts the labels embed, cut down to some glyphs: read back by FreeType, the glyphs kept
// (and those a composite one is built of) have their outlines, the others none.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "print/labels/font_subset.h"
#include "print/labels/label_pdf.h"
#include "print/labels/label_sheet.h"

namespace labels_test {
namespace {

// The number of outline points of each glyph of `font` a test asks about.
class Font {
  public:
    explicit Font(const std::string& bytes) : bytes_(bytes) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                     static_cast<FT_Long>(bytes_.size()), 0, &face_),
                  0);
    }
    ~Font() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    int points(unsigned long glyph) const {
        if (!face_ || FT_Load_Glyph(face_, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) != 0)
            return -1;
        return face_->glyph->outline.n_points;
    }

  private:
    std::string bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST(FontSubset, KeepsTheGlyphsAskedForAndTheirPartsOnly) {
    std::string error;
    const labels::LabelFitter fitter(*labels::sheet_named("l7159", error));
    const labels::GlyphTable& t = fitter.glyphs(1);
    const unsigned long accented = t.of(U'Á').index, plain = t.of(U'A').index,
                        other = t.of(U'B').index, ellipsis = t.of(U'…').index;
    const Font whole(t.program);
    ASSERT_GT(whole.points(accented), whole.points(plain));  // Á is A and an accent
    const Font cut(labels::truetype_subset(
        t.program, {static_cast<unsigned>(accented), static_cast<unsigned>(ellipsis)}));
    EXPECT_EQ(cut.points(accented), whole.points(accented));
    EXPECT_EQ(cut.points(plain), whole.points(plain));  // a part of Á
    EXPECT_EQ(cut.points(ellipsis), whole.points(ellipsis));
    EXPECT_EQ(cut.points(other), 0);
}

TEST(FontSubset, ADamagedFontIsAnError) {
    std::string error;
    const labels::LabelFitter fitter(*labels::sheet_named("l7159", error));
    const std::string& program = fitter.glyphs(0).program;
    for (const std::size_t kept :
         {std::size_t{0}, std::size_t{11}, std::size_t{200}, program.size() / 2}) {
        SCOPED_TRACE(kept);
        EXPECT_THROW(labels::truetype_subset(program.substr(0, kept), {36}), std::runtime_error);
    }
}

}  // namespace
}  // namespace labels_test
