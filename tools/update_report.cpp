#include "tools/update_report.h"

#include <vector>

#include "runtime/core/visible.h"
#include "tools/csv.h"
#include "tools/json_text.h"

namespace tools {
namespace {

// The kind as programs read it: "no_longer_listed".
std::string kind_word(upd::Kind k) {
    std::string s(upd::kind_name(k));
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

std::string shown(const std::string& text, Controls controls) {
    return controls == Controls::Escaped ? rt::visible(text) : text;
}

void write_text_line(std::ostream& out, const upd::ReportLine& l, Controls controls) {
    const std::string kind(upd::kind_name(l.kind));
    out << kind << std::string(kind.size() < 19 ? 19 - kind.size() : 1, ' ')
        << shown(l.call_sign, controls);
    if (!l.field.empty())
        out << "  " << l.field << ": \"" << shown(l.old_value, controls) << "\" -> \""
            << shown(l.new_value, controls) << '"';
    out << '\n';
}

}  // namespace

std::optional<ReportFormat> parse_report_format(std::string_view name) {
    if (name == "text") return ReportFormat::Text;
    if (name == "csv") return ReportFormat::Csv;
    if (name == "json") return ReportFormat::Json;
    return std::nullopt;
}

bool write_report(std::ostream& out, ReportFormat format, const std::string& title,
                  upd::Report& report, Controls controls, rt::Status& status) {
    switch (format) {
        case ReportFormat::Text:
            out << shown(title, controls) << "\n\n";
            for (std::size_t k = 0; k < upd::kKinds; ++k) {
                const std::string name(upd::kind_name(static_cast<upd::Kind>(k)));
                const std::string n = std::to_string(report.count_of(static_cast<upd::Kind>(k)));
                out << "  " << name << std::string(30 - name.size() - n.size(), ' ') << n << '\n';
            }
            break;
        case ReportFormat::Csv: {
            const std::vector<std::string> header = {"kind", "call_sign", "field", "old", "new"};
            write_csv_row(out, header);
            for (std::size_t k = 0; k < upd::kKinds; ++k) {
                const auto kind = static_cast<upd::Kind>(k);
                const std::vector<std::string> row = {"count", "", kind_word(kind), "",
                                                      std::to_string(report.count_of(kind))};
                write_csv_row(out, row);
            }
            break;
        }
        case ReportFormat::Json:
            out << "{\"title\":" << json_string(title) << ",\"counts\":{";
            for (std::size_t k = 0; k < upd::kKinds; ++k) {
                const auto kind = static_cast<upd::Kind>(k);
                out << (k == 0 ? "" : ",") << '"' << kind_word(kind)
                    << "\":" << report.count_of(kind);
            }
            out << "},\"changes\":[";
            break;
    }
    upd::ReportLine l;
    bool first = true;
    int r;
    while ((r = report.next(l, status)) == 1 && out) {
        switch (format) {
            case ReportFormat::Text:
                if (first) out << '\n';
                write_text_line(out, l, controls);
                break;
            case ReportFormat::Csv: {
                const std::vector<std::string> row = {kind_word(l.kind), l.call_sign, l.field,
                                                      l.old_value, l.new_value};
                std::vector<std::string> cells = row;
                if (controls == Controls::Escaped)
                    for (std::string& c : cells) c = rt::visible(c);
                write_csv_row(out, cells);
                break;
            }
            case ReportFormat::Json:
                out << (first ? "" : ",") << "\n{\"kind\":\"" << kind_word(l.kind)
                    << "\",\"call_sign\":" << json_string(l.call_sign);
                if (!l.field.empty())
                    out << ",\"field\":" << json_string(l.field)
                        << ",\"old\":" << json_string(l.old_value)
                        << ",\"new\":" << json_string(l.new_value);
                out << '}';
                break;
        }
        first = false;
    }
    if (format == ReportFormat::Json) out << "\n]}\n";
    out.flush();
    return r != -1 && static_cast<bool>(out);
}

}  // namespace tools
