// kestrova-cli signals: import into the install folder's store, status, usage errors.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliFixture.h"
#include "CliTestText.h"
#include "SqlRows.h"

namespace {

std::string Fixture(const std::string& name) {
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/" + name;
}

}  // namespace

using CliSignals = CliFixture;

TEST_F(CliSignals, ImportsListsAndShowsWhatIsThere) {
    EXPECT_EQ(Ok({"signals", "import", Fixture("majestic_million.csv")}),
              "imported 7 rows as majestic (6 names)\n");
    EXPECT_EQ(Ok({"signals", "import", "--kind", "tranco", Fixture("tranco-top.csv")}),
              "imported 12 rows as tranco (12 names)\n");
    const std::vector<std::string> lines = Split(Ok({"signals", "status"}), '\n');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "kind\trows\tnames\tbad lines\timported\tpublished\tsource");
    const std::vector<std::string> tranco = Split(lines[1], '\t');  // kinds in a fixed order
    ASSERT_EQ(tranco.size(), 7u);
    EXPECT_EQ(tranco[0], "tranco");
    EXPECT_EQ(tranco[1], "12");
    EXPECT_EQ(tranco[6], Fixture("tranco-top.csv"));
    EXPECT_TRUE(std::filesystem::exists(InstallFolder() + "/signals/tranco.idx"));

    // The list looks the rows' domains up in the store, and sorts by what it finds.
    Ok({"list"});  // lays out the database
    SqlRows(Database(),
            "INSERT INTO [Temp] (URL) VALUES('nowhere.example'), "
            "('www.google.com'), ('facebook.com')");
    EXPECT_EQ(Ok({"list", "--format", "csv", "--sort", "tranco", "--desc", "--columns",
                  "URL,Tranco,MajesticRank,RefSubNets,CCRank"}),
              "URL,Tranco,MajesticRank,RefSubNets,CCRank\r\n"
              "facebook.com,2,1,494155,\r\n"
              "www.google.com,1,2,493487,\r\n"
              "nowhere.example,,,,\r\n");

    // With the web graph's ranks, the filter keeps the domains it ranks better than N.
    Ok({"signals", "import", "--kind", "cc-domain",
        Fixture("cc-main-2024-25-dec-jan-feb-domain-ranks.txt")});
    Ok({"filter", "--rank-better-than", "3"});
    EXPECT_EQ(Ok({"list", "--format", "csv", "--columns", "URL,CCRank"}),
              "URL,CCRank\r\nfacebook.com,1\r\n");
}

TEST_F(CliSignals, UsageErrorsAndFailures) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {{"signals"}, 2, "signals needs import or status"},
        {{"signals", "import"}, 2, "one file or URL"},
        {{"signals", "import", "a", "b"}, 2, "one file or URL"},
        {{"signals", "import", "--kind", "alexa", "x.csv"}, 2, "unknown kind 'alexa'"},
        {{"signals", "status", "x"}, 2, "takes no arguments"},
        {{"signals", "refresh"}, 2, "unknown signals command"},
        {{"signals", "import", "/nonexistent/top-1m.csv", "--kind", "tranco"}, 1, "cannot open"},
        {{"signals", "import", Fixture("README.md")}, 1, "cannot tell what kind"},
        // The web graph rules refuse to run without the web graph's ranks, and are not saved.
        {{"filter", "--in-web-graph"}, 1, "none are imported"},
        {{"filter", "--rank-better-than", "1000"}, 1, "none are imported"},
        {{"filter", "--rank-better-than", "-1"}, 2, "rank-better-than"},
        {{"filter", "--in-web-graph", "--save", "top"}, 2, "--save keeps no web graph rule"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.err), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(InstallFolder() + "/signals/imports.json"));
}
