// kestrova-cli rdap and list's formats: a fake RDAP server and a fake DNS server on 127.0.0.1,
// a database the test fills directly, the output read as a script would read it.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeDnsServer.h"
#include "FakeServer.h"
#include "FileText.h"
#include "SqlRows.h"
#include "TestServices.h"
#include "db/ColumnCatalogue.h"

namespace {

// Reads a saved RDAP reply from the source tree's fixtures.
std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/rdap/" + name);
}

}  // namespace

// A fake RDAP server answers domain lookups and serves the bootstrap, and a fake DNS server
// answers "delegated" for names starting with "taken" and "no such domain" for the rest. SetUp
// lays out the install folder, then points services.ini at a bootstrap file on disk.
class CliRegistry : public CliFixture {
  protected:
    void SetUp() override {
        // Two names get saved replies; every other name gets a 404 RDAP error.
        rdap.Get("/domain/(.+)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            if (name == "redeem.com") {
                res.set_content(Fixture("verisign-redemption.json"), "application/rdap+json");
            } else if (name == "example.cz") {
                res.set_content(Fixture("cznic-example.cz.json"), "application/rdap+json");
            } else {
                res.status = 404;
                res.set_content("{\"errorCode\":404}", "application/rdap+json");
            }
        });
        rdap.Get("/dns.json", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++bootstrapRequests;
            // Every request is counted. One that sends the ETag back gets 304 with no body, and
            // any other request gets the body with the ETag.
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                res.status = 304;
                return;
            }
            res.set_header("ETag", "\"v1\"");
            res.set_content(Bootstrap(), "application/json");
        });
        rdap.Start();
        // The install folder must exist before services.ini is written into it.
        Ok({"list"});  // lays out the install folder and its database
        std::ofstream(dir.file("bootstrap.json")) << Bootstrap();
        WriteServices(dir.file("bootstrap.json"));
    }

    std::string Bootstrap() const {
        // Sends both the com and cz labels to this server's root.
        return "{\"services\":[[[\"com\",\"cz\"],[\"" + rdap.Url("/") + "\"]]]}";
    }
    void WriteServices(const std::string& bootstrap) {
        // The bootstrap may be a file path or a URL; each test rewrites the file to choose one.
        std::ofstream(InstallFolder() + "/services.ini")
            << "[Services]\nRdapBootstrap=" << bootstrap << "\nDnsServers=" << dns.Address()
            << "\nRdapPerMinute=6000\n"
            << kAllowPrivateLine;
    }
    std::vector<std::string> Sql(const std::string& sql) { return SqlRows(Database(), sql); }

    FakeDnsServer dns{[](const std::string& name) {
        return name.rfind("taken", 0) == 0 ? FakeDnsServer::Reply::kDelegated
                                           : FakeDnsServer::Reply::kNxDomain;
    }};
    std::mutex mutex;
    int bootstrapRequests = 0;
    // Declared after the mutex and counter its handler uses, so it is destroyed before them.
    FakeServer rdap;
};

TEST_F(CliRegistry, RdapChecksNamesAndTables) {
    Sql("INSERT INTO [Temp] (URL) VALUES('www.free.com'), ('taken.com'), ('redeem.com')");
    // free.com gets a 404 and NXDOMAIN, so it is available. example.cz takes its dates and
    // registrar from its saved reply. "Taken.com" prints in lower case and, despite its 404,
    // counts as registered because its DNS answer is delegated.
    const CliResult named = cli.Run({"rdap", "free.com", "example.cz", "Taken.com"});
    ASSERT_EQ(named.exitCode, 0) << Describe(named);
    EXPECT_EQ(named.out,
              "free.com\tavailable\t\t\t\n"
              "example.cz\tregistered\t2019-08-30\t2004-08-30\tREG-INTERNET-CZ\n"
              "taken.com\tregistered\t\t\t\n");

    // The table name is matched without regard to case. Redemption counts as not available (0),
    // like registered.
    const CliResult table = cli.Run({"rdap", "--table", "temp"});
    ASSERT_EQ(table.exitCode, 0) << Describe(table);
    EXPECT_EQ(table.out, "3 domains in Temp: 1 available, 1 redemption, 1 registered\n");
    EXPECT_EQ(Sql("SELECT URL || ':' || RegAvailable FROM [Temp] ORDER BY URL"),
              (std::vector<std::string>{"redeem.com:0", "taken.com:0", "www.free.com:1"}));

    // The table run above checked every row, so the unchecked scope finds nothing and exits 1.
    const CliResult none = cli.Run({"rdap", "--scope", "unchecked"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "kestrova-cli: nothing to check in Temp (every row is checked)\n");
}

// A registry that cannot be reached leaves the names unknown: the run says which host failed
// and exits 1 instead of reporting the check as done.
TEST_F(CliRegistry, EveryRequestFailingIsAFailure) {
    // The bootstrap sends com to a local port no server in this test listens on.
    std::ofstream(dir.file("dead.json"))
        << "{\"services\":[[[\"com\"],[\"http://127.0.0.1:9/\"]]]}";
    WriteServices(dir.file("dead.json"));
    Sql("INSERT INTO [Temp] (URL) VALUES('www.free.com'), ('other.com')");
    const CliResult run = cli.Run({"rdap", "--table", "Temp"});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_NE(run.err.find("Failed: 127.0.0.1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Every request failed."), std::string::npos) << run.err;
    // No row's RegAvailable moved from -1.
    EXPECT_EQ(Sql("SELECT count(*) FROM [Temp] WHERE RegAvailable <> -1"),
              std::vector<std::string>{"0"});
}

TEST_F(CliRegistry, RefreshBootstrapIsConditional) {
    // With a URL as the bootstrap, --refresh-bootstrap downloads it into the install folder's
    // rdap/dns.json.
    WriteServices(rdap.Url("/dns.json"));
    const CliResult first = cli.Run({"rdap", "--refresh-bootstrap"});
    ASSERT_EQ(first.exitCode, 0) << Describe(first);
    EXPECT_EQ(first.out, "The RDAP bootstrap file was refreshed: 2 labels\n");
    EXPECT_EQ(ReadFile(InstallFolder() + "/rdap/dns.json"), Bootstrap());
    const CliResult second = cli.Run({"rdap", "--refresh-bootstrap"});
    ASSERT_EQ(second.exitCode, 0) << Describe(second);
    EXPECT_EQ(second.out, "The RDAP bootstrap file is up to date\n");
    // The first request got the body and ETag; the second sent the ETag back and got 304.
    EXPECT_EQ(bootstrapRequests, 2);
    // The refreshed file is the one the check uses.
    const CliResult check = cli.Run({"rdap", "--no-dns", "taken.com"});
    // Earlier the DNS answer turned the same 404 into "registered"; --no-dns leaves the 404 alone.
    EXPECT_EQ(check.out, "taken.com\tavailable\t\t\t\n");  // no DNS: the 404 alone

    // A bootstrap URL that returns 404 fails the refresh with exit 1 and keeps the file already on
    // disk.
    WriteServices(rdap.Url("/missing.json"));
    const CliResult failed = cli.Run({"rdap", "--refresh-bootstrap"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("not replaced"), std::string::npos) << failed.err;
    EXPECT_EQ(ReadFile(InstallFolder() + "/rdap/dns.json"), Bootstrap());
}

TEST_F(CliRegistry, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"rdap", "--scope", "some"}, "unknown scope 'some' (one of all, unchecked)"},
        {{"rdap", "--scope", "all", "a.com"}, "--scope and DOMAIN... cannot be used together"},
        {{"rdap", "--refresh-bootstrap", "--details"}, "--refresh-bootstrap takes no --details"},
        {{"rdap", "--table", "Other"}, "--table must be Temp or Main"},
        {{"list", "--format", "xml"}, "unknown format 'xml' (one of text, csv, json)"},
        {{"list", "--columns", "URL,Size"}, "unknown column 'Size'"},
        {{"list", "--columns", "URL,"}, "unknown column ''"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        // A prefix test: the message must start stderr.
        EXPECT_EQ(run.err.rfind("kestrova-cli: " + c.message + "\n", 0), 0u);
    }
}

