// libmicrohttpd's functions through rt::SharedLibrary.
#include "service/mhd_library.h"

#include "runtime/core/shared_library.h"

namespace service {

const MhdFunctions& mhd() {
    static const MhdFunctions functions = [] {
        rt::SharedLibrary library(GR_MHD_SONAME);
        MhdFunctions f;
#define GR_MHD_LOOK_UP(name) library.look_up(f.name, #name);
        GR_MHD_FUNCTIONS(GR_MHD_LOOK_UP)
#undef GR_MHD_LOOK_UP
        if (!library.error().empty()) rt::library_unusable("guiaradio-data", library.error());
        return f;
    }();
    return functions;
}

}  // namespace service
