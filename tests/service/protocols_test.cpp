// The protocols answered in-process, as tables of requests and the documents expected, with the
// clock fixed: found, not found, portable calls, sessions expired or forged, escaping, the field
// set, and malformed requests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "runtime/isam/fixture.h"
#include "service/access/password_hash.h"
#include "service/access/users_file.h"
#include "service/access_log.h"
#include "service/call_sign.h"
#include "service/callbook.h"
#include "service/session_gate.h"
#include "tests/service/service_guide.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    const char* fields;  // the --fields list; "" the default
    std::string target;
    int status;
    std::string body;    // {KEY}: a valid session key, {OLD}: one an hour old
    bool users = false;  // logins checked against a users file (ham's password is hunter2)
};

class Protocols : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("gr_protocols_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        service_test::write_guide(dir_, service_test::people());
        users_ = dir_.parent_path() / ("gr_protocols_users_" + std::to_string(::getpid()));
        std::ofstream(users_) << service_access::with_user(
            "", "ham", service_access::hash_password("hunter2"));
        fs::permissions(users_, fs::perms::owner_read | fs::perms::owner_write);
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir_);
        fs::remove(users_);
    }

    service::Response run(const Case& c) {
        std::int64_t now = kNow;
        auto clock = [&now] { return now; };
        std::optional<service_access::UsersFile> users;
        if (c.users) {
            std::string error, warning;
            users = service_access::UsersFile::load(users_, error, warning);
            EXPECT_TRUE(users) << error;
        }
        service_access::SessionKeys::Secret secret{};
        secret.fill(7);
        service::SessionGate gate(service_access::SessionKeys(secret), std::move(users), clock);
        now = kNow - 3600;
        const std::string old_key = gate.issue("old");
        now = kNow;
        const std::string key = gate.issue("ham");
        service::Settings s;
        s.dir = dir_;
        s.country = "Veltramos";
        std::string error;
        if (*c.fields) s.fields = *service::FieldSet::parse(c.fields, error);
        const service::Callbook callbook(s, gate, clock);
        std::string target = c.target;
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"{KEY}", key}, {"{OLD}", old_key}})
            for (std::size_t at; (at = target.find(from)) != std::string::npos;)
                target.replace(at, from.size(), to);
        service::Response r = callbook.answer("GET", target, "127.0.0.1");
        if (const std::size_t at = r.body.find(key); at != std::string::npos)
            r.body.replace(at, key.size(), "{KEY}");
        return r;
    }

    // Every case of `table` answered with its status and document, of type `type`.
    void expect_answers(const std::vector<Case>& table, const std::string& type) {
        for (const Case& c : table) {
            const service::Response r = run(c);
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.body, c.body) << c.what;
            EXPECT_EQ(r.type, type) << c.what;
        }
    }

    static constexpr std::int64_t kNow = 1800000000;  // Fri Jan 15 08:00:00 2027
    static fs::path dir_, users_;
};
fs::path Protocols::dir_;
fs::path Protocols::users_;

const std::string kHamHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n";
const std::string kQrzHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n";
const std::string kGmt = "  <GMTime>Fri Jan 15 08:00:00 2027</GMTime>\n";

std::string ham_error(const std::string& text) {
    return kHamHead + "<session>\n<error>" + text + "</error>\n</session>\n</HamQTH>\n";
}

