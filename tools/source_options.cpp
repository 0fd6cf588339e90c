#include "tools/source_options.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/records.h"

namespace tools {

ReadOptions SourceOptions::reading(const rt::FileLayout& layout) {
    ReadOptions out;
    out.encoding = encoding;
    out.cut_long = cut_long;
    out.map = map && &layout == &gradio_layout() ? &*map : nullptr;
    out.delimiter = delimiter ? *delimiter : '\0';
    return out;
}

std::optional<SourceOptions> source_options(std::string_view cmd, const Options& opts,
                                            int& exit_code) {
    SourceOptions s;
    exit_code = kExitUsage;
    if (opts.has("delimiter")) {
        s.delimiter = parse_delimiter(opts.get("delimiter"));
        if (!s.delimiter) {
            usage_error(cmd, "--delimiter takes one character (',' ';' or tab), not '" +
                                 opts.get("delimiter") + "'");
            return std::nullopt;
        }
    }
    if (opts.has("encoding")) {
        const auto e = parse_encoding(opts.get("encoding"));
        if (!e) {
            usage_error(cmd, "--encoding takes utf-8, windows-1252 or latin-1, not '" +
                                 opts.get("encoding") + "'");
            return std::nullopt;
        }
        s.encoding = *e;
    }
    s.cut_long = opts.has("cut-long");
    if (opts.has("map")) {
        const std::string name = opts.get("map");
        std::ifstream in(name, std::ios::binary);
        exit_code = kExitDataProblem;
        if (!in) {
            report(cmd, "cannot open '" + name + "': " + std::strerror(errno));
            return std::nullopt;
        }
        std::vector<std::string> errors;
        s.map = upd::ColumnMap::read(gradio_layout(), in, name, errors);
        for (const std::string& e : errors) report_line(e);
        if (!s.map) return std::nullopt;
    }
    exit_code = kExitOk;
    return s;
}

}  // namespace tools
