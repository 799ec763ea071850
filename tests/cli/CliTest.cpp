// kestrova-cli run as a separate program on a fresh home folder: exit codes, outputs, the
// database it leaves behind, and real searches against a fake web on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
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

namespace {

namespace fs = std::filesystem;

// Header row of list for a table: sixteen tab-separated columns, with URL first and Notes last.
const std::string kHeader =
    "URL\tMSN\tGoogle\tAOL\tAltavista\tHotbot\tAllTheWeb\tAlexa\tTotal\tYahoo\tDMOZ\tLookSmart\t"
    "RegAvailable\tExpiryDate\tMonitoring\tNotes";

// Binary mode writes the text byte for byte, with no newline translation.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads four bytes at offset as a little-endian signed 32-bit value: 07 00 00 00 gives 7. The
// caller must make sure offset + 4 is within bytes, as the settings test does by checking the size
// first.
std::int32_t IntAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Converting to unsigned char first stops a byte of 0x80 or more from sign-extending into
        // the higher bits.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

std::string ResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><head><title>results</title></head>\n<body>\n";
    for (const std::string& link : links) {
        page += "<p><a href=\"" + link + "\">a result</a></p>\n";
    }
    return page + "</body></html>\n";
}

}  // namespace

class Cli : public CliFixture {
  protected:
    // The config file that the first run writes under the test's own home folder.
    std::string ConfigFile() const { return dir.path() + "/config/Harrowfield/Vexmoor.conf"; }

    // The domains of a table, by `list`, in ascending order.
    std::vector<std::string> Urls(const std::string& table) {
        // The first line is the header and is skipped. The URL is the first tab field of each line
        // after it.
        const std::vector<std::string> lines =
            Split(Ok({"list", "--table", table, "--sort", "URL", "--asc"}), '\n');
        EXPECT_FALSE(lines.empty());
        std::vector<std::string> urls;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            urls.push_back(Split(lines[i], '\t').front());
        }
        return urls;
    }
};

