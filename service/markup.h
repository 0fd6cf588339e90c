// Texts written into the answers: XML character data and attribute values, JSON documents.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace service {

// UTF-8 text as XML 1.0 character data or an attribute value: & < > " ' as entities; tab, line
// feed, carriage return, DEL and the C1 controls as character references; the other C0 controls,
// which XML 1.0 cannot carry even as references, as the text "\u001b".
std::string xml_text(std::string_view utf8);

// The JSON document of `j` in UTF-8; every control character escaped.
std::string json_text(const nlohmann::ordered_json& j);

}  // namespace service
