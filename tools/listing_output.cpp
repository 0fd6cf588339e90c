#include "tools/listing_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "data/records.h"
#include "tools/data_files.h"
#include "tools/options.h"

namespace tools {
namespace {

void close_listing_files() {
    GRADIO.close();
    FECHA.close();
}

// Opens GRADIO and FECHA in `dir`; on failure reports which file and why, closes what was opened
// and answers false.
bool open_listing_files(std::string_view cmd, const std::filesystem::path& dir) {
    const std::pair<rt::IndexedFile*, const rt::FileLayout*> files[] = {{&GRADIO, &gradio_layout()},
                                                                        {&FECHA, &fecha_layout()}};
    for (const auto& [file, layout] : files) {
        file->set_directory(dir);
        file->open();
        if (file->error_number() != 0) {
            // Which file and what is wrong with it: the detail says, as the other commands do.
            std::string m =
                describe(*layout, {file->error_number(), file->error_text(), file->error_detail()});
            if (file->error_number() == rt::err::kRebuildKeys)
                m += " (run 'guiaradio-data rebuild')";
            report(cmd, m);
            close_listing_files();
            return false;
        }
    }
    return true;
}

}  // namespace

OutputTarget::OutputTarget(std::string_view cmd, const std::filesystem::path& dir,
                           const std::string* path)
    : cmd_(cmd) {
    if (!path) {
        fd_ = STDOUT_FILENO;
        return;
    }
    name_ = *path;
    if (refuse_guide_file(cmd, dir, name_)) return;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        report(cmd, "cannot create '" + name_ + "': " + std::strerror(errno));
        return;
    }
    owned_ = true;
}

OutputTarget::~OutputTarget() {
    if (owned_) ::close(fd_);
}

bool OutputTarget::close() {
    if (!owned_) return true;
    owned_ = false;
    if (::close(fd_) == 0) return true;
    report(cmd_, name_ + ": " + std::strerror(errno));
    return false;
}

ListingOutput::ListingOutput(std::string_view cmd, const std::filesystem::path& dir,
                             const std::string* path) {
    if (!guide_folder(cmd, dir, Needs::Guide) || !open_listing_files(cmd, dir)) return;
    files_open_ = true;
    target_.emplace(cmd, dir, path);
}

ListingOutput::~ListingOutput() {
    target_.reset();
    if (files_open_) close_listing_files();
}

}  // namespace tools
