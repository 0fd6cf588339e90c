// The real server on an ephemeral port, driven by curl and read by xmllint and Python's json
// module, and by the look-up code of a logging program packaged in Debian (PyQSO, whose dialogs
// alone need a display): a logger's look-ups, a write in the program seen by the next request, a
// replaced guide, a damaged file, the access rules, malformed and oversized requests, the stop on
// SIGTERM.
#include <gtest/gtest.h>

#include "runtime/isam/fixture.h"
#include "tests/service/running_server.h"
#include "tests/service/service_guide.h"

namespace {

namespace fs = std::filesystem;
using service_test::el;
using service_test::RunningServer;

// An operator the guide does not hold: XQ5NEW, ROSA TAPIA.
GradioRecord new_operator() {
    service_test::Person rosa;
    rosa.call = "XQ5NEW";
    rosa.name = "ROSA TAPIA";
    return service_test::record_of(rosa);
}

// The guide as the program opens it to write, its buffer holding the new operator.
struct ProgramFile {
    GradioRecord r = new_operator();
    rt::IndexedFile file;
    explicit ProgramFile(const fs::path& dir) : file(gradio_layout(), &r) {
        file.set_directory(dir);
        file.open();
    }
};

class Server : public ::testing::Test {
  protected:
    rt::TempDir tmp;
    fs::path dir = tmp.path() / "guide";
    fs::path log = tmp.path() / "serve.log";
    void SetUp() override {
        fs::create_directory(dir);
        service_test::write_guide(dir, service_test::people());
    }
    // The monthly path: a demo guide of `operators` made elsewhere, exported and imported over
    // the service's one with --replace; the exit status of the commands.
    int import_demo_guide(int operators) {
        const fs::path other = tmp.path() / "other";
        fs::create_directories(other);
        const std::string data_tool(GUIARADIO_DATA);
        int rc = 0;
        service_test::shell(
            data_tool + " demo --operators " + std::to_string(operators) + " --dir " +
                service_test::quoted(other.string()) + " && " + data_tool + " export --dir " +
                service_test::quoted(other.string()) + " --guide " +
                service_test::quoted((other / "g.csv").string()) + " && " + data_tool +
                " import --replace --dir " + service_test::quoted(dir.string()) + " --guide " +
                service_test::quoted((other / "g.csv").string()) + " 2>&1",
            &rc);
        return rc;
    }
};

TEST_F(Server, AnswersALoggersLookUpsAndLogsNoPassword) {
    RunningServer s({"--dir", dir.string(), "--fields", "published,email"}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    const std::string id = s.xpath("/xml.php?u=ham&p=hunter2", el("session_id"));
    ASSERT_FALSE(id.empty());
    const std::string q = "/xml.php?id=" + id + "&callsign=XQ3ABC/P&prg=test";
    EXPECT_EQ(s.xpath(q, el("adr_name")), "ANA MARÍA ROJAS NÚÑEZ");
    EXPECT_EQ(s.xpath(q, el("qsl_via")), "via the bureau of RC ÑUÑOA");
    EXPECT_EQ(s.xpath(q, el("email")), "ana@radio.example");
    EXPECT_EQ(s.xpath("/xml.php?id=" + id + "&callsign=XQ2BOX", el("adr_name")),
              "JUAN <&> \"O'HIGGINS\"\\u001b[2J");
    EXPECT_EQ(s.xpath("/xml.php?id=" + id + "&callsign=XQ9ZZZ", el("error")), "Callsign not found");

    const std::string key =
        s.xpath("/xml/current/?username=ham&password=hunter2&agent=t", el("Key"));
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(s.xpath("/xml/current/?s=" + key + "&callsign=ce3/xq3abc", el("qslmgr")),
              "via the bureau of RC ÑUÑOA");

    EXPECT_EQ(s.json("/xq4nun/json", "j['status'], j['address']['line2']"), "VALID LA SERENA");
    EXPECT_EQ(s.json("/api/v1/search?q=nunez", "j['total'], [o['call'] for o in j['operators']]"),
              "2 ['XQ3ABC', 'XQ4NUN']");
    int status = 0;
    const std::string head = service_test::shell("curl -s -D - -o /dev/null " +
                                                 service_test::quoted(s.base() + "/api/v1/health"));
    EXPECT_NE(head.find("Content-Type: application/json; charset=utf-8"), std::string::npos)
        << head;
    s.get("/api/v1/health", &status);
    EXPECT_EQ(status, 200);

    const std::string text = s.log();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_EQ(text.find(id), std::string::npos) << text;
    EXPECT_NE(text.find("\"GET /xml.php?[redacted] HTTP/1.1\" 200 "), std::string::npos) << text;
    EXPECT_NE(text.find("\"GET /xml.php?id=[key]&callsign=XQ3ABC/P&prg=test HTTP/1.1\" 200 "),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(127\.0\.0\.1 - - \[\d\d/[A-Z][a-z]{2}/\d{4}:\d\d:\d\d:\d\d \+0000\] )"
                         R"("GET /api/v1/health HTTP/1\.1" 200 \d+)")))
        << text;
    EXPECT_EQ(s.stop(5), 0);
}

