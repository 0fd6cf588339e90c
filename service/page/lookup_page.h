// The look-up page members open in a browser: plain HTML5 made on the server (UTF-8, its style
// inline, no script, no file from elsewhere), readable on a phone. Every text given is escaped
// here; the texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace service_page {

// One operator found, as the results table shows him.
struct PageRow {
    std::string call, name, commune, qsl_via;
};

// One line of an operator's page: what it is and its value.
struct PageField {
    std::string label, value;
};

// The search page: the search box (a GET form to "/" with the words in "q"), and, when `query`
// is not blank, how many operators were found (`total`) and the table of `rows`, the results
// from `offset` on, a page of at most `limit`, in the order given. Each call sign links to
// "/op/CALL"; the previous and the next page link to "/?q=...&offset=...&limit=...".
std::string search_page(std::string_view query, const std::vector<PageRow>& rows, long total,
                        long offset, long limit);

// An operator's page: his call sign and `fields` in the order given, under the search box.
std::string operator_page(std::string_view call, const std::vector<PageField>& fields);

// The page of an answer that is no page (404, 503, ...): the status and `message`.
std::string error_page(int status, std::string_view message);

}  // namespace service_page
