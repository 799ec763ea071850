// kestrova-cli signals: import into the install folder's store, status, usage errors.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "SqlRows.h"
#include "TestServices.h"

namespace {

// Joins the KESTROVA_SOURCE_DIR macro with tests/fixtures/signals, so each test reads the
// checked-in sample files wherever it is run from.
std::string Fixture(const std::string& name) {
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/" + name;
}

}  // namespace

using CliSignals = CliFixture;

// Two imports, one with its kind told from the file and one with --kind named, then the status
// table, the index file each import leaves, the list's signal columns, and a saved filter that
// uses web-graph ranks.
TEST_F(CliSignals, ImportsListsAndShowsWhatIsThere) {
    // With no --kind the program tells the kind from the file itself. Rows and names are counted
    // separately: here 7 rows carry 6 names.
    EXPECT_EQ(Ok({"signals", "import", Fixture("majestic_million.csv")}),
              "imported 7 rows as majestic (6 names)\n");
    EXPECT_EQ(Ok({"signals", "import", "--kind", "tranco", Fixture("tranco-top.csv")}),
              "imported 12 rows as tranco (12 names)\n");
    // The header plus one line for each of the two imported kinds.
    const std::vector<std::string> lines = Split(Ok({"signals", "status"}), '\n');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "kind\trows\tnames\tbad lines\timported\tpublished\tsource");
    const std::vector<std::string> tranco = Split(lines[1], '\t');  // kinds in a fixed order
    // Seven fields, one for each header column. The last field, source, is the path that was given
    // to import.
    ASSERT_EQ(tranco.size(), 7u);
    EXPECT_EQ(tranco[0], "tranco");
    EXPECT_EQ(tranco[1], "12");
    EXPECT_EQ(tranco[6], Fixture("tranco-top.csv"));
    // Each import leaves an index file named after its kind in the install folder's signals
    // directory.
    EXPECT_TRUE(std::filesystem::exists(InstallFolder() + "/signals/tranco.idx"));

    // The list looks the rows' domains up in the store, and sorts by what it finds.
    Ok({"list"});  // lays out the database
    // Three rows written straight into Temp: two found in the imported lists and one,
    // nowhere.example, found in none, which is how empty cells are checked.
    SqlRows(Database(),
            "INSERT INTO [Temp] (URL) VALUES('nowhere.example'), "
            "('www.google.com'), ('facebook.com')");
    EXPECT_EQ(Ok({"list", "--format", "csv", "--sort", "tranco", "--desc", "--columns",
                  "URL,Tranco,MajesticRank,RefSubNets,CCRank"}),
              "URL,Tranco,MajesticRank,RefSubNets,CCRank\r\n"
              "facebook.com,2,1,494155,\r\n"
              "www.google.com,1,2,493487,\r\n"
              "nowhere.example,,,,\r\n");

    // With the web graph's ranks, the filter keeps the domains it ranks better than N; saved,
    // its web-graph rules are kept beside it and run when it is loaded.
    Ok({"signals", "import", "--kind", "cc-domain",
        Fixture("cc-main-2024-25-dec-jan-feb-domain-ranks.txt")});
    // --save stores the rules without changing Temp: the row below reads Top|1|3, and Temp still
    // holds all 3 rows afterwards.
    Ok({"filter", "--save", "Top", "--in-web-graph", "--rank-better-than", "3"});
    EXPECT_EQ(SqlRows(Database(),
                      "SELECT Name, KeepInWebGraph, RankBetterThan FROM "
                      "FilterSignalRules"),
              std::vector<std::string>{"Top|1|3"});
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), std::vector<std::string>{"3"});
    // Loading by the lower-case name "top" finds the rule saved as "Top" and runs it. Of the three
    // rows only facebook.com, ranked 1 in the web graph, is left.
    Ok({"filter", "--load", "top"});
    EXPECT_EQ(Ok({"list", "--format", "csv", "--columns", "URL,CCRank"}),
              "URL,CCRank\r\nfacebook.com,1\r\n");
}

