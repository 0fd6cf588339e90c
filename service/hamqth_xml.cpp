// The HamQTH XML interface: /xml.php?u=USER&p=PASS gives a session id, and
// /xml.php?id=ID&callsign=CALL&prg=APP the operator; every error inside <session><error>.
#include "service/markup.h"
#include "service/protocols.h"

namespace service {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n";
constexpr std::string_view kTail = "</HamQTH>\n";

Response document(int status, const std::string& inner) {
    return {status, std::string(kXmlType), std::string(kHead) + inner + std::string(kTail)};
}

Response error(int status, std::string_view text) {
    return document(status, "<session>\n<error>" + xml_text(text) + "</error>\n</session>\n");
}

void element(std::string& out, std::string_view name, const std::string& value) {
    if (value.empty()) return;
    out += "<" + std::string(name) + ">" + xml_text(value) + "</" + std::string(name) + ">\n";
}

std::string search(const OperatorView& op, const FieldSet& f) {
    std::string s = "<search>\n";
    element(s, "callsign", op.call);
    if (f.has(Field::Name)) {
        const std::size_t blank = op.given_names.find(' ');
        element(s, "nick", op.given_names.substr(0, blank));
        element(s, "adr_name", op.name);
    }
    if (f.has(Field::Commune)) element(s, "qth", op.commune);
    if (f.has(Field::QslAddress)) element(s, "adr_street1", op.qsl_address);
    if (f.has(Field::Commune)) element(s, "adr_city", op.commune);
    if (f.has(Field::Email)) element(s, "email", op.email);
    if (f.has(Field::Web)) element(s, "web", op.web);
    if (f.has(Field::Birth) && op.birth.size() >= 4)
        element(s, "birth_year", op.birth.substr(0, 4));
    if (f.has(Field::Club)) {
        element(s, "qsl_via", op.qsl_via());
        if (!op.club.empty()) element(s, "qsl", "Y");
    }
    return s + "</search>\n";
}

}  // namespace

Response hamqth_xml(const Request& r, const Context& c) {
    if (r.has("id")) {
        const KeyState k = c.gate.check(r.get("id"));
        if (k != KeyState::Valid) return error(200, "Session does not exist or expired");
        if (!r.has("callsign")) return error(400, "Missing parameter callsign");
        const Lookup l = look_up(c, r.get("callsign"));
        if (l.unavailable) return error(503, l.unavailable->reason);
        if (!l.op) return error(200, "Callsign not found");
        return document(200, search(*l.op, c.settings.fields));
    }
    if (r.has("u") && r.has("p")) {
        switch (c.gate.login(r.get("u"), r.get("p"), r.client)) {
            case LoginResult::Accepted:
                return document(200, "<session>\n<session_id>" +
                                         xml_text(c.gate.issue(r.get("u"))) +
                                         "</session_id>\n</session>\n");
            case LoginResult::Refused:
                break;
        }
        return error(200, "Wrong user name or password");
    }
    return error(400, "Missing parameters: u and p, or id and callsign");
}

}  // namespace service
