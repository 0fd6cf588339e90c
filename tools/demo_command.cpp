// demo: a fictional guide, statistics and update date for trying the program.
#include <array>
#include <charconv>
#include <cstring>

#include "runtime/fileset/install.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/demo_data.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data demo [--dir D] [--operators N] [--replace] [--force]\n\n"
    "Creates GRADIO.DAT, FECHA.DAT and ESTADIST.DAT with all their key files in folder D\n"
    "(default: the current folder; created when missing): a fictional guide of N operators\n"
    "(default 3000) over zones 0-9, statistics for its regions, provinces and communes, and\n"
    "the update date 1 December 2026. The same N always gives the same data. Existing data\n"
    "files are kept unless --replace; while guiaradio has them open, only --force replaces\n"
    "them.\n";

constexpr std::string_view kStage = rt::kDemoStage;

// The flag marks the options that take a value: dir and operators are read with get(), the other
// two only asked for with has().
constexpr std::array kSpecs = {
    OptionSpec{"dir", true},
    OptionSpec{"operators", true},
    OptionSpec{"replace", false},
    OptionSpec{"force", false},
};

}  // namespace

// Gives out the same table the command parses with, so the published options cannot differ from
// the accepted ones.
std::span<const OptionSpec> demo_options() {
    return kSpecs;
}

int demo_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "demo";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;
    std::int64_t operators = DemoGuide::kDefaultOperators;
    if (opts->has("operators")) {
        const std::string v = opts->get("operators");
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), operators);
        if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || operators < 0 ||
            operators > DemoGuide::max_operators()) {
            return usage_error(cmd, "--operators: '" + v + "' is not a number from 0 to " +
                                        std::to_string(DemoGuide::max_operators()));
        }
    }

    const std::filesystem::path dir = opts->get("dir", ".");
    // A missing folder is made; a file given as the folder is named as such.
    std::error_code ec, exists_ec;
    if (!std::filesystem::exists(dir, exists_ec)) std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::exists(dir, exists_ec)) {
        report(cmd, "cannot create folder '" + dir.string() + "': " + ec.message());
        return kExitDataProblem;
    }
    if (!existing_folder(cmd, dir) || !recover(cmd, dir)) return kExitDataProblem;
    if (!opts->has("replace")) {
        bool exists = false;
        for (const rt::FileLayout* layout : guide_layouts())
            if (report_existing(cmd, *layout, dir)) exists = true;
        if (exists) return kExitDataProblem;
    }

    rt::FolderLock lock;
    if (!lock_for_change(cmd, dir, opts->has("force"), lock)) return kExitDataProblem;

    // The guide first (its operators make the statistics), every file aside until all are built.
    DemoGuide guide(operators);
    const Staging staging{cmd, dir, std::string(kStage)};
    auto abandon = [&](const rt::FileLayout& layout, const rt::Status& s) {
        return staging.abandon(layout, s, guide_layouts());
    };
    rt::Status s = rt::create_file(
        gradio_layout(), dir,
        [&](void* record) {
            GradioRecord r;
            if (!guide.next(r)) return false;
            std::memcpy(record, &r, sizeof r);
            return true;
        },
        staging.options());
    if (!s.ok()) return abandon(gradio_layout(), s);

    std::vector<std::string> images;
    for (const EstadistRecord& e : guide.statistics()) {
        images.emplace_back(reinterpret_cast<const char*>(&e), sizeof e);
    }
    s = rt::create_file(estadist_layout(), dir, images, staging.options());
    if (!s.ok()) return abandon(estadist_layout(), s);

    const FechaRecord f = guide.update_date();
    s = rt::create_file(
        fecha_layout(), dir,
        std::vector<std::string>{std::string(reinterpret_cast<const char*>(&f), sizeof f)},
        staging.options());
    if (!s.ok()) return abandon(fecha_layout(), s);

    const bool ok = staging.install(guide_layouts());
    if (ok) {
        report(cmd, std::to_string(operators) + " operators, " + std::to_string(images.size()) +
                        " statistics records written to " + dir.string());
    }
    return ok ? kExitOk : kExitDataProblem;
}

}  // namespace tools
