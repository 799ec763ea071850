// The backorder service: its SOAP messages, the client against a fake service on 127.0.0.1
// (and a TLS one whose certificate is not trusted), and the check run as a job, marking,
// deleting and handing the available domains to the popularity threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "JobsFixture.h"
#include "SqlRows.h"
#include "TempDir.h"
#include "TestServices.h"
#include "XmlElements.h"
#include "app/Settings.h"
#include "jobs/BackorderClient.h"

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;  // domainName, available

// An answer as a typical SOAP toolkit writes it: its own prefixes, the array typed.
std::string SoapAnswer(const std::string& operation, const Items& items) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<soapenv:Body>\n"
        "<ns1:" +
        operation +
        "Response soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:ns1=\"BackorderInfoService\">\n<" +
        operation + "Return soapenc:arrayType=\"ns1:BackorderInfo[" + std::to_string(items.size()) +
        "]\" xsi:type=\"soapenc:Array\" "
        "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">\n";
    for (const auto& [name, available] : items) {
        xml += "<item xsi:type=\"ns1:BackorderInfo\"><domainName xsi:type=\"xsd:string\">" + name +
               "</domainName><available xsi:type=\"xsd:string\">" + available +
               "</available></item>\n";
    }
    return xml + "</" + operation + "Return>\n</ns1:" + operation +
           "Response>\n</soapenv:Body>\n</soapenv:Envelope>\n";
}

const std::string kFault =
    "<?xml version=\"1.0\"?><soapenv:Envelope "
    "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><soapenv:Fault>"
    "<faultcode>soapenv:Server.userException</faultcode><faultstring>Login failed</faultstring>"
    "</soapenv:Fault></soapenv:Body></soapenv:Envelope>";

// A request as the fake service saw it.
struct SoapCall {
    std::string operation;
    std::vector<std::string> names;
    std::string body;
    std::string version;
    httplib::Headers headers;
};

struct SoapReply {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
};

// A backorder service on 127.0.0.1. By default it answers every name in order, "Available"
// for the names in `available`, "Taken" for the others.
class FakeBackorderService {
  public:
    FakeBackorderService() {
        server_.Post("/soap", [this](const httplib::Request& req, httplib::Response& res) {
            SoapCall call;
            call.body = req.body;
            call.version = req.version;
            call.headers = req.headers;
            call.operation = req.body.find(":getInfoForNames ") != std::string::npos
                                 ? "getInfoForNames"
                                 : "getInfoForName";
            call.names = Elements(req.body, call.operation == "getInfoForNames" ? "item" : "name");
            SoapReply reply;
            {
                std::lock_guard lock(mutex_);
                calls_.push_back(call);
                reply = answer_ ? answer_(call, calls_.size()) : Default(call);
            }
            if (reply.delay.count() > 0) {
                server_.Pause(reply.delay);
            }
            res.status = reply.status;
            res.set_content(reply.body, "text/xml; charset=utf-8");
        });
        server_.Start();
    }

    // Called with the lock held.
    SoapReply Default(const SoapCall& call) const {
        Items items;
        for (const std::string& name : call.names) {
            items.emplace_back(name, available_.count(name) != 0 ? "Available" : "Taken");
        }
        return {200, SoapAnswer(call.operation, items)};
    }

    std::string Url() const { return server_.Url("/soap"); }
    std::vector<SoapCall> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        answer_ = nullptr;
        available_.clear();
    }

    // The reply to a call (and its number, from 1), instead of the default.
    void SetAnswer(std::function<SoapReply(const SoapCall&, std::size_t)> reply) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(reply);
    }
    void SetAvailable(std::set<std::string> names) {
        std::lock_guard lock(mutex_);
        available_ = std::move(names);
    }

  private:
    std::function<SoapReply(const SoapCall&, std::size_t)> answer_;
    std::set<std::string> available_;
    std::mutex mutex_;
    std::vector<SoapCall> calls_;
    FakeServer server_{4};
};

