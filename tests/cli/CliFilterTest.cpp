// kestrova-cli filter: saved filters, loaded filters run over Temp, the page's field checks,
// and the site-state test against a fake web on 127.0.0.1.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "SqlRows.h"

class CliFilter : public CliFixture {
  protected:
    // Temp holds these domains (after whatever it held).
    void Import(const std::vector<std::string>& domains) {
        // The names go in through import-file, one a line. Closing the stream first puts every
        // line on disk before the program reads the file.
        const std::string file = dir.file("domains.txt");
        std::ofstream out(file, std::ios::binary);
        for (const std::string& domain : domains) {
            out << domain << '\n';
        }
        out.close();
        Ok({"import-file", file});
    }

    // The domains of Temp, in ascending order.
    std::vector<std::string> Temp() {
        // The first line of list's output is a header and is skipped. Each row keeps its text up
        // to the first tab, or all of it when there is no tab.
        const std::vector<std::string> lines = Split(Ok({"list", "--sort", "URL", "--asc"}), '\n');
        std::vector<std::string> urls;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            urls.push_back(lines[i].substr(0, lines[i].find('\t')));
        }
        return urls;
    }

    // The values of the first row of a query on the database file, joined by "|".
    std::string Row(const std::string& sql) {
        // Empty string when the query returns no row.
        const std::vector<std::string> rows = SqlRows(Database(), sql);
        return rows.empty() ? std::string() : rows.front();
    }
};

