// What a batch scan gives its caller, whichever way it reads: the next record's fields and its
// position. Internal to the storage rooms.
#pragma once

#include <cstdint>

#include "runtime/storage/status.h"

namespace rt::isam {

class RecordScan {
  public:
    virtual ~RecordScan() = default;
    // Puts the next record's fields into `record` (the others are left as they are) and its
    // position into `pos`: 1. At the end: 0. On a failure: -1 with `status` set.
    virtual int next(unsigned char* record, std::int32_t& pos, Status& status) = 0;
};

}  // namespace rt::isam
