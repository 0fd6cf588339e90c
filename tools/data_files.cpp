#include "tools/data_files.h"

#include "tools/options.h"

namespace tools {

bool report_existing(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path data = rt::data_file_path(layout, dir);
    if (!std::filesystem::exists(data, ec)) return false;
    report(cmd, data.string() + " already exists (--replace replaces it)");
    return true;
}

int Staging::abandon(const rt::FileLayout& failed, const rt::Status& s,
                     std::span<const rt::FileLayout* const> built) const {
    report(cmd, describe(failed, s));
    for (const rt::FileLayout* layout : built) remove_staged(*layout, dir, suffix);
    report(cmd, "nothing written");
    return kExitDataProblem;
}

bool Staging::install(const rt::FileLayout& layout) const {
    const rt::Status s = rt::install_staged(layout, dir, suffix);
    if (!s.ok()) report(cmd, describe(layout, s));
    return s.ok();
}

}  // namespace tools
