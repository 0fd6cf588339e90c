#include "tools/source_options.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/records.h"

namespace tools {

bool SourceOptions::reading(std::string_view cmd, const std::string& path,
                            const rt::FileLayout& layout, ReadOptions& out) {
    out.encoding = encoding;
    out.cut_long = cut_long;
    out.map = map && &layout == &gradio_layout() ? &*map : nullptr;
    if (delimiter) {
        out.delimiter = *delimiter;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report(cmd, "cannot open '" + path + "': " + std::strerror(errno));
        return false;
    }
    // The header line is what tells; its start is enough.
    std::string start(64 * 1024, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    out.delimiter = detect_delimiter(start);
    return true;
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
