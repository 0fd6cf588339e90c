// Temporary folders and fixture data files for tests.
#include "runtime/isam/fixture.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "runtime/bulk/bulk.h"

namespace rt {

// Gives tests a uniquely named folder that lasts as long as its object, and writes data files with
// their keys through create_file, turning a failed Status into an exception.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "guiaradio-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder under " + tmpl);
    // mkdtemp has replaced the X's in place, so this is the real name.
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restores owner rights first, or a folder left read-only could not be emptied.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_fixture(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::vector<std::string>& records) {
    CreateOptions options;
    options.replace = true;
    Status s = create_file(layout, dir, records, options);
    if (!s.ok())
        throw std::runtime_error("cannot write " + layout.dos_name + ": " + s.text + " (" +
                                 s.detail + ")");
}

}  // namespace rt
