// kestrova-cli's regcheck, update, monitor and export, run as a separate program against a
// fake web on 127.0.0.1 and a database the test fills directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "FileText.h"
#include "RequestTarget.h"
#include "SqlRows.h"

// Serves canned pages to the child and records every request target. SetUp starts the server,
// sends the child's HTTP traffic to it and makes the first run, which lays out the database the
// tests then fill with Sql.
class CliMonitor : public CliFixture {
  protected:
    void SetUp() override {
        // The pattern matches every GET. The target is recorded before the lookup, so requests for
        // missing pages are counted too; those get a 404 with an HTML body.
        web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = RequestTarget(req);
            // The handler runs inside the server while the test thread calls Page and
            // SortedRequests, so pages and requests are only touched under this mutex.
            std::lock_guard lock(mutex);
            requests.push_back(target);
            const auto it = pages.find(target);
            if (it == pages.end()) {
                res.status = 404;
                res.set_content("<html><body>not here</body></html>", "text/html");
            } else {
                res.set_content(it->second, "text/html");
            }
        });
        web.Start();
        cli.SetEnv("http_proxy=" + web.Url(""));
        // The first run lays out the install folder and its database.
        Ok({"list"});
    }

    // Runs statements on the install folder's database, or reads the rows a query returns.
    std::vector<std::string> Sql(const std::string& sql) { return SqlRows(Database(), sql); }

    // Adds a page or replaces an earlier body for the same target.
    void Page(const std::string& target, const std::string& body) {
        std::lock_guard lock(mutex);
        pages[target] = body;
    }

    // Copies under the lock, then sorts, so the test does not depend on the order of concurrent
    // requests. The list keeps growing across runs within one test.
    std::vector<std::string> SortedRequests() {
        std::lock_guard lock(mutex);
        std::vector<std::string> asked = requests;
        std::sort(asked.begin(), asked.end());
        return asked;
    }

    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::vector<std::string> requests;
    // Declared after the mutex and maps its handler uses, so it is destroyed before them.
    FakeServer web{8};
};

TEST_F(CliMonitor, ExportWritesTheTableAndFailsOnAPathItCannotWrite) {
    // The Temp row sets only MSN and a note that contains a comma. The Main row sets only
    // Monitoring.
    Sql("INSERT INTO [Temp] (URL, MSN, Notes) VALUES('www.a.com', 12, 'cheap, short');"
        "INSERT INTO [Main] (URL, Monitoring) VALUES('b.net', 1)");
    const std::string header =
        "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Total,Yahoo,DMOZ,LookSmart,"
        "RegAvailable,ExpiryDate,Monitoring,Notes\r\n";

    const std::string temp = dir.file("temp.csv");
    EXPECT_EQ(Ok({"export", "--table", "Temp", temp}), "");
    // Classic format: cells after the first are joined by ", ", unset figures print -1, an empty
    // ExpiryDate prints as a space, Monitoring 0 prints No, and the note is quoted because of its
    // comma.
    EXPECT_EQ(ReadFile(temp), header +
                                  "www.a.com, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , "
                                  "No, \"cheap, short\"\r\n");
    const std::string main = dir.file("main.csv");
    // The table name is matched without regard to case, and Monitoring 1 prints Yes.
    Ok({"export", "--table", "main", main});
    EXPECT_EQ(ReadFile(main),
              header + "b.net, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , Yes,  \r\n");

    // Other columns only when asked for, after the 16.
    Sql("INSERT INTO [DomainFacts] (URL, Status) VALUES('www.a.com', 'redemption')");
    const std::string chosen = dir.file("chosen.csv");
    Ok({"export", "--table", "Temp", "--columns", "status, Registrar", chosen});
    // The header loses its trailing "\r\n" and gains the two extra columns in catalogue spelling.
    // "status" is given in lower case, and Registrar has no value, so it prints a space.
    EXPECT_EQ(ReadFile(chosen), header.substr(0, header.size() - 2) + ",Status,Registrar\r\n" +
                                    "www.a.com, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  "
                                    ", No, \"cheap, short\", redemption,  \r\n");

    // A file inside folders that do not exist cannot be created, which is a run failure (exit 1)
    // and not a usage error.
    const std::string nowhere = dir.file("no/such/folder/out.csv");
    const CliResult failed = cli.Run({"export", "--table", "Temp", nowhere});
    EXPECT_EQ(failed.exitCode, 1) << Describe(failed);
    EXPECT_EQ(failed.err, "kestrova-cli: cannot write " + nowhere + "\n");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case is a usage error: exit 2 and this message at the start of stderr.
    const std::vector<Case> usage{
        {{"export", temp}, "export needs --table Temp or --table Main"},
        {{"export", "--table", "Other", temp}, "--table must be Temp or Main"},
        {{"export", "--table", "Temp"}, "export takes one file"},
        {{"export", "--table", "Temp", "--columns", "Status,Size", temp}, "unknown column 'Size'"},
        {{"export", "--table", "Temp", "--format", "tsv", temp},
         "--format must be classic or rfc4180"},
        {{"update", "--table", "Main"}, "update needs at least one domain"},
        {{"update", "www.a.com"}, "update needs --table Temp or --table Main"},
        {{"monitor", "extra"}, "unexpected argument extra"},
        {{"regcheck", "extra"}, "unexpected argument extra"},
    };
    for (const Case& c : usage) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        // rfind(…, 0) == 0 is a prefix test; text may follow the message.
        EXPECT_EQ(run.err.rfind("kestrova-cli: " + c.message + "\n", 0), 0u);
    }
}