TEST_F(Cli, FirstRunLaysOutTheFolderAndListsAnEmptyTemp) {
    const CliResult run = cli.Run({"list"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // An empty Temp lists as the header alone.
    EXPECT_EQ(run.out, kHeader + "\n");
    EXPECT_EQ(run.err, "");
    // The first run records the install folder it laid out in the config file.
    EXPECT_NE(ReadFile(ConfigFile()).find("InstallPath=" + InstallFolder()), std::string::npos);
    EXPECT_TRUE(fs::exists(InstallFolder() + "/DB/Vexmoor.mdb"));
    // Only a change of the settings writes sets.dat: the window's column order stays its own.
    EXPECT_FALSE(fs::exists(InstallFolder() + "/sets.dat"));
}

TEST_F(Cli, ImportFileSaysHowManyLinesItSkipped) {
    const std::string list = dir.file("hostile.txt");
    // The 1 MiB name is longer than the 253-character limit, and the next name holds \x01. The
    // literal is split after \x01 so the escape does not also swallow the hex letters "ad" that
    // follow.
    WriteFile(list, "www.kept.com\n" + std::string(1 << 20, 'x') +
                        ".com\nwww.b\x01"
                        "ad.com\n");
    const CliResult run = cli.Run({"import-file", list});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    // The two skipped lines are counted in one stderr line, and the import still exits 0.
    EXPECT_EQ(run.err,
              "kestrova-cli: 2 lines skipped: longer than 253 characters, or holding a NUL or "
              "another control character\n");
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.kept.com"}));
}

TEST_F(Cli, TempKeepsItsRowsFromCallToCallAndRowsMoveBetweenTables) {
    const std::string list = dir.file("domains.txt");
    WriteFile(list,
              "http://www.alpha-one.com/index.html\nwww.beta.net\nnot-a-domain\ngamma.org\n"
              "www.beta.net\n");
    Ok({"import-file", list});
    EXPECT_EQ(Urls("Temp"),
              (std::vector<std::string>{"gamma.org", "www.alpha-one.com", "www.beta.net"}));
    // A new row has "?" for every value not measured yet; sorting is by the database.
    const std::vector<std::string> lines = Split(Ok({"list", "--sort", "url"}), '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kHeader);
    // Worked row: after the URL come twelve "?" for MSN through RegAvailable, then " " for
    // ExpiryDate, "No" for Monitoring and " " for Notes.
    EXPECT_EQ(lines[1], "www.beta.net\t?\t?\t?\t?\t?\t?\t?\t?\t?\t?\t?\t?\t \tNo\t ");
    // Without --asc, and with the column named in lower case, the rows come out descending by URL,
    // so gamma.org is last.
    EXPECT_EQ(Split(lines[3], '\t').front(), "gamma.org");

    Ok({"delete", "--table", "Temp", "gamma.org"});
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.alpha-one.com", "www.beta.net"}));
    // One unknown domain and nothing is deleted.
    const CliResult partly = cli.Run({"delete", "--table", "Temp", "www.beta.net", "gamma.org"});
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_EQ(partly.err, "kestrova-cli: not in Temp: gamma.org\n");
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.alpha-one.com", "www.beta.net"}));

    Ok({"move-to-monitoring", "WWW.BETA.NET"});
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.alpha-one.com"}));
    EXPECT_EQ(Urls("Main"), (std::vector<std::string>{"www.beta.net"}));
    // return-up moves the row from Main back to Temp, so --all below then moves both Temp rows.
    Ok({"return-up", "www.beta.net"});
    EXPECT_EQ(Urls("Main"), (std::vector<std::string>{}));
    Ok({"move-to-monitoring", "--all"});
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{}));
    EXPECT_EQ(Urls("Main"), (std::vector<std::string>{"www.alpha-one.com", "www.beta.net"}));
    Ok({"return-up", "www.alpha-one.com"});
    Ok({"clear"});
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{}));
    EXPECT_EQ(Urls("Main"), (std::vector<std::string>{"www.beta.net"}));
}

