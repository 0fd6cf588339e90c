// The PDF libraries' functions through rt::SharedLibrary.
#include "print/formats/pdf_libraries.h"

#include <string>

#include "runtime/core/shared_library.h"

namespace print_formats {

const PdfFunctions& pdf_lib() {
    static const PdfFunctions functions = [] {
        PdfFunctions f;
        std::string why;
        // Each library by the SONAME the build found it under (print/formats/CMakeLists.txt).
        rt::SharedLibrary cairo(GR_CAIRO_SONAME), fontconfig(GR_FONTCONFIG_SONAME),
            freetype(GR_FREETYPE_SONAME);
#define GR_CAIRO_LOOK_UP(name) cairo.look_up(f.name, #name);
#define GR_FONTCONFIG_LOOK_UP(name) fontconfig.look_up(f.name, #name);
#define GR_FREETYPE_LOOK_UP(name) freetype.look_up(f.name, #name);
        GR_CAIRO_FUNCTIONS(GR_CAIRO_LOOK_UP)
        GR_FONTCONFIG_FUNCTIONS(GR_FONTCONFIG_LOOK_UP)
        GR_FREETYPE_FUNCTIONS(GR_FREETYPE_LOOK_UP)
#undef GR_CAIRO_LOOK_UP
#undef GR_FONTCONFIG_LOOK_UP
#undef GR_FREETYPE_LOOK_UP
        for (const rt::SharedLibrary* library : {&cairo, &fontconfig, &freetype})
            if (!library->error().empty()) rt::library_unusable("guiaradio-data", library->error());
        return f;
    }();
    return functions;
}

}  // namespace print_formats