TEST_F(Server, KeepsTheConnectionOpenBetweenRequests) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    const std::string id = s.xpath("/xml.php?u=ham&p=hunter2", el("session_id"));
    ASSERT_FALSE(id.empty());
    // curl counts the connections each transfer made: the second and third reuse the first's.
    const std::string q = s.base() + "/xml.php?id=" + id + "&callsign=";
    const std::string made = service_test::shell(
        "curl -s -o /dev/null -o /dev/null -o /dev/null -w '%{num_connects}%{http_code} ' " +
        service_test::quoted(q + "XQ3ABC") + " " + service_test::quoted(q + "XQ9ZZZ") + " " +
        service_test::quoted(s.base() + "/api/v1/health"));
    EXPECT_EQ(made, "1200 0200 0200 ");
    EXPECT_EQ(s.stop(5), 0);
}

TEST_F(Server, AWriteInTheProgramIsAnsweredByTheNextRequest) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    EXPECT_EQ(s.json("/api/v1/operators/XQ5NEW", "j['error']"), "not found");
    // The program's write path, while the service has the files open.
    ProgramFile program(dir);
    ASSERT_EQ(program.file.error_number(), 0) << program.file.error_detail();
    program.file.add();
    ASSERT_EQ(program.file.error_number(), 0) << program.file.error_detail();
    EXPECT_EQ(s.json("/api/v1/operators/XQ5NEW", "j['name']"), "ROSA TAPIA");
    program.r.NOMBRES = "ROSA TAPIA DE SOTO";
    program.file.rewrite();
    ASSERT_EQ(program.file.error_number(), 0);
    EXPECT_EQ(s.json("/api/v1/operators/xq5new", "j['name']"), "ROSA TAPIA DE SOTO");
    EXPECT_EQ(s.json("/api/v1/search?q=tapia", "j['total']"), "1");
    program.file.close();
}

// Look-ups that follow each other without a pause share a read transaction in each worker:
// a write of the program and a replaced guide must still get through and be answered next.
TEST_F(Server, UnderSteadyLookUpsAWriteAndAReplacedGuideAreAnsweredByTheNextRequest) {
    RunningServer s({"--dir", dir.string(), "--threads", "2"}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    // Four processes of Python's HTTP client, each asking on a kept-alive connection without a
    // pause for 2.5 s; each prints how many answers were not 200 or 404.
    const std::string load =
        "import http.client, multiprocessing, time\n"
        "def run(_):\n"
        "    c = http.client.HTTPConnection('127.0.0.1', " +
        std::to_string(s.port()) +
        ")\n"
        "    bad, end = 0, time.time() + 2.5\n"
        "    while time.time() < end:\n"
        "        c.request('GET', '/api/v1/operators/XQ3ABC')\n"
        "        r = c.getresponse(); r.read()\n"
        "        bad += r.status not in (200, 404)\n"
        "    return bad\n"
        "print(sum(multiprocessing.Pool(4).map(run, range(4))), end='')\n";
    FILE* client = ::popen(("python3 -c " + service_test::quoted(load)).c_str(), "r");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ProgramFile program(dir);
    ASSERT_EQ(program.file.error_number(), 0) << program.file.error_detail();
    program.file.add();
    EXPECT_EQ(program.file.error_number(), 0) << program.file.error_detail();
    EXPECT_EQ(s.json("/api/v1/operators/XQ5NEW", "j['name']"), "ROSA TAPIA");
    program.file.close();

    ASSERT_EQ(import_demo_guide(40), 0);
    EXPECT_EQ(s.json("/api/v1/health", "j['operators']"), "40");

    char bad[32] = {};
    std::fread(bad, 1, sizeof bad - 1, client);
    ::pclose(client);
    EXPECT_STREQ(bad, "0");
    EXPECT_EQ(s.stop(5), 0);
}

// The look-up code of a logging program packaged in Debian (PyQSO's, for QRZ and HamQTH), its
// connections sent to the service: it logs in, finds the operator by his portable call too, and
// shows the protocol's error for an unknown call.
TEST_F(Server, ALoggingProgramsLookUpCodeFindsTheOperators) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    const std::string answers = service_test::shell(
        "/usr/bin/python3 " + service_test::quoted(PYQSO_LOOKUP) + " " + std::to_string(s.port()) +
        " ham hunter2 XQ3ABC CE3/XQ4NUN/P XQ9ZZZ" + " 2>&1 | /usr/bin/python3 -c " +
        service_test::quoted("import json,sys; j=json.load(sys.stdin)\n"
                             "for p in ('qrz','hamqth'):\n"
                             "  a=j[p]; f=a['found']\n"
                             "  print(p, a['connected'], '|', f['XQ3ABC']['NAME'], '|',"
                             " f['XQ3ABC']['ADDRESS'], '|', f['CE3/XQ4NUN/P']['ADDRESS'], '|',"
                             " f['XQ9ZZZ']['NAME'] == '', '|', a['shown'])"));
    EXPECT_EQ(answers,
              "qrz True | ANA MARÍA ROJAS NÚÑEZ | LOS AROMOS 12, ÑUÑOA | CALLE 2, LA SERENA | True"
              " | ['Not found: XQ9ZZZ']\n"
              "hamqth True | ANA | LOS AROMOS 12 | CALLE 2 | True | ['Callsign not found']\n")
        << s.log();
    EXPECT_EQ(s.log().find("hunter2"), std::string::npos) << s.log();
}

