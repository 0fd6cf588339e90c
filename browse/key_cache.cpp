#include "browse/key_cache.h"

namespace browse {

// The pages of the list's key may take a quarter of the cache memory.
KeyCache::KeyCache(rt::IndexedFile& file, int key) : file_(file), key_(key) {
    file_.cache_on(key, 0.25);
}

KeyCache::~KeyCache() {
    file_.cache_off(key_);
}

}  // namespace browse
