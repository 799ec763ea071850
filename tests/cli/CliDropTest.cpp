// import-drops and zone-diff run as kestrova-cli: rows in Temp with their facts, the counts it
// prints, and the failures that leave the database as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "FileText.h"
#include "SqlRows.h"

namespace {

std::string Fixture(const std::string& name) {
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/drops/" + name;
}

// Binary mode, so the bytes land as given with no newline translation.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class CliDrops : public CliFixture {
  protected:
    // Rows of Temp joined to their DomainFacts, as URL|DropDate|LeftZone|Source with NULL printed
    // as NULL. The default condition 1 keeps every row.
    std::vector<std::string> Facts(const std::string& where = "1") {
        return SqlRows(Database(),
                       "SELECT t.URL, f.DropDate, f.LeftZone, f.Source FROM Temp t "
                       "JOIN DomainFacts f ON f.URL = t.URL WHERE " +
                           where + " ORDER BY t.URL");
    }
};

TEST_F(CliDrops, DropListsBringNewNamesWithTheirFacts) {
    EXPECT_EQ(Ok({"import-drops", Fixture("nominet-droplist.csv.gz")}),
              "format nominet, source nominet: 4 names read, 2 lines skipped\n");
    // late-date.me.uk still comes in, with a NULL DropDate: the name is kept even without a date.
    EXPECT_EQ(Facts(), (std::vector<std::string>{
                           "lapsed-bakery.co.uk|2026-12-14|NULL|nominet",
                           "late-date.me.uk|NULL|NULL|nominet",
                           "oldgarage.uk|2026-12-14|NULL|nominet",
                           "quoted-name.org.uk|2026-12-14|NULL|nominet",
                       }));

    // A name already in Main is not inserted again, but what the list says about it is kept.
    SqlRows(Database(), "INSERT INTO Main (URL) VALUES ('werkstatthilfe.com')");
    // Of dropcatch's 3 names only 2 reach Temp, because werkstatthilfe.com is already in Main. Its
    // Source still becomes this file's csv: source.
    EXPECT_EQ(Ok({"import-drops", "--format", "dropcatch", Fixture("dropcatch-dropping.csv")}),
              "format dropcatch, source csv:dropcatch-dropping.csv: 3 names read, 1 lines "
              "skipped\n");
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp WHERE URL='werkstatthilfe.com'"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(SqlRows(Database(), "SELECT Source FROM DomainFacts WHERE URL='werkstatthilfe.com'"),
              (std::vector<std::string>{"csv:dropcatch-dropping.csv"}));

    // A second import of a list adds no rows; a fact it lacks keeps the one recorded before.
    WriteFile(dir.file("again.txt"), "lapsed-bakery.co.uk\n");
    // A plain list of names. Its source becomes csv:again.txt, while the 2026-12-14 DropDate from
    // the nominet list stays.
    Ok({"import-drops", dir.file("again.txt")});
    EXPECT_EQ(Facts("t.URL='lapsed-bakery.co.uk'"),
              (std::vector<std::string>{"lapsed-bakery.co.uk|2026-12-14|NULL|csv:again.txt"}));
    // 6 rows: 4 from nominet, 2 from dropcatch (3 less the one in Main), and none from again.txt.
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), (std::vector<std::string>{"6"}));
}

