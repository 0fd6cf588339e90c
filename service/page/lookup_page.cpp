#include "service/page/lookup_page.h"

#include <algorithm>

#include "data/found_count.h"
#include "service/page/html_text.h"

namespace service_page {

namespace {

constexpr std::string_view kTitle = "GUIA DE RADIO";

// The style of every page: one column that fits a phone, the table scrolling sideways inside
// its box when it is wider than the screen.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;max-width:60em;padding:0.5em;line-height:1.4}"
    "header{font-weight:bold;margin-bottom:0.5em}header a{color:inherit;text-decoration:none}"
    "form{display:flex;gap:0.5em;margin:0.5em 0}"
    "input[type=search]{flex:1;min-width:0;font-size:1em;padding:0.3em}"
    "button{font-size:1em;padding:0.3em 0.8em}"
    ".results{overflow-x:auto}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;padding:0.25em 0.5em;border-bottom:1px solid #ccc;vertical-align:top}"
    "th{background:#eee}td.call{white-space:nowrap;font-weight:bold}"
    "nav{display:flex;justify-content:space-between;flex-wrap:wrap;gap:0.5em;margin:0.5em 0}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:0.25em 1em}"
    "dt{font-weight:bold}dd{margin:0}"
    "@media (max-width:30em){dl{grid-template-columns:1fr}dd{margin-bottom:0.5em}}";

std::string head(std::string_view title) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += html_escaped(title);
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<header><a href=\"/\">";
    out += kTitle;
    out += "</a></header>\n";
    return out;
}

constexpr std::string_view kFoot = "</body>\n</html>\n";

std::string search_form(std::string_view query) {
    std::string out =
        "<form method=\"get\" action=\"/\" role=\"search\">"
        "<input type=\"search\" name=\"q\" aria-label=\"Buscar\" value=\"";
    out += html_escaped(query);
    out += "\"><button type=\"submit\">Buscar</button></form>\n";
    return out;
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string page_link(std::string_view query, long offset, long limit, std::string_view rel,
                      std::string_view text) {
    std::string out = "<a rel=\"";
    out += rel;
    out += "\" href=\"/?q=" + url_encoded(query) + "&amp;offset=" + std::to_string(offset) +
           "&amp;limit=" + std::to_string(limit) + "\">";
    out += text;
    out += "</a>";
    return out;
}

std::string results(std::string_view query, const std::vector<PageRow>& rows, long total,
                    long offset, long limit) {
    std::string out = "<p id=\"count\">" + found_count_text(total) + "</p>\n";
    if (rows.empty()) return out;
    out +=
        "<div class=\"results\"><table>\n<thead><tr><th>DISTINTIVO</th><th>NOMBRE</th>"
        "<th>COMUNA</th><th>QSL</th></tr></thead>\n<tbody>\n";
    for (const PageRow& row : rows) {
        out += "<tr><td class=\"call\"><a href=\"/op/" + url_encoded(row.call) + "\">" +
               html_escaped(row.call) + "</a></td><td>" + html_escaped(row.name) + "</td><td>" +
               html_escaped(row.commune) + "</td><td>" + html_escaped(row.qsl_via) + "</td></tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    const long last = offset + static_cast<long>(rows.size());
    out += "<nav>";
    out += offset > 0
               ? page_link(query, std::max(0L, offset - limit), limit, "prev", "&larr; Anterior")
               : std::string("<span></span>");
    out += "<span>" + grouped_number(offset + 1) + " a " + grouped_number(last) + " de " +
           grouped_number(total) + "</span>";
    out += last < total ? page_link(query, last, limit, "next", "Siguiente &rarr;")
                        : std::string("<span></span>");
    out += "</nav>\n";
    return out;
}

}  // namespace

std::string search_page(std::string_view query, const std::vector<PageRow>& rows, long total,
                        long offset, long limit) {
    offset = std::max(0L, offset);
    limit = std::max(1L, limit);
    std::string out =
        head(blank(query) ? std::string(kTitle) : std::string(query) + " - " + std::string(kTitle));
    out += search_form(query);
    if (!blank(query)) out += results(query, rows, total, offset, limit);
    out += kFoot;
    return out;
}

std::string operator_page(std::string_view call, const std::vector<PageField>& fields) {
    std::string out = head(std::string(call) + " - " + std::string(kTitle));
    out += search_form("");
    out += "<h1>" + html_escaped(call) + "</h1>\n<dl>\n";
    for (const PageField& field : fields)
        out += "<dt>" + html_escaped(field.label) + "</dt><dd>" + html_escaped(field.value) +
               "</dd>\n";
    out += "</dl>\n";
    out += kFoot;
    return out;
}

std::string error_page(int status, std::string_view message) {
    std::string out = head("Error " + std::to_string(status) + " - " + std::string(kTitle));
    out += search_form("");
    out += "<h1>Error " + std::to_string(status) + "</h1>\n<p>" + html_escaped(message) + "</p>\n";
    out += kFoot;
    return out;
}

}  // namespace service_page
