// What every PDF the data tool writes shares: its DejaVu fonts, found through fontconfig, and
// cairo's stream writer onto an Output.
#pragma once

#include <cairo.h>

#include "print/formats/text_pages.h"

namespace print_formats {

// The cairo face of `family` (bold or regular); throws std::runtime_error when fontconfig finds
// only a substitute. The caller destroys it.
cairo_font_face_t* font_face(const char* family, bool bold = false);

// A cairo write function whose closure is an Output*.
cairo_status_t write_to_output(void* closure, const unsigned char* data, unsigned int length);

}  // namespace print_formats