TEST_F(CliMonitor, ExportReplacesAFileOnlyWithForceAndNeverADatabase) {
    // The note starts with '=' so that the rfc4180 export below shows how such text is escaped.
    Sql("INSERT INTO [Temp] (URL, Notes) VALUES('www.a.com', '=1+2')");
    const std::string csv = dir.file("out.csv");
    std::ofstream(csv, std::ios::binary) << "keep me";
    // Without --force an existing file is refused (exit 1) and its bytes are left as they were.
    const CliResult refused = cli.Run({"export", "--table", "Temp", csv});
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    EXPECT_EQ(refused.err, "kestrova-cli: " + csv + " exists; --force replaces it\n");
    EXPECT_EQ(ReadFile(csv), "keep me");

    // In rfc4180 format cells have no space after the commas, the space standing for an empty
    // ExpiryDate is quoted, and the note gains a leading apostrophe.
    Ok({"export", "--table", "Temp", "--force", "--format", "rfc4180", csv});
    EXPECT_EQ(ReadFile(csv),
              "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Total,Yahoo,DMOZ,LookSmart,"
              "RegAvailable,ExpiryDate,Monitoring,Notes\r\n"
              "www.a.com,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,\" \",No,'=1+2\r\n");

    // A pipe takes the lines as they come, without --force.
    EXPECT_EQ(Ok({"export", "--table", "Temp", "--format", "rfc4180", "/dev/stdout"}),
              ReadFile(csv));

    // The database the command works on, even with --force.
    const CliResult own = cli.Run({"export", "--table", "Temp", "--force", Database()});
    EXPECT_EQ(own.exitCode, 1) << Describe(own);
    EXPECT_EQ(own.err,
              "kestrova-cli: " + Database() + " is a database; an export never replaces one\n");
    // Even with --force, the database path is refused, and the Temp row is still there afterwards.
    EXPECT_EQ(Sql("SELECT URL FROM Temp"), std::vector<std::string>{"www.a.com"});
}