// Requests to 127.0.0.1 go straight to it, whatever proxy the environment names.
class DirectToLoopback {
  public:
    DirectToLoopback() {
        if (const char* value = std::getenv("no_proxy")) {
            saved_ = value;
        }
        setenv("no_proxy", "127.0.0.1", 1);
    }
    ~DirectToLoopback() {
        if (saved_) {
            setenv("no_proxy", saved_->c_str(), 1);
        } else {
            unsetenv("no_proxy");
        }
    }

  private:
    std::optional<std::string> saved_;
};

ServicesConfig Services(const std::string& url) {
    ServicesConfig services = TestServices();
    services.BackorderUrl = url;
    services.BackorderLogin = "partnerloginfromini";
    services.BackorderPassword = "Pa55<&>w";
    return services;
}

}  // namespace

// ---------------------------------------------------------------- the messages

TEST(BackorderSoap, TheEnvelopeCarriesTheRpcElementTheNamesAndTheCredentials) {
    const std::string many = BuildBackorderEnvelope("getInfoForNames", {"alpha.com", "b&c.net"},
                                                    true, "login", "p<'\">");
    for (const std::string part :
         {"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"",
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
          "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"",
          "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"",
          ":getInfoForNames xmlns:snp=\"BackorderInfoService\">",
          "<names xsi:type=\"soapenc:Array\" soapenc:arrayType=\"xsd:string[2]\">"
          "<item xsi:type=\"xsd:string\">alpha.com</item>"
          "<item xsi:type=\"xsd:string\">b&amp;c.net</item></names>",
          "<whoAmI xsi:type=\"snp:PartnerAuthentication\">"
          "<loginName xsi:type=\"xsd:string\">login</loginName>"
          "<password xsi:type=\"xsd:string\">p&lt;&apos;&quot;&gt;</password></whoAmI>"}) {
        EXPECT_NE(many.find(part), std::string::npos) << part << "\n" << many;
    }
    const std::string one =
        BuildBackorderEnvelope("getInfoForName", {"alpha.com"}, false, "login", "pw");
    EXPECT_NE(one.find(":getInfoForName xmlns:snp=\"BackorderInfoService\">"
                       "<name xsi:type=\"xsd:string\">alpha.com</name><whoAmI"),
              std::string::npos)
        << one;
}