// Usage errors must exit 2 and failures must exit 1. Every case must leave stdout empty and name
// the problem on stderr.
TEST_F(CliSignals, UsageErrorsAndFailures) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // Each message is a fragment matched with find, so only the part that tells the cases apart is
    // fixed.
    const Case cases[] = {
        {{"signals"}, 2, "signals needs import or status"},
        {{"signals", "import", "--kind", "tranco"}, 1, "only the web graph"},
        {{"signals", "import", "a", "b"}, 2, "one file or URL"},
        {{"signals", "import", "--kind", "alexa", "x.csv"}, 2, "unknown kind 'alexa'"},
        {{"signals", "status", "x"}, 2, "takes no arguments"},
        {{"signals", "refresh"}, 2, "unknown signals command"},
        {{"signals", "import", "/nonexistent/top-1m.csv", "--kind", "tranco"}, 1, "cannot open"},
        {{"signals", "import", Fixture("README.md")}, 1, "cannot tell what kind"},
        // The web graph rules refuse to run without the web graph's ranks.
        {{"filter", "--in-web-graph"}, 1, "none are imported"},
        {{"filter", "--rank-better-than", "1000"}, 1, "none are imported"},
        {{"filter", "--rank-better-than", "-1"}, 2, "rank-better-than"},
        {{"history"}, 2, "history takes one domain"},
        {{"history", "a.example", "--format", "xml"}, 2, "--format must be text, csv or json"},
        {{"history", "not-monitored.example"}, 1, "not-monitored.example"},
        {{"archive", "--scope", "some"}, 2, "unknown scope 'some'"},
        {{"archive", "--table", "Other"}, 2, "--table must be Temp or Main"},
        {{"archive", "--scope", "all", "a.example"}, 2, "cannot be used together"},
        {{"archive", "--table", "Main", "not-monitored.example"}, 1, "not-monitored.example"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.err), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // None of the cases, including the refused and failed imports, created signals/imports.json in
    // the install folder.
    EXPECT_FALSE(std::filesystem::exists(InstallFolder() + "/signals/imports.json"));
}

TEST_F(CliSignals, HistoryOfAMonitoredDomainInEachFormat) {
    Ok({"list"});  // lays out the install folder and its database
    // Only some columns of the History row are set, so Google and the other unset columns stay
    // NULL. The Status holds a comma and double quotes to exercise CSV quoting.
    SqlRows(Database(),
            "INSERT INTO Main (URL) VALUES ('kept.example'); "
            "INSERT INTO History (URL, Taken, MSN, Total, RegAvailable, Status, ArchiveCaptures, "
            "ArchiveFirst, Tranco) VALUES ('kept.example', '2026-12-13T08:00:00Z', 10, 25, 0, "
            "'registered, \"locked\"', 7, '1999-01-01', 4321)");
    // The domain is given in capitals and still matches kept.example. The output is the header and
    // the one History row.
    const std::vector<std::string> text = Split(Ok({"history", "KEPT.example"}), '\n');
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(
        text[0],
        "Taken\tMSN\tGoogle\tAOL\tAltavista\tHotbot\tAllTheWeb\tAlexa\tTotal\tYahoo\tDMOZ\t"
        "LookSmart\tRegAvailable\tExpiryDate\tStatus\tArchiveCaptures\tArchiveFirst\t"
        "ArchiveLast\tArchiveLastOk\tArchiveYears\tCCRank\tPageRankPos\tTranco\tMajesticRank");
    const std::vector<std::string> row = Split(text[1], '\t');
    // Index 16 (ArchiveFirst) is the last column read below, so at least 17 fields are needed.
    ASSERT_GE(row.size(), 17u);
    EXPECT_EQ(row[0], "2026-12-13T08:00:00Z");
    EXPECT_EQ(row[1], "10");
    EXPECT_EQ(row[2], "");  // not measured
    EXPECT_EQ(row[14], "registered, \"locked\"");
    EXPECT_EQ(row[15], "7");

    const std::string csv = Ok({"history", "kept.example", "--format", "csv"});
    // CSV puts the Status in quotes and doubles its inner quotes: registered, "locked" becomes
    // "registered, ""locked""".
    EXPECT_NE(csv.find(",\"registered, \"\"locked\"\"\",7,1999-01-01,"), std::string::npos) << csv;
    // CSV lines end in CR LF, as in the list's CSV.
    EXPECT_NE(csv.find("\r\n"), std::string::npos);

    // In JSON, numbers are written bare and columns that were never measured are null.
    const std::string json = Ok({"history", "kept.example", "--format", "json"});
    EXPECT_NE(json.find("\"MSN\": 10"), std::string::npos) << json;
    EXPECT_NE(json.find("\"Google\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ArchiveCaptures\": 7"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ArchiveLast\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"Tranco\": 4321"), std::string::npos) << json;
    EXPECT_NE(json.find("\"CCRank\": null"), std::string::npos) << json;

    // A status from a registry that a spreadsheet would run stays text in the CSV.
    SqlRows(Database(),
            "INSERT INTO History (URL, Taken, Status) VALUES ('kept.example', "
            "'2026-12-14T08:00:00Z', '@SUM(1)')");
    const std::string withFormula = Ok({"history", "kept.example", "--format", "csv"});
    // A leading apostrophe makes "@SUM(1)" plain text: @SUM(1) is written as '@SUM(1).
    EXPECT_NE(withFormula.find(",'@SUM(1),"), std::string::npos) << withFormula;
}