TEST_F(CliMonitor, RegcheckMarksTempFromTheRegistrarsAnswers) {
    std::ofstream(InstallFolder() + "/services.ini")
        << "[Services]\nRegistrarBase=http://registrar.test/\n";
    Sql("INSERT INTO [Temp] (URL) VALUES('www.free.com'), ('www.gone.com')");
    // A page whose input holds the domain marks the row free (1); the "is taken" page marks it 0.
    Page("registrar.test/domains/Register.asp?SLD=free&&TLD=com",
         "<html><body><input value=\"free.com\"></body></html>");
    Page("registrar.test/domains/Register.asp?SLD=gone&&TLD=com",
         "<html><body>gone.com is taken</body></html>");

    const CliResult run = cli.Run({"regcheck"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // Exactly one registrar request per Temp row.
    EXPECT_EQ(SortedRequests().size(), 2u);
    EXPECT_EQ(Sql("SELECT URL || ':' || RegAvailable FROM [Temp] ORDER BY URL"),
              (std::vector<std::string>{"www.free.com:1", "www.gone.com:0"}));
}

TEST_F(CliMonitor, MonitorAndUpdateWriteTheEnginesFiguresIntoTheirTables) {
    // Engines with Directory=0 get a link-count query and directory engines get a listed query,
    // both on the host lower(Name).test with !K standing for the domain. The Main row has only MSN
    // (5) and Yahoo (0) set.
    Sql("UPDATE [Engines] SET QueryLinkTo='http://' || lower(Name) || '.test/link?q=!K', "
        "SearchFor='Results: ', SearchForNum=1, LinkToResPos=0 WHERE Directory=0;"
        "UPDATE [Engines] SET QueryListed='http://' || lower(Name) || '.test/listed?q=!K', "
        "ListedSearchFor='Listed:' WHERE Directory<>0;"
        "INSERT INTO [Main] (URL, MSN, Yahoo, Monitoring) VALUES('www.watch.com', 5, 0, 1);"
        "INSERT INTO [Temp] (URL) VALUES('www.temp.com')");
    // The ten engine figures of a table, joined by commas, in the same order as the expected rows
    // below.
    const std::string figures =
        "SELECT MSN||','||Google||','||AOL||','||Altavista||','||Hotbot||','||AllTheWeb||','||"
        "Alexa||','||Yahoo||','||DMOZ||','||LookSmart FROM ";
    Page("msn.test/link?q=www.watch.com", "<html><body>Results: 1,234 pages</body></html>");
    Page("yahoo.test/listed?q=www.watch.com", "<html><body>Listed: yes</body></html>");

    const CliResult monitor = cli.Run({"monitor"});
    ASSERT_EQ(monitor.exitCode, 0) << Describe(monitor);
    // Monitor requested only MSN and Yahoo, the two engines whose Main figures were set; the other
    // eight stay -1.
    EXPECT_EQ(SortedRequests(), (std::vector<std::string>{"msn.test/link?q=www.watch.com",
                                                          "yahoo.test/listed?q=www.watch.com"}));
    // "1,234" is stored as 1234, and finding "Listed:" stores 1 for Yahoo.
    EXPECT_EQ(Sql(figures + "[Main]"), std::vector<std::string>{"1234,-1,-1,-1,-1,-1,-1,1,-1,-1"});

    // All ten engines, for the row as stored; pages without a count or a listing give 0.
    Page("msn.test/link?q=www.temp.com", "<html><body>Results: 77 pages</body></html>");
    // The domain is given in upper case and still matches the stored row. All ten engines are
    // asked, so there are 2 + 10 = 12 requests in all; the nine pages that 404 give 0 and MSN
    // gives 77.
    const CliResult update = cli.Run({"update", "--table", "Temp", "WWW.TEMP.COM"});
    ASSERT_EQ(update.exitCode, 0) << Describe(update);
    EXPECT_EQ(SortedRequests().size(), 12u);
    EXPECT_EQ(Sql(figures + "[Temp]"), std::vector<std::string>{"77,0,0,0,0,0,0,0,0,0"});

    // The domain is only in Temp, so updating it in Main fails with exit 1.
    const CliResult missing = cli.Run({"update", "--table", "Main", "www.temp.com"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "kestrova-cli: not in Main: www.temp.com\n");
}