TEST(BackorderSoap, AnswersAreReadByLocalNamesAndReferences) {
    struct Case {
        std::string name;
        std::string operation;
        std::string xml;
        int result;
        Items items;
    };
    const std::string head =
        "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>";
    const std::string tail = "</S:Body></S:Envelope>";
    const std::vector<Case> cases{
        {"toolkit prefixes",
         "getInfoForNames",
         SoapAnswer("getInfoForNames", {{"a.com", "Available"}, {"b.com", "Taken"}}),
         kBackorderOk,
         {{"a.com", "Available"}, {"b.com", "Taken"}}},
        {"no prefixes, entities decoded",
         "getInfoForName",
         "<Envelope><Body><getInfoForNameResponse><getInfoForNameReturn><x><domainName>a&amp;b"
         "&#46;com</domainName><available>Available</available></x></getInfoForNameReturn>"
         "</getInfoForNameResponse></Body></Envelope>",
         kBackorderOk,
         {{"a&b.com", "Available"}}},
        {"items by reference",
         "getInfoForNames",
         head +
             "<n:getInfoForNamesResponse xmlns:n=\"BackorderInfoService\"><getInfoForNamesReturn>"
             "<item href=\"#id1\"/><item href=\"#id0\"/></getInfoForNamesReturn>"
             "</n:getInfoForNamesResponse><multiRef id=\"id0\"><domainName>b.com</domainName>"
             "<available href=\"#id2\"/></multiRef><multiRef id=\"id1\"><domainName>a.com"
             "</domainName><available>Available</available></multiRef><multiRef id=\"id2\">"
             "Taken</multiRef>" +
             tail,
         kBackorderOk,
         {{"a.com", "Available"}, {"b.com", "Taken"}}},
        {"empty array", "getInfoForNames", SoapAnswer("getInfoForNames", {}), kBackorderOk, {}},
        {"fault", "getInfoForName", kFault, kBackorderFault, {}},
        {"document type",
         "getInfoForName",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY big \"boom\">]>" +
             SoapAnswer("getInfoForName", {{"&big;", "Available"}}).substr(39),
         kBackorderDoctype,
         {}},
        {"document type in lower case",
         "getInfoForName",
         "<!doctype Envelope>" + SoapAnswer("getInfoForName", {}).substr(39),
         kBackorderDoctype,
         {}},
        {"the other operation's answer",
         "getInfoForNames",
         SoapAnswer("getInfoForName", {{"a.com", "Available"}}),
         kBackorderUnreadable,
         {}},
        {"a response without its array",
         "getInfoForName",
         head + "<getInfoForNameResponse/>" + tail,
         kBackorderUnreadable,
         {}},
        {"not XML", "getInfoForName", "<html><body>Service unavailable", kBackorderUnreadable, {}},
        {"no envelope",
         "getInfoForName",
         "<getInfoForNameResponse><getInfoForNameReturn/></getInfoForNameResponse>",
         kBackorderUnreadable,
         {}},
    };
    for (const Case& c : cases) {
        std::vector<BackorderInfo> out{{"left", "over"}};
        EXPECT_EQ(ReadBackorderAnswer(c.operation, c.xml, out), c.result) << c.name;
        Items items;
        for (const BackorderInfo& info : out) {
            items.emplace_back(info.domainName, info.available);
        }
        EXPECT_EQ(items, c.items) << c.name;
    }
}

TEST(BackorderSoap, TheAddressIsUsedAsGivenOrGetsTheServicePath) {
    EXPECT_EQ(BackorderEndpoint("https://partner.example/soap/v1"),
              "https://partner.example/soap/v1");
    EXPECT_EQ(BackorderEndpoint("https://partner.example/services/BackorderInfoService"),
              "https://partner.example/services/BackorderInfoService");
    EXPECT_EQ(BackorderEndpoint("https://partner.example:8443/"),
              "https://partner.example:8443/services/BackorderInfoService");
    EXPECT_EQ(BackorderEndpoint("https://partner.example"),
              "https://partner.example/services/BackorderInfoService");
}

// ---------------------------------------------------------------- the client

class BackorderClientCalls : public ::testing::Test {
  protected:
    DirectToLoopback direct;
    FakeBackorderService service;
};

