// A temporary folder holding the three data files of a small guide, and the program's files
// pointed at it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/isam/fixture.h"

namespace app_test {

class DataFolder {
  public:
    // Writes GRADIO (three operators), FECHA (one record with `update_day`) and ESTADIST (two
    // records) with all their key files, and points GRADIO, FECHA and ESTADIST at the folder.
    explicit DataFolder(std::int32_t update_day = 72322);
    // Closes the three files.
    ~DataFolder();

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

  private:
    rt::TempDir dir_;
};

}  // namespace app_test
