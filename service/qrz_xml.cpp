// The QRZ XML interface (version 1.34): /xml/current/?username=U&password=P&agent=A gives a
// session key in <Session><Key>, and ?s=KEY&callsign=CALL the operator in <Callsign>; every
// error in <Session><Error>.
#include <ctime>

#include "service/markup.h"
#include "service/protocols.h"

namespace service {
namespace {

// "Sun Aug 16 03:51:47 2012", as the protocol writes its clock.
std::string gm_time(std::int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

void element(std::string& out, std::string_view name, const std::string& value) {
    if (value.empty()) return;
    out += "  <" + std::string(name) + ">" + xml_text(value) + "</" + std::string(name) + ">\n";
}

Response document(int status, const std::string& inner) {
    return {status, std::string(kXmlType),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n" +
                inner + "</QRZDatabase>\n"};
}

std::string session(const Context& c, const std::string& key, std::string_view error) {
    std::string s = "<Session>\n";
    element(s, "Key", key);
    element(s, "Error", std::string(error));
    element(s, "GMTime", gm_time(c.now()));
    return s + "</Session>\n";
}

std::string callsign(const OperatorView& op, const Context& c) {
    const FieldSet& f = c.settings.fields;
    std::string s = "<Callsign>\n";
    element(s, "call", op.call);
    if (f.has(Field::Name)) {
        element(s, "fname", op.given_names);
        element(s, "name", op.surnames());
    }
    if (f.has(Field::QslAddress)) element(s, "addr1", op.qsl_address);
    if (f.has(Field::Commune)) element(s, "addr2", op.commune);
    element(s, "country", c.settings.country);
    if (f.has(Field::Class)) element(s, "class", op.licence_class);
    if (f.has(Field::Expiry)) element(s, "expdate", op.expiry);
    if (f.has(Field::Birth) && op.birth.size() >= 4) element(s, "born", op.birth.substr(0, 4));
    if (f.has(Field::Email)) element(s, "email", op.email);
    if (f.has(Field::Web)) element(s, "url", op.web);
    if (f.has(Field::Club)) element(s, "qslmgr", op.qsl_via());
    return s + "</Callsign>\n";
}

}  // namespace

Response qrz_xml(const Request& r, const Context& c) {
    if (r.has("s")) {
        const std::string& key = r.get("s");
        switch (c.gate.check(key)) {
            case KeyState::Expired:
                return document(200, session(c, "", "Session Timeout"));
            case KeyState::Invalid:
                return document(200, session(c, "", "Invalid session key"));
            case KeyState::Valid:
                break;
        }
        if (!r.has("callsign")) return document(400, session(c, key, "Missing callsign"));
        const Lookup l = look_up(c, r.get("callsign"));
        if (l.unavailable) return document(503, session(c, key, l.unavailable->reason));
        if (!l.op) return document(200, session(c, key, "Not found: " + l.call));
        return document(200, callsign(*l.op, c) + session(c, key, ""));
    }
    if (r.has("username") && r.has("password")) {
        switch (c.gate.login(r.get("username"), r.get("password"), r.client)) {
            case LoginResult::Accepted:
                return document(200, session(c, c.gate.issue(r.get("username")), ""));
            case LoginResult::Refused:
                break;
        }
        return document(200, session(c, "", "Username/password incorrect"));
    }
    return document(400, session(c, "",
                                 "Missing parameters: username and password, or s and "
                                 "callsign"));
}

}  // namespace service