TEST_F(BackorderClientCalls, PostsSoapOverHttp10WithTheHeadersAndTheCredentialsOfTheIni) {
    service.SetAvailable({"a.com"});
    const BackorderClient client(Services(service.Url()), 5);
    std::vector<BackorderInfo> out;
    ASSERT_EQ(client.GetInfoForNames({"a.com", "b.com"}, out), kBackorderOk);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].domainName, "a.com");
    EXPECT_EQ(out[0].available, "Available");
    EXPECT_EQ(out[1].available, "Taken");
    ASSERT_EQ(client.GetInfoForName("c.com", out), kBackorderOk);
    ASSERT_EQ(out.size(), 1u);

    const auto calls = service.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const SoapCall& call = calls[0];
    EXPECT_EQ(call.version, "HTTP/1.0");
    const auto header = [&call](const std::string& name) {
        const auto it = call.headers.find(name);
        return it == call.headers.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(header("SOAPAction"), "\"\"");
    EXPECT_EQ(header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(header("User-Agent"), "VCSoapClient");
    EXPECT_EQ(call.operation, "getInfoForNames");
    EXPECT_EQ(call.names, (std::vector<std::string>{"a.com", "b.com"}));
    EXPECT_EQ(Elements(call.body, "loginName"), std::vector<std::string>{"partnerloginfromini"});
    EXPECT_EQ(Elements(call.body, "password"), std::vector<std::string>{"Pa55&lt;&amp;&gt;w"});
    EXPECT_EQ(calls[1].operation, "getInfoForName");
    EXPECT_EQ(calls[1].names, std::vector<std::string>{"c.com"});
}

TEST_F(BackorderClientCalls, EveryKindOfFailureIsAFailedCall) {
    struct Case {
        std::string name;
        SoapReply reply;
        int result;
    };
    const std::vector<Case> cases{
        {"fault", {500, kFault}, kBackorderFault},
        {"status 500 without a fault", {500, "oops"}, kBackorderFault},
        {"not found", {404, "<html>no</html>"}, kBackorderHttpError},
        {"fault with status 200", {200, kFault}, kBackorderFault},
        {"document type",
         {200, "<!DOCTYPE Envelope [<!ENTITY a \"b\">]>" +
                   SoapAnswer("getInfoForName", {{"a.com", "Available"}})},
         kBackorderDoctype},
        {"larger than the bound",
         {200, SoapAnswer("getInfoForName",
                          {{std::string(BackorderClient::kMaxAnswerBytes, 'a'), "Available"}})},
         kBackorderTooLarge},
        {"no answer within the time-out",
         {200, "", std::chrono::seconds(20)},
         kBackorderNoConnection},
    };
    const BackorderClient client(Services(service.Url()), 1);
    for (const Case& c : cases) {
        service.SetAnswer([reply = c.reply](const SoapCall&, std::size_t) { return reply; });
        std::vector<BackorderInfo> out;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.GetInfoForName("a.com", out), c.result) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        // The time-out applies to a silent service: the call gives up long before the answer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.name;
    }
    std::vector<BackorderInfo> out;
    const BackorderClient nowhere(Services("http://127.0.0.1:1/soap"), 1);
    EXPECT_EQ(nowhere.GetInfoForName("a.com", out), kBackorderNoConnection);
}

// A certificate for 127.0.0.1 that no authority signed.
constexpr const char* kSelfSignedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUGp5w0Mp6sAeFK7vJDJR/dYUbac4wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMjEzMzQwNFoYDzIxMjYxMTE4
MTMzNDA0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATaj992v6+UxBYyjdJ8aYDrCvU4f25CKVWhaJ/b9+rZ8seC3X5bSgEr
Xdid+RCPp6Re9KuSkxq40MmiwK7mfTpZo2QwYjAdBgNVHQ4EFgQUlc49OTW/a60y
a9kW3gs1SNsbbJMwHwYDVR0jBBgwFoAUlc49OTW/a60ya9kW3gs1SNsbbJMwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IE5N9ME2jLlkTE6lYW0Bgvsu8jht/8LfTttv43p4jTU2AiEAi5Qwc7siBjzO/ZOY
cHgJ+4SAa9eGoe62f2FdTTV5/Ek=
-----END CERTIFICATE-----
)";
constexpr const char* kSelfSignedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgonVNMqsxjzUyTBT9
KQ5iqWMyrhoEOGWYLVnto6hQBkChRANCAATaj992v6+UxBYyjdJ8aYDrCvU4f25C
KVWhaJ/b9+rZ8seC3X5bSgErXdid+RCPp6Re9KuSkxq40MmiwK7mfTpZ
-----END PRIVATE KEY-----
)";

