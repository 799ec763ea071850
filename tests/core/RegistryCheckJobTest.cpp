// The registry check end to end: a fake RDAP server and a fake DNS server on 127.0.0.1, a
// bootstrap file that points at the RDAP server, real registry answers as its replies.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeDnsServer.h"
#include "FileText.h"
#include "ServiceJobsFixture.h"
#include "SqlRows.h"

namespace {

// Reads a saved RDAP answer from the source tree's fixtures folder.
std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/rdap/" + name);
}

using RdapReply = QueuedReply;

}  // namespace

class RegistryCheck : public ServiceJobsFixture {
  protected:
    // Hands the fixture a 404 reply in RDAP's error form. free.com, which gets no Reply of its own
    // below, ends available.
    RegistryCheck()
        : ServiceJobsFixture({404, "{\"errorCode\":404,\"title\":\"Not Found\"}", ""}) {}

    void SetUp() override {
        ServiceJobsFixture::SetUp();
        // Answer picks this domain's next queued reply and fills res with it. The body's first
        // character then chooses the content type.
        rdap.Get("/domain/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
            const RdapReply reply = Answer(req.matches[1], res);
            // rfind with position 0 tests only whether the body starts with "<". For example,
            // html.com's page is sent as text/html and its domain ends unknown.
            const bool html = reply.body.rfind("<", 0) == 0;
            res.set_content(reply.body, html ? "text/html" : "application/rdap+json");
        });
        rdap.Start();
        // The bootstrap maps com, cz and co.uk to the fake server. Any other TLD, such as zz, has
        // no server, so its domain ends unknown.
        WriteFile(dir.file("bootstrap.json"),
                  "{\"version\":\"1.0\",\"services\":[[[\"com\",\"cz\",\"co.uk\"],[\"" +
                      rdap.Url("/") + "\"]]]}");
        ServicesConfig services = doc->Services();
        services.RdapBootstrap = dir.file("bootstrap.json");
        services.DnsServers = dns.Address();
        // 60000 a minute is one request a millisecond, so pacing does not slow the test. Only
        // Retry-After and backoff add waits.
        services.RdapPerMinute = 60000;
        doc->SetServices(services);
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        // The unnamed stream is flushed and closed at the end of the statement, before the check
        // reads the file.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs a check and returns "URL|Status|Expires|Created|Registrar|RegAvailable" by URL.
    std::vector<std::string> Check(RegistryCheckRequest request) {
        std::string error;
        // A negative result means the check did not start, and error says why.
        EXPECT_GE(doc->StartRegistryCheck(request, error), 0) << error;
        EXPECT_TRUE(WaitIdle(std::chrono::seconds(30)));
        doc->Handle1124();
        // The JOIN keeps only rows that have a DomainFacts entry. Empty facts show as adjacent
        // bars, e.g. "free.com|available||||1".
        return SqlRows(doc->DomainDB()->DatabasePath(),
                       "SELECT t.URL || '|' || f.Status || '|' || f.Expires || '|' || f.Created "
                       "|| '|' || f.Registrar || '|' || t.RegAvailable FROM [" +
                           request.table +
                           "] t JOIN DomainFacts f ON f.URL = t.URL ORDER BY t.URL");
    }

    // Names starting taken or renew are delegated, names starting broken get SERVFAIL, and all
    // others get NXDOMAIN. broken404.com thus gets SERVFAIL, so its 404 cannot be confirmed and it
    // ends unknown.
    FakeDnsServer dns{[](const std::string& name) {
        using R = FakeDnsServer::Reply;
        if (name.rfind("taken", 0) == 0 || name.rfind("renew", 0) == 0) {
            return R::kDelegated;
        }
        return name.rfind("broken", 0) == 0 ? R::kServFail : R::kNxDomain;
    }};
    FakeServer rdap{8};
};