const std::vector<Case> kHamqth = {
    {"login", "", "/xml.php?u=ham&p=secret", 200,
     kHamHead + "<session>\n<session_id>{KEY}</session_id>\n</session>\n</HamQTH>\n"},
    {"found, by a call with a prefix, in lower case", "",
     "/xml.php?id={KEY}&callsign=ce3/xq3abc&prg=fldigi", 200,
     kHamHead +
         "<search>\n<callsign>XQ3ABC</callsign>\n<nick>ANA</nick>\n"
         "<adr_name>ANA MARÍA ROJAS NÚÑEZ</adr_name>\n<qth>ÑUÑOA</qth>\n"
         "<adr_street1>LOS AROMOS 12</adr_street1>\n<adr_city>ÑUÑOA</adr_city>\n"
         "<qsl_via>via the bureau of RC ÑUÑOA</qsl_via>\n<qsl>Y</qsl>\n</search>\n</HamQTH>\n"},
    {"e-mail, web and birth when named", "email,web,birth", "/xml.php?id={KEY}&callsign=XQ3ABC/MM",
     200,
     kHamHead + "<search>\n<callsign>XQ3ABC</callsign>\n<email>ana@radio.example</email>\n"
                "<web>ana.example</web>\n<birth_year>1961</birth_year>\n</search>\n</HamQTH>\n"},
    {"escaped, the box as the QSL address when DR is not S", "",
     "/xml.php?id={KEY}&callsign=XQ2BOX", 200,
     kHamHead +
         "<search>\n<callsign>XQ2BOX</callsign>\n"
         "<nick>JUAN</nick>\n<adr_name>JUAN &lt;&amp;&gt; &quot;O&apos;HIGGINS&quot;\\u001b[2J"
         "</adr_name>\n<qth>CURICÓ</qth>\n<adr_street1>CASILLA 7</adr_street1>\n"
         "<adr_city>CURICÓ</adr_city>\n</search>\n</HamQTH>\n"},
    {"not found", "", "/xml.php?id={KEY}&callsign=XQ9ZZZ&prg=x", 200,
     ham_error("Callsign not found")},
    {"expired session", "", "/xml.php?id={OLD}&callsign=XQ3ABC", 200,
     ham_error("Session does not exist or expired")},
    {"forged session", "", "/xml.php?id=0123abcd&callsign=XQ3ABC", 200,
     ham_error("Session does not exist or expired")},
    {"login with a users file", "", "/xml.php?u=ham&p=hunter2", 200,
     kHamHead + "<session>\n<session_id>{KEY}</session_id>\n</session>\n</HamQTH>\n", true},
    {"bad login", "", "/xml.php?u=ham&p=guess", 200, ham_error("Wrong user name or password"),
     true},
    {"unknown user", "", "/xml.php?u=eve&p=hunter2", 200, ham_error("Wrong user name or password"),
     true},
    {"no parameters", "", "/xml.php", 400,
     ham_error("Missing parameters: u and p, or id and callsign")},
};

TEST_F(Protocols, HamqthXml) {
    expect_answers(kHamqth, "text/xml; charset=utf-8");
}

std::string qrz_session(const std::string& inner) {
    return "<Session>\n" + inner + kGmt + "</Session>\n";
}