TEST(BackorderClientTls, AServiceWhoseCertificateDoesNotVerifyGetsNothing) {
    DirectToLoopback direct;
    TempDir dir;
    std::ofstream(dir.file("cert.pem")) << kSelfSignedCertificate;
    std::ofstream(dir.file("key.pem")) << kSelfSignedKey;
    httplib::SSLServer server(dir.file("cert.pem").c_str(), dir.file("key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> reached{0};
    server.Post("/soap", [&reached](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content(SoapAnswer("getInfoForName", {{"a.com", "Available"}}), "text/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const BackorderClient client(Services("https://127.0.0.1:" + std::to_string(port) + "/soap"),
                                 5);
    std::vector<BackorderInfo> out;
    EXPECT_EQ(client.GetInfoForName("a.com", out), kBackorderCertificate);
    EXPECT_TRUE(out.empty());
    // The request, with the credentials in it, never reached the server.
    EXPECT_EQ(reached.load(), 0);
    server.stop();
    thread.join();
}

// ---------------------------------------------------------------- the check as a job

class BackorderJobs : public JobsFixture {
  protected:
    void SetUp() override {
        JobsFixture::SetUp();
        // The service is reached directly; the engines through the fake web.
        setenv("no_proxy", "127.0.0.1", 1);
        doc->SetServices(Services(service.Url()));
        Sql("UPDATE [Engines] SET QueryLinkTo='http://msn.test/links?q=!K', "
            "SearchFor='Results ', SearchForNum=1, LinkToResPos=0 WHERE Name='MSN'");
        ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    }
    void TearDown() override {
        unsetenv("no_proxy");
        JobsFixture::TearDown();
    }

    void Domains(const std::vector<std::string>& domains) {
        Sql("DELETE FROM [Temp]");
        for (const std::string& domain : domains) {
            Sql("INSERT INTO [Temp] (URL) VALUES ('" + domain + "')");
        }
    }

    void CheckOnly(std::vector<std::string> engines = {}) {
        auto record = std::make_unique<StPopularityJob>();
        record->pStrEngines = std::move(engines);
        doc->StartBackorderCheck(std::move(record));
        ASSERT_TRUE(WaitIdle());
        doc->Handle1124();
    }

    void CheckAndMeasure(std::vector<std::string> engines) {
        auto record = std::make_unique<StPopularityJob>();
        record->pStrEngines = std::move(engines);
        record->bSnapNames = 1;
        doc->StartPopularity(std::move(record), PopularityScope::All);
        ASSERT_TRUE(WaitIdle());
        doc->Handle1124();
    }

    // A number of a row of Temp; -99 when there is no such row.
    long long Column(const std::string& domain, const std::string& column) {
        const std::vector<std::string> values =
            SqlRows(doc->DomainDB()->DatabasePath(), "SELECT " + column + " FROM Temp WHERE URL=?1",
                    {domain});
        return values.empty() ? -99 : std::atoll(values.front().c_str());
    }

    FakeBackorderService service;
};

TEST_F(BackorderJobs, DomainsAreAskedInBatchesOfFiveAndALastSingleNameAlone) {
    struct Case {
        int domains;
        std::vector<std::pair<std::string, std::size_t>> calls;
    };
    const std::vector<Case> cases{
        {7, {{"getInfoForNames", 5}, {"getInfoForNames", 2}}},
        {6, {{"getInfoForNames", 5}, {"getInfoForName", 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> domains;
        for (int i = 0; i < c.domains; ++i) {
            domains.push_back("www.name" + std::to_string(i) + ".com");
        }
        domains[1] = "plain-name.com";  // sent as it is
        Domains(domains);
        service.Reset();
        service.SetAvailable({"name0.com", "name2.com", "plain-name.com"});
        CheckOnly();
        const auto calls = service.Calls();
        ASSERT_EQ(calls.size(), c.calls.size()) << c.domains;
        std::set<std::string> sent;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].operation, c.calls[i].first) << c.domains;
            EXPECT_EQ(calls[i].names.size(), c.calls[i].second) << c.domains;
            sent.insert(calls[i].names.begin(), calls[i].names.end());
        }
        // Each domain once, without the "www." at its start.
        std::set<std::string> expected;
        for (const std::string& domain : domains) {
            expected.insert(domain.rfind("www.", 0) == 0 ? domain.substr(4) : domain);
        }
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(Column("www.name0.com", "SnapNamesReg"), 1);
        EXPECT_EQ(Column("www.name2.com", "SnapNamesReg"), 1);
        EXPECT_EQ(Column("www.name" + std::to_string(c.domains - 1) + ".com", "SnapNamesReg"), 0);
        // Statements address "www." + the answered name: a row stored without it is unchanged.
        EXPECT_EQ(Column("plain-name.com", "SnapNamesReg"), -1);
        EXPECT_EQ(FlushAndList().size(), domains.size());
    }
}

TEST_F(BackorderJobs, AnswersAreMatchedInTheOrderOfTheNames) {
    struct Case {
        std::string name;
        Items answers;
        std::vector<long long> marks;  // SnapNamesReg of a, b, c, d, e
    };
    const std::vector<Case> cases{
        {"in order",
         {{"a.com", "Available"},
          {"b.com", "Taken"},
          {"c.com", "Available"},
          {"d.com", "Available"},
          {"e.com", "Taken"}},
         {1, 0, 1, 1, 0}},
        // Each answer that is not for the name expected next is skipped.
        {"out of order",
         {{"a.com", "Available"},
          {"c.com", "Available"},
          {"b.com", "Taken"},
          {"d.com", "Available"},
          {"e.com", "Available"}},
         {1, 0, -1, -1, -1}},
        // The second missing: the later answers are skipped as well.
        {"second missing",
         {{"a.com", "Available"}, {"c.com", "Available"}, {"d.com", "Available"}},
         {1, -1, -1, -1, -1}},
        {"case differs", {{"A.com", "Available"}}, {-1, -1, -1, -1, -1}},
        {"only exactly Available counts", {{"a.com", "available"}}, {0, -1, -1, -1, -1}},
    };
    const std::vector<std::string> names{"a.com", "b.com", "c.com", "d.com", "e.com"};
    for (const Case& c : cases) {
        Domains({"www.a.com", "www.b.com", "www.c.com", "www.d.com", "www.e.com"});
        service.Reset();
        service.SetAnswer([answers = c.answers](const SoapCall& call, std::size_t) {
            return SoapReply{200, SoapAnswer(call.operation, answers)};
        });
        CheckOnly();
        std::vector<long long> marks;
        for (const std::string& name : names) {
            marks.push_back(Column("www." + name, "SnapNamesReg"));
        }
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

TEST_F(BackorderJobs, AFailedCallWritesNothingAndTheCheckGoesOn) {
    SetSettingTimeout(1);  // taken by the client at the start
    struct Case {
        std::string name;
        SoapReply reply;
    };
    const std::vector<Case> cases{
        {"fault", {500, kFault}},
        {"document type",
         {200, "<!DOCTYPE x>" + SoapAnswer("getInfoForNames", {{"a.com", "Available"}})}},
        {"no answer", {200, "", std::chrono::seconds(6)}},
    };
    for (const Case& c : cases) {
        // Names of their own in each case, so that no case can pass on the marks of another.
        const std::string first = "0-" + c.name.substr(0, 2) + ".com";
        const std::string last = "z-" + c.name.substr(0, 2) + ".com";
        Domains(
            {"www." + first, "www.b.com", "www.c.com", "www.d.com", "www.e.com", "www." + last});
        service.Reset();
        service.SetAvailable({first, last});
        service.SetAnswer([reply = c.reply, this](const SoapCall& call, std::size_t number) {
            return number == 1 ? reply : service.Default(call);
        });
        CheckOnly();
        EXPECT_EQ(service.Calls().size(), 2u) << c.name;
        EXPECT_EQ(Column("www." + first, "SnapNamesReg"), -1) << c.name;
        EXPECT_EQ(Column("www." + last, "SnapNamesReg"), 1) << c.name;
        EXPECT_EQ(FlushAndList().size(), 6u) << c.name;
    }
}

TEST_F(BackorderJobs, MarkingOnlyNeitherDeletesNorMeasures) {
    Domains({"www.free.com", "www.taken.com"});
    service.SetAvailable({"free.com"});
    CheckOnly({"MSN"});
    EXPECT_EQ(Column("www.free.com", "SnapNamesReg"), 1);
    EXPECT_EQ(Column("www.taken.com", "SnapNamesReg"), 0);
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{"www.free.com", "www.taken.com"}));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(BackorderJobs, DeleteModeDeletesTheTakenAndMeasuresOnlyTheAvailable) {
    Domains({"www.free.com", "www.taken.com", "www.zz-silent.com"});
    for (const char* domain : {"www.free.com", "www.taken.com", "www.zz-silent.com"}) {
        Page("msn.test", std::string("/links?q=") + domain, "<html><body>Results 33</body></html>");
    }
    // No answer comes for the third name.
    service.SetAnswer([](const SoapCall& call, std::size_t) {
        return SoapReply{
            200, SoapAnswer(call.operation, {{"free.com", "Available"}, {"taken.com", "Taken"}})};
    });
    CheckAndMeasure({"MSN"});
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{"www.free.com", "www.zz-silent.com"}));
    EXPECT_EQ(Column("www.free.com", "SnapNamesReg"), 1);
    EXPECT_EQ(Column("www.free.com", "MSN"), 33);
    // Unanswered: kept as it was, and not measured either.
    EXPECT_EQ(Column("www.zz-silent.com", "SnapNamesReg"), -1);
    EXPECT_EQ(Column("www.zz-silent.com", "MSN"), -1);
    EXPECT_EQ(Requests(), std::vector<std::string>{"msn.test/links?q=www.free.com"});

    // A service that answers nothing: nothing is deleted and nothing measured.
    service.Reset();
    service.SetAnswer([](const SoapCall&, std::size_t) { return SoapReply{500, kFault}; });
    CheckAndMeasure({"MSN"});
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{"www.free.com", "www.zz-silent.com"}));
    EXPECT_EQ(Requests().size(), 1u);
}

TEST(BackorderClientSecurity, CredentialsGoOverPlainHttpOnlyToThisMachine) {
    struct Case {
        const char* endpoint;
        bool credentials;
        bool mayGo;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/soap", true, true},
        {"http://localhost/soap", true, true},
        {"http://[::1]:80/soap", true, true},
        {"https://backorder.example/soap", true, true},
        {"HTTPS://backorder.example/soap", true, true},
        {"http://backorder.example/soap", true, false},
        {"http://127.0.0.1.example/soap", true, false},
        {"http://10.0.0.1/soap", true, false},
        {"http://backorder.example/soap", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(BackorderClient::CredentialsMayGo(c.endpoint, c.credentials), c.mayGo);
    }
    // A refused call makes no connection at all: the address here would hang for seconds.
    const BackorderClient client(Services("http://10.255.255.1/soap"), 30);
    std::vector<BackorderInfo> out;
    EXPECT_EQ(client.GetInfoForName("a.com", out), kBackorderInsecure);
}

TEST_F(BackorderJobs, StopEndsTheCallInFlightAndNoFurtherCallIsMade) {
    // Twelve names: three calls if nothing stops them; the first one hangs for 20 s.
    std::vector<std::string> names;
    for (char c = 'a'; c < 'a' + 12; ++c) {
        names.push_back("www." + std::string(1, c) + ".com");
    }
    Domains(names);
    service.SetAnswer([this](const SoapCall& call, std::size_t number) {
        SoapReply reply = service.Default(call);
        reply.delay = number == 1 ? std::chrono::seconds(20) : std::chrono::milliseconds(0);
        return reply;
    });
    auto record = std::make_unique<StPopularityJob>();
    doc->StartBackorderCheck(std::move(record));
    while (service.Calls().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto stopped = std::chrono::steady_clock::now();
    doc->Stop();
    ASSERT_TRUE(WaitIdle(std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    EXPECT_EQ(service.Calls().size(), 1u);
}
