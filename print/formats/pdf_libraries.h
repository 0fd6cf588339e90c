// The PDF libraries (cairo with its FreeType fonts and PDF surface, fontconfig, FreeType),
// opened when a command first makes a PDF or measures a label's text: the listings, the other
// commands and the callbook never pay for their start, nor for the X client libraries cairo
// brings (runtime/core/shared_library.h).
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace print_formats {

// clang-format off
#define GR_CAIRO_FUNCTIONS(X) \
    X(cairo_create) \
    X(cairo_destroy) \
    X(cairo_status) \
    X(cairo_status_to_string) \
    X(cairo_set_font_face) \
    X(cairo_set_font_size) \
    X(cairo_set_font_options) \
    X(cairo_set_source_rgb) \
    X(cairo_get_scaled_font) \
    X(cairo_font_extents) \
    X(cairo_text_extents) \
    X(cairo_show_text_glyphs) \
    X(cairo_show_page) \
    X(cairo_font_face_destroy) \
    X(cairo_font_options_create) \
    X(cairo_font_options_destroy) \
    X(cairo_font_options_set_hint_metrics) \
    X(cairo_font_options_set_hint_style) \
    X(cairo_scaled_font_text_to_glyphs) \
    X(cairo_scaled_font_glyph_extents) \
    X(cairo_glyph_free) \
    X(cairo_surface_destroy) \
    X(cairo_surface_finish) \
    X(cairo_surface_status) \
    X(cairo_image_surface_create) \
    X(cairo_pdf_surface_create_for_stream) \
    X(cairo_pdf_surface_set_metadata) \
    X(cairo_ft_font_face_create_for_pattern) \
    X(cairo_ft_scaled_font_lock_face) \
    X(cairo_ft_scaled_font_unlock_face)
#define GR_FONTCONFIG_FUNCTIONS(X) \
    X(FcNameParse) \
    X(FcConfigSubstitute) \
    X(FcDefaultSubstitute) \
    X(FcFontMatch) \
    X(FcPatternGetString) \
    X(FcPatternDestroy)
#define GR_FREETYPE_FUNCTIONS(X) \
    X(FT_Load_Sfnt_Table) \
    X(FT_Get_Postscript_Name)
// clang-format on

// The functions the PDF pages and the labels call, each by its own name.
struct PdfFunctions {
#define GR_PDF_POINTER(f) decltype(&::f) f = nullptr;
    GR_CAIRO_FUNCTIONS(GR_PDF_POINTER)
    GR_FONTCONFIG_FUNCTIONS(GR_PDF_POINTER)
    GR_FREETYPE_FUNCTIONS(GR_PDF_POINTER)
#undef GR_PDF_POINTER
};

// The libraries' functions, looked up on the first call (thread-safe); a library missing or
// lacking one ends the program with the loader's message and exit status 1.
const PdfFunctions& pdf_lib();

}  // namespace print_formats