TEST_F(CliRegistry, ListAsJsonAndCsv) {
    Sql("INSERT INTO [Temp] (URL, MSN, Google, RegAvailable, ExpiryDate, Monitoring, Notes) "
        "VALUES('www.a.com', 12, -1, 1, '2004-03-07', 0, 'cheap, \"short\"'), "
        "('www.b.com', 3, 5, -1, NULL, 1, '')");
    Sql("INSERT INTO [DomainFacts] (URL, Status, Expires, Created, Registrar, Checked) "
        "VALUES('www.a.com', 'redemption', '2026-01-02', '', 'Reg, Inc.', '2026-12-13T05:00:00Z')");

    const auto json = nlohmann::json::parse(
        Ok({"list", "--format", "json", "--sort", "msn", "--desc", "--columns",
            "URL,MSN,Google,RegAvailable,ExpiryDate,Monitoring,Notes,Status,Expires,Created,"
            "Checked"}));
    const auto expected = nlohmann::json::parse(R"([
        {"URL":"www.a.com","MSN":12,"Google":null,"RegAvailable":1,"ExpiryDate":"2004-03-07",
         "Monitoring":0,"Notes":"cheap, \"short\"","Status":"redemption","Expires":"2026-01-02",
         "Created":null,"Checked":"2026-12-13T05:00:00Z"},
        {"URL":"www.b.com","MSN":3,"Google":5,"RegAvailable":null,"ExpiryDate":null,
         "Monitoring":1,"Notes":"","Status":null,"Expires":null,"Created":null,"Checked":null}])");
    EXPECT_EQ(json, expected);
    // Every column by default, in the catalogue's order.
    const auto all = nlohmann::ordered_json::parse(Ok({"list", "--format", "json"}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].size(), static_cast<std::size_t>(GridColumnCount()));
    EXPECT_EQ(all[0].begin().key(), "URL");

    // Sorted by Status ascending, the row with no status comes first. Empty and -1 cells are
    // empty, and quotes inside a cell are doubled.
    EXPECT_EQ(Ok({"list", "--format", "csv", "--sort", "Status", "--asc", "--columns",
                  "URL,Notes,Registrar,Google"}),
              "URL,Notes,Registrar,Google\r\n"
              "www.b.com,,,5\r\n"
              "www.a.com,\"cheap, \"\"short\"\"\",\"Reg, Inc.\",\r\n");
    // A text a spreadsheet would run stays text; numbers stay numbers.
    Sql("UPDATE [Temp] SET Notes='=HYPERLINK(\"http://x.example\")' WHERE URL='www.b.com'");
    // The formula-like note gains a leading apostrophe inside its quotes, while MSN stays a bare
    // number.
    EXPECT_EQ(Ok({"list", "--format", "csv", "--sort", "URL", "--asc", "--columns", "Notes,MSN"}),
              "Notes,MSN\r\n\"cheap, \"\"short\"\"\",12\r\n"
              "\"'=HYPERLINK(\"\"http://x.example\"\")\",3\r\n");
    // The text keeps the grid's texts; new columns can be asked for.
    EXPECT_EQ(Ok({"list", "--sort", "URL", "--asc", "--columns", "URL,Google,Status"}),
              "URL\tGoogle\tStatus\nwww.a.com\t?\tredemption\nwww.b.com\t5\t \n");
}
