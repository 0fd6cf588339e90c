#include "tools/import_companions.h"

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "tools/record_csv.h"

namespace tools {

std::vector<Companion> import_companions(const std::filesystem::path& dir, bool guide, bool stats,
                                         bool date) {
    std::error_code ec;
    // A query that fails counts as absent and does not throw.
    auto present = [&](const rt::FileLayout& layout) {
        return std::filesystem::exists(rt::data_file_path(layout, dir), ec);
    };
    std::vector<Companion> out;
    // Statistics imported alone into an empty folder get no companions.
    if (!guide && !present(gradio_layout())) return out;
    if (!stats && !present(estadist_layout())) {
        out.push_back({&estadist_layout(),
                       {},
                       "ESTADIST.DAT: created with no statistics (--stats imports them)"});
    }
    if (!date && !present(fecha_layout())) {
        out.push_back({&fecha_layout(),
                       {blank_record(fecha_layout())},
                       "FECHA.DAT: created with no update date (--date gives one)"});
    }
    return out;
}

const Companion* companion_of(const std::vector<Companion>& companions,
                              const rt::FileLayout& layout) {
    // Compares addresses, not contents, so callers must pass the shared layout objects, never a
    // copy.
    for (const Companion& c : companions)
        if (c.layout == &layout) return &c;
    return nullptr;
}

}  // namespace tools