TEST_F(Server, AReplacedGuideIsTakenUpWithoutARestart) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    EXPECT_EQ(s.json("/api/v1/health", "j['operators']"), "3");
    // A new guide made elsewhere, imported over the running service's one. The service only
    // reads, so the import needs no --force.
    ASSERT_EQ(import_demo_guide(40), 0);
    EXPECT_EQ(s.json("/api/v1/health", "j['operators']"), "40");
    EXPECT_EQ(s.json("/api/v1/operators/XQ3ABC", "j['error']"), "not found");
}

TEST_F(Server, ADamagedFileGives503AndTheServiceAnswersAgainOnceMended) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    EXPECT_EQ(s.json("/api/v1/operators/XQ3ABC", "j['call']"), "XQ3ABC");
    const fs::path data = dir / "GRADIO.DAT";
    const fs::path saved = tmp.path() / "GRADIO.DAT.saved";
    fs::copy_file(data, saved);
    // Another file, not a guide, put in the data file's place.
    service_test::shell("printf 'not a database at all %.0s' $(seq 1 400) > " +
                        service_test::quoted((dir / "junk").string()) + " && mv " +
                        service_test::quoted((dir / "junk").string()) + " " +
                        service_test::quoted(data.string()));
    int status = 0;
    const std::string body = s.get("/api/v1/operators/XQ3ABC", &status);
    EXPECT_EQ(status, 503) << body;
    EXPECT_NE(body.find("GRADIO.DAT"), std::string::npos) << body;
    s.get("/xml.php?id=x&callsign=XQ3ABC", &status);
    EXPECT_EQ(status, 200);  // a forged session is refused before the guide is read
    EXPECT_EQ(s.json("/api/v1/health", "j['status']"), "unavailable");
    fs::copy_file(saved, tmp.path() / "again");
    fs::rename(tmp.path() / "again", data);
    EXPECT_EQ(s.json("/api/v1/operators/XQ3ABC", "j['call']"), "XQ3ABC");
    EXPECT_EQ(s.stop(5), 0);
}

