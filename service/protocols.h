// The look-up protocols the service speaks, one file each, over one look-up of the guide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "service/access_gate.h"
#include "service/exposed_fields.h"
#include "service/guide_reader.h"
#include "service/http_message.h"

namespace service {

struct Settings {
    std::filesystem::path dir;
    FieldSet fields = FieldSet::published();
    std::string country;  // the country answered to the protocols that have one; may be empty
};

struct Context {
    const Settings& settings;
    AccessGate& gate;
    std::function<std::int64_t()> now;  // seconds since the epoch (the protocols' clocks)
};

// One look-up: the operator of the base call of `call`, none, or the reason the guide cannot
// answer now.
struct Lookup {
    std::string call;  // the base call looked for
    std::optional<OperatorView> op;
    std::optional<Unavailable> unavailable;
};
Lookup look_up(const Context& c, std::string_view call);

Response hamqth_xml(const Request& r, const Context& c);         // /xml.php
Response qrz_xml(const Request& r, const Context& c);            // /xml/current/
Response callook_json(std::string_view call, const Context& c);  // /CALL/json
Response api_json(const Request& r, const Context& c);           // /api/v1/...
Response lookup_page(const Request& r, const Context& c);        // / and /op/CALL, for a browser

constexpr std::string_view kXmlType = "text/xml; charset=utf-8";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kHtmlType = "text/html; charset=utf-8";

}  // namespace service
