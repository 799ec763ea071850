// kestrova-cli popularity and backorder-check, run as a separate program against a fake web
// (engines) and a fake backorder service on 127.0.0.1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "RequestTarget.h"
#include "SqlRows.h"
#include "XmlElements.h"

namespace fs = std::filesystem;

// Two fake servers: the engine pages, reached through http_proxy, and a SOAP backorder service
// that no_proxy lets the child reach directly. Unlike the monitor fixture, SetUp makes no run, so
// usage tests can check that nothing was laid out.
class CliPopularity : public CliFixture {
  protected:
    void SetUp() override {
        web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = RequestTarget(req);
            std::lock_guard lock(mutex);
            requests.push_back(target);
            const auto it = pages.find(target);
            // Known targets are served with 200; any other target gets 404 and a stub page.
            res.status = it == pages.end() ? 404 : 200;
            res.set_content(it == pages.end() ? "<html><body>not here</body></html>" : it->second,
                            "text/html");
        });
        // The backorder service answers every name in order: "Available" for those in
        // `available`, "Taken" for the others.
        soap.Post("/soap", [this](const httplib::Request& req, httplib::Response& res) {
            // The batch operation carries its names in "item" elements and the single one in a
            // "name" element. The reply echoes whichever operation was asked for.
            const bool many = req.body.find(":getInfoForNames ") != std::string::npos;
            const std::string operation = many ? "getInfoForNames" : "getInfoForName";
            std::string items;
            // One lock covers both the recorded body and the read of `available`, which the test
            // thread sets.
            std::lock_guard lock(mutex);
            soapBodies.push_back(req.body);
            // Answers follow the order of the names in the request, one <item> per name.
            for (const std::string& name : Elements(req.body, many ? "item" : "name")) {
                items += "<item><domainName>" + name + "</domainName><available>" +
                         (available.count(name) != 0 ? "Available" : "Taken") +
                         "</available></item>";
            }
            res.set_content(
                "<?xml version=\"1.0\"?><soapenv:Envelope "
                "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                "<ns1:" +
                    operation + "Response xmlns:ns1=\"BackorderInfoService\"><" + operation +
                    "Return>" + items + "</" + operation + "Return></ns1:" + operation +
                    "Response></soapenv:Body></soapenv:Envelope>",
                "text/xml");
        });
        web.Start();
        soap.Start();
        cli.SetEnv("http_proxy=" + web.Url(""));
        cli.SetEnv("no_proxy=127.0.0.1");
    }

    void Page(const std::string& target, const std::string& body) {
        std::lock_guard lock(mutex);
        pages[target] = body;
    }
    // Returns a copy taken under the lock, in arrival order.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

    // Writes one domain per line and imports them through the program itself.
    void Import(const std::vector<std::string>& domains) {
        std::ofstream list(dir.file("domains.txt"));
        for (const std::string& domain : domains) {
            list << domain << "\n";
        }
        list.close();
        Ok({"import-file", dir.file("domains.txt")});
    }

    // The rows of Temp as `list` shows them: domain -> the 16 cells.
    std::map<std::string, std::vector<std::string>> Rows() {
        std::map<std::string, std::vector<std::string>> rows;
        const std::vector<std::string> lines = Split(Ok({"list"}), '\n');
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::vector<std::string> cells = Split(lines[i], '\t');
            rows[cells.front()] = cells;
        }
        return rows;
    }

    // SnapNamesReg of a row, read from the database file (no command shows it).
    long long SnapNamesReg(const std::string& domain) {
        const std::vector<std::string> values =
            SqlRows(Database(), "SELECT SnapNamesReg FROM Temp WHERE URL=?1", {domain});
        // -99 marks a missing row, so it cannot be confused with the 0 and 1 the service writes.
        return values.empty() ? -99 : std::atoll(values.front().c_str());
    }

    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::vector<std::string> requests;
    std::vector<std::string> soapBodies;
    std::set<std::string> available;
    FakeServer web{8};
    // Both servers are declared after the state their handlers use, so they are destroyed before
    // it.
    FakeServer soap{4};
};