TEST_F(CliSignals, ArchiveChecksATableAndFailsWhenEveryRequestFails) {
    FakeServer cdx;
    // Atomic, because the handler reads it on the server's threads while the test sets it.
    std::atomic<bool> down{false};
    // For url=kept.example the answer is a header row and two captures: 2001-02-03 with status 200
    // and 2015-06-07 with status 404. Any other URL gets an empty array.
    cdx.Get("/cdx", [&](const httplib::Request& req, httplib::Response& res) {
        if (down) {
            res.status = 503;
            return;
        }
        const std::string url = req.get_param_value("url");
        res.set_content(url == "kept.example"
                            ? "[[\"timestamp\",\"statuscode\"],\n[\"20010203000000\",\"200\"],\n"
                              "[\"20150607000000\",\"404\"]]"
                            : "[]",
                        "application/json");
    });
    cdx.Start();
    Ok({"list"});  // lays out the install folder and its database
    // Replaces services.ini so the CDX lookups go to the fake server, with a per-minute limit high
    // enough not to slow the test, followed by kAllowPrivateLine.
    std::ofstream(InstallFolder() + "/services.ini")
        << "[Services]\nArchiveCdxUrl=" << cdx.Url("/cdx") << "\nArchivePerMinute=6000\n"
        << kAllowPrivateLine;
    SqlRows(Database(), "INSERT INTO Main (URL) VALUES ('kept.example'), ('empty.example')");

    const CliResult run = cli.Run({"archive", "--table", "Main"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.err.find("Done:"), std::string::npos) << run.err;
    // Worked result for kept.example: first capture 2001-02-03, last 2015-06-07, last with status
    // 200 2001-02-03, 2 captures. empty.example has no dates and 0 captures.
    EXPECT_EQ(SqlRows(Database(),
                      "SELECT URL || '|' || ArchiveFirst || '|' || ArchiveLast || '|' || "
                      "ArchiveLastOk || '|' || ArchiveCaptures FROM DomainFacts ORDER BY URL"),
              (std::vector<std::string>{"empty.example||||0",
                                        "kept.example|2001-02-03|2015-06-07|2001-02-03|2"}));
    // The check is a measurement of the monitored rows: each got a row of history.
    const std::vector<std::string> history = Split(Ok({"history", "kept.example"}), '\n');
    ASSERT_EQ(history.size(), 2u);
    // The same values reach the row's history, followed by ArchiveYears "2001:1,2015:1", one
    // capture in each year.
    EXPECT_NE(history[1].find("\t2\t2001-02-03\t2015-06-07\t2001-02-03\t2001:1,2015:1"),
              std::string::npos)
        << history[1];

    // Both Main rows were just checked, and with --scope unchecked this run exits 1.
    EXPECT_EQ(cli.Run({"archive", "--table", "Main", "--scope", "unchecked"}).exitCode, 1);
    // From here on, every CDX request is answered with 503.
    down = true;
    // The one domain's only request fails, so the run fails as a whole instead of reporting empty
    // results.
    const CliResult failed = cli.Run({"archive", "--table", "Main", "kept.example"});
    EXPECT_EQ(failed.exitCode, 1) << Describe(failed);
    EXPECT_NE(failed.err.find("Every request failed"), std::string::npos) << failed.err;
}