TEST_F(Cli, UsageErrorsExitTwoWithTheDialogsMessagesAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string noStart = "Error: Starting Keyword or Address must be entered!";
    const std::vector<Case> cases{
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--bogus", "list"}, "unknown option --bogus"},
        {{"find"}, noStart},
        {{"find", "--keyword", ""}, noStart},
        {{"find", "--address", "www."}, noStart},
        {{"find", "--keyword", "cars", "--pages", "0"},
         "Please enter an integer between 1 and 10."},
        {{"find", "--keyword", "cars", "--pages", "11"},
         "Please enter an integer between 1 and 10."},
        {{"find", "--keyword", "cars", "--pages", "2x"}, "Please enter an integer."},
        {{"find", "--keyword", std::string(101, 'k')}, "Please enter no more than 100 characters."},
        {{"find", "--keyword", "cars", "--page-excluding", std::string(256, 'p')},
         "Please enter no more than 255 characters."},
        {{"find", "--keyword", "cars", "--engines", "MSN,Bing"},
         "unknown engine 'Bing' (one of MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, Alexa, "
         "Yahoo, DMOZ)"},
        {{"find", "--keyword", "cars", "--address", "www.site.com"},
         "--keyword and --address cannot be used together"},
        {{"find", "--keyword", "cars", "extra"}, "unexpected argument extra"},
        {{"list", "--table"}, "--table needs a value"},
        {{"list", "--table", "Other"}, "--table must be Temp or Main"},
        {{"list", "--sort", "Size"}, "unknown column 'Size'"},
        {{"list", "--asc"}, "--asc and --desc go with --sort"},
        {{"list", "--db", "a.mdb", "--db", "b.mdb"}, "--db is given twice"},
        {{"delete", "www.a.com"}, "delete needs --table Temp or --table Main"},
        {{"move-to-monitoring"}, "move-to-monitoring takes --all or domains"},
        {{"move-to-monitoring", "--all", "www.a.com"}, "move-to-monitoring takes --all or domains"},
        {{"return-up"}, "return-up needs at least one domain"},
        {{"import-file"}, "import-file takes one file"},
        {{"import-listing", "--days", "3"}, "--days must be 1, 7, 30 or 60"},
        {{"import-listing", "--cond2", "-4"}, "--cond2 must be 1, 2, 3, -1, -2 or -3"},
        {{"engines", "--query", "x"}, "name the engine to change"},
        {{"engines", "Google", "--xstart", "ten"}, "Please enter an integer."},
        {{"engines", "Google", "--query-linkto", std::string(256, 'q')},
         "Please enter no more than 255 characters."},
        {{"settings", "--threads", "0"}, "Please enter an integer between 1 and 100."},
        {{"settings", "--timeout", "301"}, "Please enter an integer between 1 and 300."},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        // The message may appear anywhere in stderr, followed somewhere by the usage text.
        EXPECT_NE(run.err.find("kestrova-cli: " + c.message + "\n"), std::string::npos);
        EXPECT_NE(run.err.find("usage: kestrova-cli "), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // Not even the first run's folder was laid out.
    EXPECT_FALSE(fs::exists(ConfigFile()));
    // A refused call must not create the config file or the install folder.
    EXPECT_TRUE(LaidOutNothing());
}

TEST_F(Cli, NameListsTablesAndExclusiveOptionsAreCheckedAlikeByEveryCommand) {
    // Left open because popularity also offers LookSmart, which is appended before the closing
    // parenthesis.
    const std::string engines =
        "(one of MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, Alexa, Yahoo, DMOZ";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases{
        // An empty engine list, or an empty item in one, names no engine of the search page.
        {{"find", "--keyword", "cars", "--engines", ""}, "unknown engine '' " + engines + ")"},
        {{"find", "--keyword", "cars", "--engines", " msn ,"},
         "unknown engine '' " + engines + ")"},
        {{"popularity", "--engines", "MSN,,Google"},
         "unknown engine '' " + engines + ", LookSmart)"},
        {{"list", "--sort", "URL", "--asc", "--desc"}, "--asc and --desc cannot be used together"},
        {{"delete", "--table", "other", "www.a.com"}, "--table must be Temp or Main"},
        // The table in any case passes, so the missing domain is what is said.
        {{"delete", "--table", "MAIN"}, "delete needs at least one domain"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 2);
        // rfind(..., 0) == 0 means stderr starts with the message, which is stricter than the
        // plain find in the earlier test.
        EXPECT_EQ(run.err.rfind("kestrova-cli: " + c.message + "\n", 0), 0u);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(LaidOutNothing());
}

TEST_F(Cli, FailuresExitOneWithOneLine) {
    const std::string notADatabase = dir.file("notes.mdb");
    // A text file with a database name, to show it is refused without being changed.
    WriteFile(notADatabase, "just some text, not a database\n");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"--db", notADatabase, "list"},
         "cannot open database " + notADatabase +
             ": not a Kestrova database: it is not a readable SQLite database"},
        {{"list", "--db", dir.file("missing.mdb")},
         "cannot open database " + dir.file("missing.mdb")},
        {{"--install-dir", dir.file("nowhere"), "list"},
         "the install folder " + dir.file("nowhere") + " does not exist"},
        {{"import-file", dir.file("missing.txt")}, "cannot read " + dir.file("missing.txt")},
        {{"engines", "Bing"}, "no engine named Bing"},
        {{"return-up", "www.none.com"}, "not in Main: www.none.com"},
    };
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 1);
        // Exact equality: a failure prints one line, with no usage text.
        EXPECT_EQ(run.err, "kestrova-cli: " + c.line + "\n");
        EXPECT_EQ(run.out, "");
    }
    // The file that is not a database is left as it was.
    EXPECT_EQ(ReadFile(notADatabase), "just some text, not a database\n");
}

