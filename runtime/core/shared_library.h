// A shared library opened when a command first needs it instead of at every start.
//
// Each library a program is linked with is mapped, relocated and initialised at each start, also
// by the commands that never call it; the PDF and HTTP libraries bring two dozen more with them
// (the X client libraries under cairo, GnuTLS under libmicrohttpd), some 3 ms of every run. A
// library opened here costs its start only to the commands that use it.
//
// A room lists the functions it calls in a table of pointers, filled once by function() on the
// table's first use; it calls them through the table.
#pragma once

#include <string>
#include <string_view>

namespace rt {

class SharedLibrary {
  public:
    // Opens `soname` by the dynamic loader's search, as a library linked in would be found; it
    // stays open while the program runs.
    explicit SharedLibrary(const char* soname);

    // The address of the function `name`; null, with the reason kept for error(), when the
    // library could not be opened or lacks it.
    void* function(const char* name);

    // What went wrong first; empty while nothing did.
    const std::string& error() const { return error_; }

    // Puts the function `name` into `pointer`, whose type is the header's declaration of it.
    template <class F>
    void look_up(F*& pointer, const char* name) {
        pointer = reinterpret_cast<F*>(function(name));
    }

  private:
    void* handle_ = nullptr;
    std::string error_;
};

// Ends the program with "<program>: <why>" on standard error and exit status 1: a library the
// installation must hold is missing or lacks a function (where the dynamic loader would have
// refused to start a program linked with it).
[[noreturn]] void library_unusable(std::string_view program, const std::string& why);

}  // namespace rt