const std::vector<Case> kQrz = {
    {"login", "", "/xml/current/?username=ham&password=secret&agent=klog", 200,
     kQrzHead + qrz_session("  <Key>{KEY}</Key>\n") + "</QRZDatabase>\n"},
    {"found, every field opted in, by a call with a suffix", "all",
     "/xml/current/?s={KEY}&callsign=xq3abc/p", 200,
     kQrzHead +
         "<Callsign>\n  <call>XQ3ABC</call>\n  <fname>ANA MARÍA</fname>\n"
         "  <name>ROJAS NÚÑEZ</name>\n  <addr1>LOS AROMOS 12</addr1>\n  <addr2>ÑUÑOA</addr2>\n"
         "  <country>Veltramos</country>\n  <class>GENERAL</class>\n"
         "  <expdate>2030-05-01</expdate>\n  <email>ana@radio.example</email>\n"
         "  <url>ana.example</url>\n  <qslmgr>via the bureau of RC ÑUÑOA</qslmgr>\n"
         "</Callsign>\n" +
         qrz_session("  <Key>{KEY}</Key>\n") + "</QRZDatabase>\n"},
    {"the default fields", "", "/xml/current/?s={KEY}&callsign=XQ4NUN", 200,
     kQrzHead +
         "<Callsign>\n  <call>XQ4NUN</call>\n  <fname>PEDRO</fname>\n  <name>NUÑEZ SOTO</name>\n"
         "  <addr1>CALLE 2</addr1>\n  <addr2>LA SERENA</addr2>\n  <country>Veltramos</country>\n"
         "</Callsign>\n" +
         qrz_session("  <Key>{KEY}</Key>\n") + "</QRZDatabase>\n"},
    {"not found", "", "/xml/current/?s={KEY}&callsign=xq9zzz", 200,
     kQrzHead + qrz_session("  <Key>{KEY}</Key>\n  <Error>Not found: XQ9ZZZ</Error>\n") +
         "</QRZDatabase>\n"},
    {"expired session", "", "/xml/current/?s={OLD}&callsign=XQ3ABC", 200,
     kQrzHead + qrz_session("  <Error>Session Timeout</Error>\n") + "</QRZDatabase>\n"},
    {"bad login", "", "/xml/current/?username=ham&password=guess&agent=klog", 200,
     kQrzHead + qrz_session("  <Error>Username/password incorrect</Error>\n") + "</QRZDatabase>\n",
     true},
    {"forged session", "", "/xml/current/?s=zz&callsign=XQ3ABC", 200,
     kQrzHead + qrz_session("  <Error>Invalid session key</Error>\n") + "</QRZDatabase>\n"},
    // The protocol's own examples separate the parameters with semicolons, and loggers follow.
    {"login with semicolons", "", "/xml/current/?username=ham;password=secret;agent=pyqso", 200,
     kQrzHead + qrz_session("  <Key>{KEY}</Key>\n") + "</QRZDatabase>\n"},
    {"look-up with semicolons", "", "/xml/current/?s={KEY};callsign=XQ4NUN", 200,
     kQrzHead +
         "<Callsign>\n  <call>XQ4NUN</call>\n  <fname>PEDRO</fname>\n  <name>NUÑEZ SOTO</name>\n"
         "  <addr1>CALLE 2</addr1>\n  <addr2>LA SERENA</addr2>\n  <country>Veltramos</country>\n"
         "</Callsign>\n" +
         qrz_session("  <Key>{KEY}</Key>\n") + "</QRZDatabase>\n"},
};

TEST_F(Protocols, QrzXml) {
    expect_answers(kQrz, "text/xml; charset=utf-8");
}

