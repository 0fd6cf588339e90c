// Text into HTML and into URLs.
#pragma once

#include <string>
#include <string_view>

namespace service_page {

// `text` (UTF-8) as HTML text or attribute value: & < > " ' as references; control characters,
// C0 (but tab and newline) and C1, and bytes that are no UTF-8 as U+FFFD, which HTML cannot
// carry otherwise.
std::string html_escaped(std::string_view text);

// `text` as one part of a URL's path or query: every byte but letters, digits and "-._~"
// percent-encoded.
std::string url_encoded(std::string_view text);

}  // namespace service_page
