#include "print/formats/pdf_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "print/formats/pdf_libraries.h"

namespace print_formats {

cairo_font_face_t* font_face(const char* family, bool bold) {
    const std::string name = std::string(family) + (bold ? ":bold" : "");
    FcPattern* want = pdf_lib().FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (want == nullptr) throw std::runtime_error("cannot ask for the font");
    pdf_lib().FcConfigSubstitute(nullptr, want, FcMatchPattern);
    pdf_lib().FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* match = pdf_lib().FcFontMatch(nullptr, want, &result);
    pdf_lib().FcPatternDestroy(want);
    FcChar8* found = nullptr;
    if (match == nullptr ||
        pdf_lib().FcPatternGetString(match, FC_FAMILY, 0, &found) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(found), family) != 0) {
        if (match) pdf_lib().FcPatternDestroy(match);
        throw std::runtime_error(std::string("the font ") + family +
                                 " is not installed (Debian package fonts-dejavu-core)");
    }
    cairo_font_face_t* face = pdf_lib().cairo_ft_font_face_create_for_pattern(match);
    pdf_lib().FcPatternDestroy(match);
    return face;
}

cairo_status_t write_to_output(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Output*>(closure);
    return (*out)(std::string_view(reinterpret_cast<const char*>(data), length))
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace print_formats