const std::vector<Case> kJson = {
    {"callook, found", "class,expiry", "/XQ3ABC/json", 200,
     R"({"status":"VALID","type":"PERSON","current":{"callsign":"XQ3ABC","operClass":"GENERAL"},)"
     R"("previous":{"callsign":"","operClass":""},"trustee":{"callsign":"","name":""},"name":"",)"
     R"("address":{"line1":"","line2":"","attn":""},"location":{"latitude":"","longitude":"",)"
     R"("gridsquare":""},"otherInfo":{"grantDate":"","expiryDate":"05/01/2030",)"
     R"("lastActionDate":"","frn":"","ulsUrl":""}})"},
    {"callook, a portable call", "", "/CE3/xq3abc/json", 200,
     R"({"status":"VALID","type":"PERSON","current":{"callsign":"XQ3ABC","operClass":""},)"
     R"("previous":{"callsign":"","operClass":""},"trustee":{"callsign":"","name":""},)"
     R"("name":"ANA MARÍA ROJAS NÚÑEZ","address":{"line1":"LOS AROMOS 12","line2":"ÑUÑOA",)"
     R"("attn":""},"location":{"latitude":"","longitude":"","gridsquare":""},"otherInfo":)"
     R"({"grantDate":"","expiryDate":"","lastActionDate":"","frn":"","ulsUrl":""}})"},
    {"callook, not found", "", "/XQ9ZZZ/json", 200, R"({"status":"INVALID"})"},
    {"operator, escaped, undated expiry as null", "published,expiry", "/api/v1/operators/xq2box",
     200,
     R"({"call":"XQ2BOX","name":"JUAN <&> \"O'HIGGINS\"\u001b[2J","paternal_surname":)"
     R"("O'HIGGINS","maternal_surname":"","qsl_address":"CASILLA 7","commune":"CURICÓ",)"
     R"("club":"","qsl_via":"","expiry":null})"},
    {"operator, birth and licence only by name", "all,birth,licence", "/api/v1/operators/XQ4NUN",
     200,
     R"({"call":"XQ4NUN","name":"PEDRO NUÑEZ SOTO","paternal_surname":"NUÑEZ",)"
     R"("maternal_surname":"SOTO","qsl_address":"CALLE 2","commune":"LA SERENA","club":"",)"
     R"("qsl_via":"","email":"","web":"","phone":"","fax":"","class":"SUPERIOR",)"
     R"("expiry":"2026-05-01","birth":null,"licence":"12"})"},
    {"operator, not found", "", "/api/v1/operators/XQ9ZZZ", 404,
     R"({"error":"not found","call":"XQ9ZZZ"})"},
    {"search, accents and case blind, in call-sign order, with the total", "call",
     "/api/v1/search?q=nunez", 200,
     R"({"query":"nunez","total":2,"offset":0,"limit":20,"operators":[{"call":"XQ3ABC"},)"
     R"({"call":"XQ4NUN"}]})"},
    {"search, a page", "call", "/api/v1/search?q=Núñez+&limit=1&offset=1", 200,
     R"({"query":"Núñez ","total":2,"offset":1,"limit":1,"operators":[{"call":"XQ4NUN"}]})"},
    {"search, past the end", "call", "/api/v1/search?q=nunez&offset=5", 200,
     R"({"query":"nunez","total":2,"offset":5,"limit":20,"operators":[]})"},
    {"search, bad limit", "", "/api/v1/search?q=a&limit=0", 400,
     R"({"error":"limit must be a whole number from 1 to 100"})"},
    {"search, bad offset", "", "/api/v1/search?q=a&offset=-1", 400,
     R"({"error":"offset must be a whole number from 0 to 100000"})"},
    {"health", "", "/api/v1/health", 200, R"({"status":"ok","operators":3})"},
};

TEST_F(Protocols, Json) {
    expect_answers(kJson, "application/json; charset=utf-8");
}

const std::vector<Case> kMalformed = {
    {"a bad escape", "", "/xml.php?u=%zz&p=1", 400, "Malformed request target\n"},
    {"a NUL byte", "", "/api/v1/search?q=a%00b", 400, "Malformed request target\n"},
    {"not UTF-8", "", "/api/v1/search?q=%ff", 400, "Malformed request target\n"},
    {"no leading slash", "", "xml.php", 400, "Malformed request target\n"},
    {"an unknown path", "", "/robots.txt", 404, "Not found\n"},
    {"too long", "", "/api/v1/search?q=" + std::string(2100, 'a'), 414, "Request-URI too long\n"},
};

TEST_F(Protocols, MalformedRequestsGetA4xx) {
    expect_answers(kMalformed, "text/plain; charset=utf-8");
}