TEST_F(RegistryCheck, EveryClassFromRealAnswers) {
    Reply("redeem.com", {{200, Fixture("verisign-redemption.json"), ""}});
    Reply("pending.com", {{200, Fixture("verisign-pending-delete.json"), ""}});
    Reply("onhold.com", {{200, Fixture("verisign-client-hold.json"), ""}});
    Reply("example.cz", {{200, Fixture("cznic-example.cz.json"), ""}});
    Reply("html.com", {{200, "<html><body>Slow down</body></html>", ""}});
    // limited.com first gets 429 with Retry-After of 1 s, then 200, which is checked by its
    // arrival gap below.
    Reply("limited.com", {{429, "", "1"}, {200, Fixture("verisign-auto-renew.json"), ""}});
    Reply("flaky.com", {{503, "", ""}, {200, Fixture("verisign-google.com.json"), ""}});
    Reply("failing.com", {{500, "", ""}});
    Sql("INSERT INTO [Temp] (URL) VALUES ('taken.com'), ('free.com'), ('www.shop.redeem.com'), "
        "('pending.com'), ('onhold.com'), ('example.cz'), ('html.com'), ('nowhere.zz'), "
        "('bücher.com'), ('limited.com'), ('flaky.com'), ('broken404.com'), ('failing.com'), "
        "('www.shop.example.co.uk')");
    const auto rows = Check(RegistryCheckRequest{});
    const std::vector<std::string> expected = {
        "broken404.com|unknown||||-1",  // a 404 the DNS could not confirm
        "bücher.com|available||||1",    // asked as its A-label
        "example.cz|registered|2019-08-30|2004-08-30|REG-INTERNET-CZ|0",
        "failing.com|unknown||||-1",  // 5xx after the retries
        "flaky.com|registered|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
        "free.com|available||||1",
        "html.com|unknown||||-1",
        "limited.com|grace|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
        "nowhere.zz|unknown||||-1",  // no server for the TLD
        "onhold.com|hold|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
        "pending.com|pending delete|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
        "taken.com|registered||||0",  // delegated: no RDAP request
        "www.shop.example.co.uk|available||||1",
        "www.shop.redeem.com|redemption|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
    };
    EXPECT_EQ(rows, expected);
    // DNS shows taken.com delegated, so it is counted registered without any RDAP request.
    EXPECT_TRUE(Arrivals("taken.com").empty());
    EXPECT_EQ(Arrivals("xn--bcher-kva.com").size(), 1u);
    EXPECT_EQ(Arrivals("example.co.uk").size(), 1u);  // the registrable domain is asked
    EXPECT_EQ(Arrivals("failing.com").size(), 4u);    // one try and three retries
    const auto limited = Arrivals("limited.com");
    ASSERT_EQ(limited.size(), 2u);
    // The retry comes at least 950 ms after the first request, the 1 s window less slack.
    EXPECT_GE(limited[1] - limited[0], std::chrono::milliseconds(950));
}

TEST_F(RegistryCheck, DetailsAskAboutDelegatedNamesAndNoDnsTrustsThe404) {
    Reply("renew.com", {{200, Fixture("verisign-auto-renew.json"), ""}});
    Sql("INSERT INTO [Main] (URL) VALUES ('taken.com'), ('renew.com'), ('broken.com')");
    RegistryCheckRequest details;
    details.table = "Main";
    // With details set, delegated names are asked about too. taken.com's 404 then contradicts DNS
    // and ends unknown, while broken.com's SERVFAIL leaves its 404 unconfirmed.
    details.details = true;
    EXPECT_EQ(Check(details), (std::vector<std::string>{
                                  "broken.com|unknown||||-1",
                                  "renew.com|grace|2028-09-14|1997-09-15|MarkMonitor Inc.|0",
                                  "taken.com|unknown||||-1",  // a 404 that the DNS contradicts
                              }));
    // Taken before the run without the DNS screen, so any DNS query that run makes would show.
    const int queries = dns.queries();
    RegistryCheckRequest noDns;
    noDns.table = "Main";
    noDns.dnsScreen = false;
    noDns.scope = RegistryScope::Selected;
    noDns.selected = {"taken.com"};
    // Index 2 is taken.com in URL order (broken, renew, taken). Without the screen its 404 is
    // trusted and it becomes available.
    EXPECT_EQ(Check(noDns)[2], "taken.com|available||||1");
    EXPECT_EQ(dns.queries(), queries);  // none for the run without the screen

    // Unchecked: nothing is left to ask about.
    Sql("INSERT INTO [Main] (URL) VALUES ('free.com')");
    RegistryCheckRequest unchecked;
    unchecked.table = "Main";
    unchecked.scope = RegistryScope::Unchecked;
    const auto before = Arrivals("renew.com").size();
    // All four Main rows have facts afterwards, yet only free.com, which has none yet, is asked
    // about. renew.com gets no new request.
    EXPECT_EQ(Check(unchecked).size(), 4u);
    EXPECT_EQ(Arrivals("renew.com").size(), before);
    EXPECT_EQ(Arrivals("free.com").size(), 1u);
}

TEST_F(RegistryCheck, BadRequestsAreRefused) {
    std::string error;
    RegistryCheckRequest wrongTable;
    wrongTable.table = "Other";
    EXPECT_EQ(doc->StartRegistryCheck(wrongTable, error), -1);
    // Only Temp and Main are accepted, and the message names both.
    EXPECT_NE(error.find("Temp or Main"), std::string::npos);

    // A bootstrap that is not JSON makes the start fail, and no job is left running.
    WriteFile(dir.file("bootstrap.json"), "<html>not a bootstrap</html>");
    EXPECT_EQ(doc->StartRegistryCheck(RegistryCheckRequest{}, error), -1);
    EXPECT_NE(error.find("bootstrap"), std::string::npos);
    EXPECT_FALSE(doc->IsBusy());
}