TEST_F(Cli, EngineChangesAreSavedAndShown) {
    const std::vector<std::string> all = Split(Ok({"engines"}), '\n');
    // The header plus ten engines. The header has 13 columns, with Query at index 3 and Xstart at
    // index 5.
    ASSERT_EQ(all.size(), 11u);  // the header and the ten engines
    const std::vector<std::string> header = Split(all[0], '\t');
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(header[3], "Query");
    EXPECT_EQ(header[5], "Xstart");
    // The second line of a single-engine listing is that engine's row.
    const std::vector<std::string> before = Split(Split(Ok({"engines", "Google"}), '\n')[1], '\t');
    ASSERT_EQ(before.size(), 13u);

    // A change prints nothing.
    EXPECT_EQ(Ok({"engines", "Google", "--query", "http://x/?q=!K", "--xstart", "5"}), "");

    // The engine is looked up here by its lower-case name.
    const std::vector<std::string> shown = Split(Ok({"engines", "google"}), '\n');
    ASSERT_EQ(shown.size(), 2u);
    // The expected row is the earlier row with only Query and Xstart replaced, so any other column
    // that changed would fail the test.
    std::vector<std::string> expected = before;
    expected[3] = "http://x/?q=!K";
    expected[5] = "5";
    EXPECT_EQ(Split(shown[1], '\t'), expected);
}

TEST_F(Cli, SettingsAreShownAndWrittenToSetsDatOnlyWhenChanged) {
    // The defaults are 20 threads and a 10-second timeout. Showing them does not write sets.dat.
    EXPECT_EQ(Ok({"settings"}), "threads\t20\ntimeout\t10\n");
    EXPECT_FALSE(fs::exists(InstallFolder() + "/sets.dat"));

    EXPECT_EQ(Ok({"settings", "--threads", "7"}), "");
    std::string bytes = ReadFile(InstallFolder() + "/sets.dat");
    // Once written, the file is 332 bytes, with threads as a little-endian int at offset 68 and
    // timeout at offset 72.
    ASSERT_EQ(bytes.size(), 332u);
    EXPECT_EQ(IntAt(bytes, 68), 7);
    EXPECT_EQ(IntAt(bytes, 72), 10);
    EXPECT_EQ(Ok({"settings", "--timeout", "300"}), "");
    EXPECT_EQ(Ok({"settings"}), "threads\t7\ntimeout\t300\n");

    // A refused value changes nothing.
    EXPECT_EQ(cli.Run({"settings", "--threads", "101", "--timeout", "5"}).exitCode, 2);
    bytes = ReadFile(InstallFolder() + "/sets.dat");
    EXPECT_EQ(IntAt(bytes, 68), 7);
    EXPECT_EQ(IntAt(bytes, 72), 300);
}

// A fake web on 127.0.0.1 that every host name reaches through http_proxy.
class CliWithWeb : public Cli {
  protected:
    void SetUp() override {
        // Records every request target and answers from pages. Any target with no page gets a 404.
        web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = RequestTarget(req);
            std::string body;
            {
                // The handler runs on the server's threads while the test calls Page and Requests,
                // so all three share this lock.
                std::lock_guard lock(mutex);
                requests.push_back(target);
                const auto it = pages.find(target);
                if (it == pages.end()) {
                    res.status = 404;
                    res.set_content("<html><body>not here</body></html>", "text/html");
                    return;
                }
                body = it->second;
            }
            // "slow" is a marker body: the 30-second pause happens after the lock is released, so
            // Requests() can still be read during the wait.
            if (body == "slow") {
                web.Pause(std::chrono::seconds(30));
                body = ResultPage({"http://www.too-late.com/"});
            }
            res.set_content(body, "text/html");
        });
        web.Start();
        // http_proxy sends every host name the program asks for to the fake server.
        cli.SetEnv("http_proxy=" + web.Url(""));
    }

    void Page(const std::string& target, const std::string& body) {
        std::lock_guard lock(mutex);
        pages[target] = body;
    }
    // Returns a copy taken under the lock, so the caller never reads the vector while the handler
    // adds to it.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

    FakeServer web{8};
    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::vector<std::string> requests;
};