TEST_F(Protocols, TheLookUpPageSearchesAndShowsAnOperator) {
    service::Response r = run({"", "", "/?q=nunez", 200, ""});
    EXPECT_EQ(r.type, "text/html; charset=utf-8");
    EXPECT_NE(r.body.find("href=\"/op/XQ3ABC\""), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("href=\"/op/XQ4NUN\""), std::string::npos) << r.body;
    EXPECT_LT(r.body.find("XQ3ABC"), r.body.find("XQ4NUN"));
    r = run({"", "", "/op/xq3abc", 200, ""});
    EXPECT_NE(r.body.find("via the bureau of RC ÑUÑOA"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("ana@radio.example"), std::string::npos) << "not exposed by default";
    r = run({"", "", "/op/XQ2BOX", 200, ""});
    EXPECT_NE(r.body.find("JUAN &lt;&amp;&gt;"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("\x1b"), std::string::npos);
    EXPECT_EQ(run({"", "", "/op/XQ9ZZZ", 0, ""}).status, 404);
}

TEST(SessionGates, FailedLoginsFromOneAddressSlowDown) {
    rt::TempDir tmp;
    const fs::path users = tmp.path() / "users";
    std::ofstream(users) << service_access::with_user("", "ham",
                                                      service_access::hash_password("hunter2"));
    fs::permissions(users, fs::perms::owner_read | fs::perms::owner_write);
    std::string error, warning;
    service_access::SessionKeys::Secret secret{};
    service_access::LoginThrottle::Limits limits;
    limits.free_failures = 1;
    limits.first_wait = std::chrono::milliseconds(300);
    service::SessionGate gate(
        service_access::SessionKeys(secret), service_access::UsersFile::load(users, error, warning),
        [] { return std::int64_t{1800000000}; }, limits);
    using Clock = std::chrono::steady_clock;
    EXPECT_EQ(gate.login("ham", "a", "192.0.2.1"), service::LoginResult::Refused);
    EXPECT_EQ(gate.login("ham", "b", "192.0.2.1"), service::LoginResult::Refused);
    auto t0 = Clock::now();
    EXPECT_EQ(gate.login("ham", "hunter2", "192.0.2.1"), service::LoginResult::Accepted);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(300)) << "the third attempt waited";
    t0 = Clock::now();
    EXPECT_EQ(gate.login("ham", "hunter2", "192.0.2.1"), service::LoginResult::Accepted);
    EXPECT_EQ(gate.login("ham", "c", "198.51.100.7"), service::LoginResult::Refused);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(300)) << "a success cleared it";
}

TEST(AccessLog, TargetsKeepNoPasswordAndNoSessionKey) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/xml.php?u=ham&p=hunter2", "/xml.php?[redacted]"},
        {"/xml/current/?username=ham;password=hunter2;agent=pyqso", "/xml/current/?[redacted]"},
        {"/xml/current/?username=ham&pass%77ord=hunter2", "/xml/current/?[redacted]"},
        {"/xml.php?u=ham&p%zz=hunter2", "/xml.php?[redacted]"},  // a name that does not decode
        {"/xml.php?id=0123abcd&callsign=XQ3ABC", "/xml.php?id=[key]&callsign=XQ3ABC"},
        {"/xml/current/?s=0123abcd;callsign=XQ3ABC", "/xml/current/?s=[key]&callsign=XQ3ABC"},
        {"/api/v1/search?q=nunez", "/api/v1/search?q=nunez"},
    };
    for (const auto& [target, logged] : cases)
        EXPECT_EQ(service::logged_target(target), logged) << target;
}

TEST(CallSigns, BaseCallOfPortableCalls) {
    const std::pair<const char*, const char*> cases[] = {
        {"CE3/XQ3ABC", "XQ3ABC"}, {"xq3abc/p", "XQ3ABC"}, {"XQ3ABC/MM", "XQ3ABC"},
        {"XQ3ABC", "XQ3ABC"},     {" xq3abc ", "XQ3ABC"}, {"//", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(service::base_call(in), out) << in;
}

TEST(FieldSets, NamesAndDefaults) {
    std::string error;
    EXPECT_EQ(service::FieldSet::published().names(), "call,name,qsl_address,commune,club");
    EXPECT_EQ(service::FieldSet::parse("email", error)->names(), "call,email");
    EXPECT_EQ(service::FieldSet::parse("all", error)->names(),
              "call,name,qsl_address,commune,club,email,web,phone,fax,class,expiry");
    EXPECT_FALSE(service::FieldSet::parse("call,password", error));
    EXPECT_NE(error.find("'password' is no field"), std::string::npos) << error;
}

}  // namespace