TEST_F(CliDrops, ListsOnTheWebAreNotDownloadedTwiceWhileUnchanged) {
    const std::string body = ReadFile(Fixture("nominet-droplist.csv.gz"));
    // The handler records each request's If-None-Match and If-Modified-Since as "etag|date";
    // bodies counts the full answers.
    std::vector<std::string> conditions;
    int bodies = 0;
    // Declared after the locals its handler captures by reference, so it is destroyed before them.
    FakeServer server;
    server.Get("/drops/droplist.csv.gz", [&](const httplib::Request& req, httplib::Response& res) {
        conditions.push_back(req.get_header_value("If-None-Match") + "|" +
                             req.get_header_value("If-Modified-Since"));
        if (req.get_header_value("If-None-Match") == "\"v1\"") {
            res.status = 304;
            return;
        }
        ++bodies;
        res.set_header("ETag", "\"v1\"");
        res.set_header("Last-Modified", "Sun, 13 Dec 2026 05:00:00 GMT");
        res.set_content(body, "application/gzip");
    });
    server.Get("/drops/gone.csv",
               [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.Start();
    Ok({"list"});
    // Loopback addresses are refused unless services.ini allows them.
    std::ofstream(InstallFolder() + "/services.ini", std::ios::app) << "AllowPrivateAddresses=1\n";

    const std::string url = server.Url("/drops/droplist.csv.gz");
    EXPECT_EQ(Ok({"import-drops", url}),
              "format nominet, source nominet: 4 names read, 2 lines skipped (downloaded)\n");
    // The second run sends back the first answer's ETag and Last-Modified and gets 304, so the
    // kept copy is imported. Its 4 names are already in Temp, so the count stays 4.
    EXPECT_EQ(Ok({"import-drops", url}),
              "format nominet, source nominet: 4 names read, 2 lines skipped (unchanged since the "
              "last download: the kept copy)\n");
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(conditions, (std::vector<std::string>{"|", "\"v1\"|Sun, 13 Dec 2026 05:00:00 GMT"}));
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), (std::vector<std::string>{"4"}));

    // A 404 ends the run with exit 1, and the message names the status.
    const CliResult gone = cli.Run({"import-drops", server.Url("/drops/gone.csv")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.err.find("the server answered 404"), std::string::npos);
}

TEST_F(CliDrops, InterruptDuringTheDownloadStopsTheImportWithNothingStored) {
    // Atomic because the handler runs on a server thread while the run's predicate reads the
    // count.
    std::atomic<int> asked{0};
    FakeServer server;
    server.Get("/drops/slow.txt", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        // The three-second pause keeps the download open, so the SIGINT, sent once the request has
        // arrived, lands in the middle of it.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.set_content("one-name.com\ntwo-name.net\n", "text/plain");
    });
    server.Start();
    Ok({"list"});
    std::ofstream(InstallFolder() + "/services.ini", std::ios::app) << "AllowPrivateAddresses=1\n";
    const CliResult run = cli.RunAndSignal(
        {"import-drops", server.Url("/drops/slow.txt")}, [&] { return asked.load() > 0; }, SIGINT);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    // The stop message starts on a fresh line, and nothing at all reaches stdout.
    EXPECT_NE(run.err.find("\nkestrova-cli: stopped\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), (std::vector<std::string>{"0"}));
}

TEST_F(CliDrops, ZoneDiffStoresTheNamesThatLeftAndListsThoseThatCame) {
    const std::string added = dir.file("added.txt");
    // 4896 - 4882 = 14 more names, which is 80 that came in less 66 that left. The leaving date
    // printed matches the date in the newer file's name.
    EXPECT_EQ(Ok({"zone-diff", Fixture("nu-2026-08-17.zone.gz"), Fixture("nu-2026-08-18.zone.gz"),
                  "--added", added}),
              "zone .nu: 4882 names before, 4896 after; 66 left the zone on 2026-08-18, 80 came "
              "in\n");
    const std::vector<std::string> expected = Split(ReadFile(Fixture("nu-removed.txt")), '\n');
    std::vector<std::string> stored;
    // Each stored row must carry LeftZone 2026-08-18 and source zone:nu. The URLs, in order, must
    // be exactly those in nu-removed.txt.
    for (const std::string& row : Facts()) {
        const std::vector<std::string> fields = Split(row, '|');
        EXPECT_EQ(fields[2], "2026-08-18");
        EXPECT_EQ(fields[3], "zone:nu");
        stored.push_back(fields[0]);
    }
    EXPECT_EQ(stored, expected);
    // --added gets one line for each name that came in, 80 in all.
    EXPECT_EQ(Split(ReadFile(added), '\n').size(), 80u);
}

TEST_F(CliDrops, BadInputFailsAndStoresNothing) {
    WriteFile(dir.file("junk.txt"), "not a name\n!!!\n");
    WriteFile(dir.file("broken.gz"), "\x1F\x8B\x08\x00\x00\x00\x00\x00junk");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Exit 2 for a wrong command line, 1 for input that cannot be read or holds no names. A broken
    // second zone file is named in the message.
    const Case cases[] = {
        {{"import-drops"}, 2, "import-drops takes one file or URL"},
        {{"import-drops", "x.csv", "--format", "xml"},
         2,
         "--format must be auto, nask, nominet, iis, dropcatch, csv or list"},
        {{"import-drops", dir.file("missing.csv")}, 1, "cannot read " + dir.file("missing.csv")},
        {{"import-drops", dir.file("junk.txt")},
         1,
         dir.file("junk.txt") + ": no names in it (2 lines skipped)"},
        {{"import-drops", dir.file("broken.gz")},
         1,
         dir.file("broken.gz") + ": the gzip data is damaged, cut short or too large"},
        {{"zone-diff", Fixture("nu-2026-08-17.zone.gz")},
         2,
         "zone-diff takes two zone files, the older first"},
        {{"zone-diff", Fixture("nu-2026-08-17.zone.gz"), dir.file("broken.gz")},
         1,
         dir.file("broken.gz")},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find("kestrova-cli: " + c.message), std::string::npos);
    }
    Ok({"list"});
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), (std::vector<std::string>{"0"}));
}

}  // namespace