TEST_F(CliFilter, SavedFiltersStoreThePageEncodingAndRunWhenLoaded) {
    // Saved, not run: the boxes as the Filters columns hold them.
    Import({"www.cars.com", "www.cars.co.uk", "7up.com", "shop.com.au", "shop.net.au",
            "www.it's-here.com"});
    const std::vector<std::string> all = Temp();
    // Saving only: Temp is unchanged afterwards. Zone drops the leading dots and ends each item
    // with a comma, so ".com.au,com" is stored as "com,com.au,". The engines aol and DMOZ, taken
    // without regard to case, are stored as 260.
    EXPECT_EQ(Ok({"filter", "--save", "Bob's filter", "--zones", ".com.au,com", "--listed",
                  "aol,DMOZ", "--remove-status", "129", "--remove-contain", "it's",
                  "--expire-more-than", "30", "--remove-start-digit"}),
              "");
    EXPECT_EQ(Temp(), all);
    EXPECT_EQ(Row("SELECT Zone, Listed, RemoveStatus, RemoveContain, ExpireMoreThan, "
                  "RemoveStartDigit, RemoveNotStartDigit, EliminateRegistered FROM Filters "
                  "WHERE Name='Bob''s filter'"),
              "com,com.au,|260|129|it's|30|1|0|0");

    // Saved again under the same name: one row, the second filter, which runs when loaded.
    Ok({"filter", "--save", "Bob's filter", "--zones", ".com,.com.au", "--remove-contain", "it's",
        "--remove-start-digit"});
    EXPECT_EQ(Row("SELECT COUNT(*) FROM Filters"), "1");
    EXPECT_EQ(Ok({"filter", "--load", "bob's FILTER"}), "");
    EXPECT_EQ(Temp(), (std::vector<std::string>{"shop.com.au", "www.cars.com"}));

    // Deleted by name; a second delete finds nothing and says so.
    EXPECT_EQ(Ok({"filter", "--delete", "BOB'S filter"}), "");
    EXPECT_EQ(Row("SELECT COUNT(*) FROM Filters"), "0");
    // Delete also ignores case. The second delete exits 1 and names the filter as it was given.
    const CliResult again = cli.Run({"filter", "--delete", "Bob's filter"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "kestrova-cli: no filter named Bob's filter\n");
}

TEST_F(CliFilter, BoxListsPassOverEmptyItemsAndTheBlanksAroundNames) {
    // Blanks around items and empty items are dropped and ORG is lowered, giving "net,org,". The
    // single engine alltheweb is stored as 32.
    Ok({"filter", "--save", "lists", "--zones", " net , ,.ORG,", "--listed", ", alltheweb ,"});
    EXPECT_EQ(Row("SELECT Zone, Listed FROM Filters WHERE Name='lists'"), "net,org,|32");
}

TEST_F(CliFilter, RulesRunAtOnceWithoutSaving) {
    Import({"www.cars.com", "www.carsales.com", "cars.net", "www.bikes.org"});
    EXPECT_EQ(Ok({"filter", "--remove-exactly", "www.cars", "--remove-not-end", ".com"}), "");
    EXPECT_EQ(Temp(), (std::vector<std::string>{"www.carsales.com"}));
    EXPECT_EQ(Row("SELECT COUNT(*) FROM Filters"), "0");
}

TEST_F(CliFilter, FieldsThatFailTheirCheckStopTheCommandAndTouchNothing) {
    Import({"www.cars.com", "cars.net"});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case must exit 2 with nothing on stdout. Expire days must be 0 to 365, status 0 to 255,
    // text boxes at most 50 characters and names at most 20. Zones and engines must come from the
    // listed sets, and --save, --load and --delete exclude each other as shown.
    const std::vector<Case> cases{
        {{"--zones", ".com", "--expire-more-than", "366"},
         "Please enter an integer between 0 and 365."},
        {{"--zones", ".com", "--expire-more-than", "-1"},
         "Please enter an integer between 0 and 365."},
        {{"--zones", ".com", "--expire-more-than", "ten"}, "Please enter an integer."},
        {{"--zones", ".com", "--remove-end", std::string(51, 'e')},
         "Please enter no more than 50 characters."},
        {{"--remove-not-contain", std::string(51, 'c')},
         "Please enter no more than 50 characters."},
        {{"--remove-status", "256"}, "Please enter an integer between 0 and 255."},
        {{"--zones", ".com,.de"},
         "unknown zone '.de' (one of .com, .net, .org, .co.uk, .au, .com.au)"},
        {{"--listed", "Yahoo,Google"},
         "unknown engine 'Google' (one of LookSmart, AOL, Altavista, Hotbot, AllTheWeb, Alexa, "
         "Yahoo, DMOZ)"},
        {{"--save", "a", "--load", "a"}, "--save and --load cannot be used together"},
        {{"--delete", "a", "--zones", ".com"},
         "--delete deletes a saved filter: give no other option"},
        {{"--delete", "a", "--load", "a"}, "--delete deletes a saved filter: give no other option"},
        {{"--delete", " "}, "--delete needs a filter name"},
        {{"--load", "a", "--zones", ".com"},
         "--load runs the saved rules as they are: give no other rule"},
        {{"--save", ""}, "--save needs a filter name"},
        {{"--zones", ".com", "--save", std::string(21, 'n')},
         "Please enter no more than 20 characters."},
        {{"--zones", ".com", "extra"}, "unexpected argument extra"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"filter"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult run = cli.Run(args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("kestrova-cli: " + c.message + "\n"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // None of the failed runs removed a domain or saved a filter.
    EXPECT_EQ(Temp(), (std::vector<std::string>{"cars.net", "www.cars.com"}));
    EXPECT_EQ(Row("SELECT COUNT(*) FROM Filters"), "0");

    // Failures after the checks: one line, exit 1, still nothing deleted.
    Ok({"engines", "Hotbot", "--query-listed", ""});
    // With Hotbot's listing query emptied, --listed Hotbot passes the checks but fails later. A
    // load of an unknown name fails the same way: exit 1 and a single line on stderr.
    const std::vector<std::pair<std::vector<std::string>, std::string>> failures{
        {{"filter", "--load", "nobody"}, "kestrova-cli: no filter named nobody\n"},
        {{"filter", "--zones", ".com", "--listed", "Hotbot"},
         "kestrova-cli: Hotbot has no listing query (set one with: engines Hotbot "
         "--query-listed T)\n"},
    };
    for (const auto& [args, line] : failures) {
        const CliResult run = cli.Run(args);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_EQ(run.err, line);
    }
    EXPECT_EQ(Temp(), (std::vector<std::string>{"cars.net", "www.cars.com"}));
}

TEST_F(CliFilter, SiteStatesAreAskedOfTheWebAndTheBatchIsAwaited) {
    // One handler serves every path and tells the sites apart by the Host header, since the
    // program reaches them through http_proxy pointed at this server.
    FakeServer web{8};
    // Handlers may run on several server threads at once, so hosts is guarded.
    std::mutex mutex;
    std::vector<std::string> hosts;
    web.Get("(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string host = req.get_header_value("Host");
        {
            std::lock_guard lock(mutex);
            hosts.push_back(host);
        }
        if (host == "up.example.com") {
            res.set_content("<html><body>up</body></html>", "text/html");
        } else {
            res.status = 404;
            res.set_content("<html><body>gone</body></html>", "text/html");
        }
    });
    web.Start();
    cli.SetEnv("http_proxy=" + web.Url(""));
    Import({"up.example.com", "gone.example.com"});

    // up.example.com answers 200 and is removed; gone.example.com answers 404 and stays.
    const CliResult run = cli.Run({"filter", "--remove-status", "128"});  // URL ok
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.err.find(" Progress: "), std::string::npos);
    EXPECT_EQ(Temp(), (std::vector<std::string>{"gone.example.com"}));
    std::lock_guard lock(mutex);
    // Each of the two domains was asked exactly once.
    EXPECT_EQ(hosts.size(), 2u);
}