TEST_F(CliPopularity, UsageErrorsExitTwoAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // --delete-below accepts 1 to 2000000000; an empty --engines means no engine, so with
    // --backorder the not-analyzed scope has nothing to measure.
    const std::vector<Case> cases{
        {{"popularity", "--delete-below", "0"},
         "Please enter an integer between 1 and 2000000000."},
        {{"popularity", "--delete-below", "2000000001"},
         "Please enter an integer between 1 and 2000000000."},
        {{"popularity", "--delete-below", "ten"}, "Please enter an integer."},
        {{"popularity", "--scope", "selected"}, "--scope must be all or not-analyzed"},
        {{"popularity", "--engines", "MSN,Bing"},
         "unknown engine 'Bing' (one of MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, Alexa, "
         "Yahoo, DMOZ, LookSmart)"},
        {{"popularity", "--engines", "none"},
         "nothing to do: give an engine, --delete-below or --backorder"},
        {{"popularity", "--engines", "", "--backorder", "--scope", "not-analyzed"},
         "--scope not-analyzed needs an engine"},
        {{"popularity", "extra"}, "unexpected argument extra"},
        {{"backorder-check", "--engines", "MSN"}, "unknown option --engines"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        // find, not a prefix test: the message may come after other text. A usage error also
        // prints nothing on stdout.
        EXPECT_NE(run.err.find("kestrova-cli: " + c.message + "\n"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // With no earlier run in this fixture, this shows that no failed parse created files.
    EXPECT_TRUE(LaidOutNothing());
}

TEST_F(CliPopularity, PopularityMeasuresOnThePagesDefaultEnginesThenDeletesBelowATotal) {
    // AOL gets a query too, so the check below shows that popularity without --engines leaves it
    // out anyway.
    Ok({"engines", "MSN", "--query-linkto", "http://msn.test/?q=!K"});
    Ok({"engines", "Google", "--query-linkto", "http://google.test/?q=!K"});
    Ok({"engines", "AllTheWeb", "--query-linkto", "http://atw.test/?q=!K"});
    Ok({"engines", "Yahoo", "--query-listed", "http://yahoo.test/?p=!K"});
    Ok({"engines", "AOL", "--query-linkto", "http://aol.test/?q=!K"});
    Import({"www.big.com", "www.small.com"});
    for (const std::string domain : {"www.big.com", "www.small.com"}) {
        // MSN gives 1,200 for big and 3 for small; Google (70) and AllTheWeb (7) give the same for
        // both.
        const std::string count = domain == "www.big.com" ? "1,200" : "3";
        Page("msn.test/?q=" + domain,
             "<html><body><span class=\"sb_count\">" + count + " results</span></body></html>");
        Page("google.test/?q=" + domain,
             "<html><body><div id=\"result-stats\">About 70 results</div></body></html>");
        // The shipped row reads the number in the 30 characters before its text.
        Page("atw.test/?q=" + domain,
             "<html><body>7 links <a class=\"result__a\">x</a></body></html>");
        Page("yahoo.test/?p=" + domain, "<html><body>Listed here</body></html>");
    }

    const CliResult run = cli.Run({"popularity"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.out, "");
    // AOL is not one of the page's defaults.
    for (const std::string& target : Requests()) {
        // rfind(…, 0) != 0 means this target does not start with "aol.test".
        EXPECT_NE(target.rfind("aol.test", 0), 0u) << target;
    }
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // URL, MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, Alexa, Total, Yahoo: the total sums
    // the measured engine columns; the four never measured add nothing.
    EXPECT_EQ(
        std::vector<std::string>(rows["www.big.com"].begin(), rows["www.big.com"].begin() + 10),
        (std::vector<std::string>{"www.big.com", "1200", "70", "?", "?", "?", "7", "?",
                                  std::to_string(1200 + 70 + 7), "Yes"}));
    // 3 + 70 + 7 = 80 for the small domain, against 1277 for the big one.
    EXPECT_EQ(rows["www.small.com"][8], std::to_string(3 + 70 + 7));

    // No engine: the rows whose stored total is below the number go at once.
    Ok({"popularity", "--engines", "", "--delete-below", "100"});
    // --delete-below 100 removed the small domain (80) and kept the big one (1277).
    rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "www.big.com");
}

TEST_F(CliPopularity, TheBackorderServiceOfServicesIniMarksOrDecidesWhatIsMeasured) {
    // The install folder must exist before services.ini is written into it.
    Ok({"list"});  // the first run lays out the install folder
    std::ofstream(InstallFolder() + "/services.ini")
        << "[Services]\nBackorderUrl=" << soap.Url("/soap")
        << "\nBackorderLogin=partnerfromtheini\nBackorderPassword=s3cret\n";
    Ok({"engines", "MSN", "--query-linkto", "http://msn.test/?q=!K"});
    Import({"www.free.com", "www.taken.com"});
    available = {"free.com"};
    Page("msn.test/?q=www.free.com",
         "<html><body><span class=\"sb_count\">42 results</span></body></html>");

    // backorder-check only marks SnapNamesReg (1 free, 0 taken). It deletes no row, requests no
    // engine page and sends both names in one SOAP body with the login and password from
    // services.ini.
    const CliResult check = cli.Run({"backorder-check"});
    ASSERT_EQ(check.exitCode, 0) << Describe(check);
    EXPECT_EQ(SnapNamesReg("www.free.com"), 1);
    EXPECT_EQ(SnapNamesReg("www.taken.com"), 0);
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(Requests().empty());
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(soapBodies.size(), 1u);
        EXPECT_EQ(Elements(soapBodies[0], "loginName"),
                  std::vector<std::string>{"partnerfromtheini"});
        EXPECT_EQ(Elements(soapBodies[0], "password"), std::vector<std::string>{"s3cret"});
    }

    // With --backorder the taken domain goes and only the free one is measured.
    const CliResult run = cli.Run({"popularity", "--engines", "MSN", "--backorder"});
    // --backorder removed the taken domain, so the only page requested was MSN's for the free one.
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("www.free.com")[1], "42");
    EXPECT_EQ(Requests(), std::vector<std::string>{"msn.test/?q=www.free.com"});
}
