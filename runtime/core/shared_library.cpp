// Libraries opened by dlopen() on first use.
#include "runtime/core/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace rt {

SharedLibrary::SharedLibrary(const char* soname)
    : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : std::string(soname) + ": cannot be opened";
    }
}

void* SharedLibrary::function(const char* name) {
    if (handle_ == nullptr) return nullptr;
    ::dlerror();  // clears an earlier error
    void* f = ::dlsym(handle_, name);
    if (f == nullptr && error_.empty()) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : std::string(name) + ": not found";
    }
    return f;
}

void library_unusable(std::string_view program, const std::string& why) {
    // Nothing else is flushed or destroyed: a thread of the command may be running.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace rt