TEST_F(CliWithWeb, KeywordSearchPutsTheHostsOfTheResultPageIntoTemp) {
    Ok({"engines", "MSN", "--query", "http://engine.test/search?q=!K"});
    // The space in "old cars" is sent as '+' in the query string.
    Page("engine.test/search?q=old+cars",
         ResultPage({"http://www.lapsed-one.com/page.html", "http://old-two.net/"}));

    // The engine is given in lower case and is still accepted.
    const CliResult run = cli.Run({"find", "--keyword", "old cars", "--engines", "msn"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // Progress goes to stderr, which ends in a newline, and stdout stays empty.
    EXPECT_NE(run.err.find(" Progress: "), std::string::npos);
    EXPECT_TRUE(run.err.ends_with('\n')) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Requests(), (std::vector<std::string>{"engine.test/search?q=old+cars"}));
    // Only the hosts are kept: /page.html is dropped.
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"old-two.net", "www.lapsed-one.com"}));
}

TEST_F(CliWithWeb, FindWithoutEnginesSearchesMsnYahooAndAllTheWeb) {
    // Google is given a page too, so the check below shows it was never asked.
    for (const std::string engine : {"MSN", "Google", "Yahoo", "AllTheWeb"}) {
        Ok({"engines", engine, "--query", "http://" + engine + ".test/?q=!K"});
        Page(engine + ".test/?q=cars", ResultPage({"http://www.from-" + engine + ".com/"}));
    }
    Ok({"find", "--keyword", "cars"});
    std::vector<std::string> asked = Requests();
    // Sorted, because the engines are fetched concurrently and the order of requests is not fixed.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"AllTheWeb.test/?q=cars", "MSN.test/?q=cars",
                                               "Yahoo.test/?q=cars"}));
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.from-AllTheWeb.com", "www.from-MSN.com",
                                                      "www.from-Yahoo.com"}));
}

TEST_F(CliWithWeb, AddressCrawlStartsFromTheHostGiven) {
    Page("www.start.test/", ResultPage({"http://www.found.com/", "http://blog.start.test/",
                                        "http://www.found.com.ico/"}));
    const CliResult run = cli.Run({"find", "--address", "www.start.test"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // Only the start page is fetched: the found links are stored, not followed.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"www.start.test/"}));
    // A name under no top-level domain of the root zone is no candidate.
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{"www.found.com"}));
    // The summary line counts the one row added.
    EXPECT_NE(run.err.find("kestrova-cli: Done: 1 added, 0 changed, 0 deleted.\n"),
              std::string::npos)
        << run.err;
}

TEST_F(CliWithWeb, InterruptStopsTheBatchAndExitsOne) {
    Ok({"engines", "MSN", "--query", "http://slow.test/search?q=!K"});
    // The "slow" marker keeps the result page pending for 30 seconds.
    Page("slow.test/search?q=cars", "slow");
    // The signal comes while the result page is being fetched.
    const CliResult run = cli.RunAndSignal(
        {"find", "--keyword", "cars", "--engines", "MSN"}, [this] { return !Requests().empty(); },
        SIGINT);
    // SIGINT ends the run with exit 1 and a "stopped" line.
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_NE(run.err.find("\nkestrova-cli: stopped\n"), std::string::npos) << run.err;
    // Nothing was found before the signal, so Temp stays empty.
    EXPECT_EQ(Urls("Temp"), (std::vector<std::string>{}));
}