TEST_F(Server, MalformedAndOversizedRequestsGetA4xxAndTheServiceGoesOn) {
    RunningServer s({"--dir", dir.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    int status = 0;
    s.get("/api/v1/search?q=" + std::string(3000, 'a'), &status);
    EXPECT_EQ(status, 414);
    s.get("/api/v1/search?q=" + std::string(100000, 'a'), &status);
    EXPECT_EQ(status / 100, 4);
    s.get("/xml.php?u=%zz", &status);
    EXPECT_EQ(status, 400);
    const std::string raw = service_test::shell(
        "python3 -c " +
        service_test::quoted("import socket; s=socket.create_connection(('127.0.0.1'," +
                             std::to_string(s.port()) +
                             ")); s.sendall(b'\\x01\\x02 garbage\\r\\n\\r\\n'); "
                             "print(s.recv(100).split(b'\\r\\n')[0].decode(), end='')"));
    EXPECT_EQ(raw.substr(0, 12), "HTTP/1.1 400") << raw;
    const std::string post =
        service_test::shell("curl -s -o /dev/null -w '%{http_code}' -X POST -d x=1 " +
                            service_test::quoted(s.base() + "/api/v1/health"));
    EXPECT_EQ(post, "405");
    EXPECT_EQ(s.json("/api/v1/health", "j['status']"), "ok");
    EXPECT_EQ(s.stop(5), 0);
}

TEST_F(Server, BeyondLoopbackOnlyTheUsersOfTheFileLogInAndCopiesShareTheKeyFile) {
    const fs::path users = tmp.path() / "users";
    const fs::path key = tmp.path() / "session.key";
    int rc = 0;
    const std::string data = std::string(GUIARADIO_DATA);
    const std::string added =
        service_test::shell("echo hunter2 | " + data + " serve --users " +
                                service_test::quoted(users.string()) + " --add-user ham 2>&1",
                            &rc);
    ASSERT_EQ(rc, 0) << added;
    EXPECT_EQ(service_test::slurp(users).find("hunter2"), std::string::npos);
    const std::vector<std::string> args = {"--dir",        dir.string(), "--users",
                                           users.string(), "--key-file", key.string()};
    RunningServer a(args, log, "0.0.0.0:0");
    ASSERT_NE(a.port(), 0) << a.log();
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(a.xpath("/xml.php?u=ham&p=guess", el("error")), "Wrong user name or password");
    EXPECT_EQ(a.xpath("/xml/current/?username=eve&password=hunter2", el("Error")),
              "Username/password incorrect");
    const std::string id = a.xpath("/xml.php?u=ham&p=hunter2", el("session_id"));
    ASSERT_FALSE(id.empty());
    // A second copy sharing the key file takes the first one's session.
    RunningServer b(args, tmp.path() / "b.log", "0.0.0.0:0");
    ASSERT_NE(b.port(), 0) << b.log();
    EXPECT_EQ(b.xpath("/xml.php?id=" + id + "&callsign=XQ4NUN", el("adr_city")), "LA SERENA");
    EXPECT_EQ(a.log().find("guess"), std::string::npos) << a.log();

    // The own JSON and the page ask for a user of the file by HTTP Basic authentication; the
    // health, which a load balancer asks, does not.
    int status = 0;
    a.get("/api/v1/search?q=nunez", &status);
    EXPECT_EQ(status, 401);
    const std::string head =
        service_test::shell("curl -s -D - -o /dev/null " + service_test::quoted(a.base() + "/"));
    EXPECT_NE(head.find("WWW-Authenticate: Basic realm=\"guiaradio\""), std::string::npos) << head;
    const std::string curl_as = "curl -s -o /dev/null -w '%{http_code}' -u ";
    EXPECT_EQ(service_test::shell(curl_as + "ham:guess " +
                                  service_test::quoted(a.base() + "/api/v1/search?q=nunez")),
              "401");
    EXPECT_EQ(service_test::shell(curl_as + "ham:hunter2 " +
                                  service_test::quoted(a.base() + "/api/v1/search?q=nunez")),
              "200");
    EXPECT_EQ(service_test::shell(curl_as + "ham:hunter2 " +
                                  service_test::quoted(a.base() + "/op/XQ3ABC")),
              "200");
    a.get("/api/v1/health", &status);
    EXPECT_EQ(status, 200);
}

TEST_F(Server, OnSigtermARequestInFlightIsAnsweredAndTheServiceExitsZero) {
    const fs::path users = tmp.path() / "users";
    int rc = 0;
    service_test::shell("echo hunter2 | " + std::string(GUIARADIO_DATA) + " serve --users " +
                            service_test::quoted(users.string()) + " --add-user ham 2>&1",
                        &rc);
    ASSERT_EQ(rc, 0);
    RunningServer s({"--dir", dir.string(), "--users", users.string()}, log);
    ASSERT_NE(s.port(), 0) << s.log();
    // Six failed logins: the next attempt from this address waits a second before its check.
    for (int i = 0; i < 6; ++i) s.get("/xml.php?u=ham&p=guess" + std::to_string(i));
    const fs::path answer = tmp.path() / "answer.xml";
    const std::string slow = "curl -s -o " + service_test::quoted(answer.string()) + " " +
                             service_test::quoted(s.base() + "/xml.php?u=ham&p=late") + " &";
    FILE* client = ::popen(("sh -c " + service_test::quoted(slow + " wait")).c_str(), "r");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(s.stop(5), 0);
    ::pclose(client);
    EXPECT_NE(service_test::slurp(answer).find("Wrong user name or password"), std::string::npos)
        << service_test::slurp(answer);
    int status = 0;
    s.get("/api/v1/health", &status);
    EXPECT_EQ(status, 0) << "no connection is taken after the stop";
}

TEST_F(Server, RefusesToStartOnAnAddressBeyondLoopbackWithoutUsers) {
    int rc = 0;
    const std::string out =
        service_test::shell(std::string(GUIARADIO_DATA) + " serve --listen 0.0.0.0:0 --dir " +
                                service_test::quoted(dir.string()) + " 2>&1",
                            &rc);
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find("0.0.0.0"), std::string::npos) << out;
}

}  // namespace
