// A VFS over another one (the commit VFS, the tests' fault VFS): each file it opens begins with
// its own methods and the file of the VFS below, and passes on as they are the calls it does not
// change. Internal to the storage rooms and their tests.
#pragma once

#include <sqlite3.h>

namespace rt::isam::shim {

// The start of every file of such a VFS (its own fields follow).
struct FileHead {
    sqlite3_file head;   // pMethods: the shim's methods, or null when the open failed
    sqlite3_file* real;  // the file of the VFS below
};

inline sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FileHead*>(f)->real;
}

// Sets in `m` the methods of version 1 but xClose and xSync to ones passing the call on to the
// file below; the shim sets those two, and replaces any other it changes.
void pass_on(sqlite3_io_methods& m);

}  // namespace rt::isam::shim
