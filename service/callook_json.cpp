// callook's JSON: /CALL/json gives {"status": "VALID", ...} or {"status": "INVALID"}.
#include "service/markup.h"
#include "service/protocols.h"

namespace service {
namespace {

// MM/DD/YYYY, as the protocol writes dates.
std::string us_date(const std::string& iso) {
    if (iso.size() != 10) return {};
    return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}

}  // namespace

Response callook_json(std::string_view call, const Context& c) {
    using nlohmann::ordered_json;
    const Lookup l = look_up(c, call);
    if (l.unavailable)
        return {503, std::string(kJsonType),
                json_text(ordered_json{{"status", "UPDATING"}, {"reason", l.unavailable->reason}})};
    if (!l.op) return {200, std::string(kJsonType), json_text(ordered_json{{"status", "INVALID"}})};
    const OperatorView& op = *l.op;
    const FieldSet& f = c.settings.fields;
    auto shown = [&](Field field, const std::string& v) {
        return f.has(field) ? v : std::string();
    };
    ordered_json j;
    j["status"] = "VALID";
    j["type"] = "PERSON";
    j["current"] = {{"callsign", op.call}, {"operClass", shown(Field::Class, op.licence_class)}};
    j["previous"] = {{"callsign", ""}, {"operClass", ""}};
    j["trustee"] = {{"callsign", ""}, {"name", ""}};
    j["name"] = shown(Field::Name, op.name);
    j["address"] = {{"line1", shown(Field::QslAddress, op.qsl_address)},
                    {"line2", shown(Field::Commune, op.commune)},
                    {"attn", ""}};
    j["location"] = {{"latitude", ""}, {"longitude", ""}, {"gridsquare", ""}};
    j["otherInfo"] = {{"grantDate", ""},
                      {"expiryDate", shown(Field::Expiry, us_date(op.expiry))},
                      {"lastActionDate", ""},
                      {"frn", ""},
                      {"ulsUrl", ""}};
    return {200, std::string(kJsonType), json_text(j)};
}

}  // namespace service
