// Keeps a list's key cache on for the life of the list, whichever way the list is left.
#pragma once

#include "runtime/isam/indexed_file.h"

namespace browse {

class KeyCache {
  public:
    KeyCache(rt::IndexedFile& file, int key);
    ~KeyCache();
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;

  private:
    rt::IndexedFile& file_;
    int key_;
};

}  // namespace browse
