// The three data files as the tool handles them, and the wording of storage failures.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "data/records.h"
#include "runtime/isam/bulk.h"

namespace tools {

// Every data file of the guide, in the order the program opens them.
inline std::array<const rt::FileLayout*, 3> all_layouts() {
    return {&gradio_layout(), &fecha_layout(), &estadist_layout()};
}

// "GRADIO.DAT: CREATES DUPLICATE KEY (detail)".
inline std::string describe(const rt::FileLayout& layout, const rt::Status& s) {
    std::string m = layout.dos_name + ": " + s.text;
    if (!s.detail.empty()) m += " (" + s.detail + ")";
    return m;
}

// Removes the files of `layout` written under `suffix` (a failed or abandoned staging).
inline void remove_staged(const rt::FileLayout& layout, const std::filesystem::path& dir,
                          const std::string& suffix) {
    std::error_code ec;
    auto staged = [&](std::filesystem::path p) { return p += suffix; };
    std::filesystem::remove(staged(rt::data_file_path(layout, dir)), ec);
    for (const std::filesystem::path& member : rt::member_file_paths(layout, dir))
        std::filesystem::remove(staged(member), ec);
}

// Says so when the data file of `layout` is in `dir` already; true then (kept unless --replace).
bool report_existing(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir);

// Data files built aside under a suffix of their own and put in place only once all are built.
struct Staging {
    std::string_view cmd;
    std::filesystem::path dir;
    std::string suffix;

    rt::CreateOptions options() const {
        rt::CreateOptions o;
        o.stage_suffix = suffix;
        o.replace = true;
        return o;
    }
    // Reports why `failed` could not be built, removes the staged files of `built` and says that
    // nothing was written. Returns kExitDataProblem.
    int abandon(const rt::FileLayout& failed, const rt::Status& s,
                std::span<const rt::FileLayout* const> built) const;
    // Puts the staged files of `layout` in place; reports a failure and returns false.
    bool install(const rt::FileLayout& layout) const;
};

}  // namespace tools
