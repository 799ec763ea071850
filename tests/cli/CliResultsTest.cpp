// Results of kestrova-cli reach the database or the user hears why: a database step that
// fails (another program holds the file) prints one line and exits 1, and a find that is
// ended by a signal, or killed, has written what it found so far.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "RequestTarget.h"
#include "SqlRows.h"
#include "WriteLock.h"

namespace {

std::string ResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><body>\n";
    for (const std::string& link : links) {
        page += "<p><a href=\"" + link + "\">a result</a></p>\n";
    }
    return page + "</body></html>\n";
}

}  // namespace

// A search engine on 127.0.0.1 whose first result page answers at once and whose second
// answers only after half a minute: a find of two pages that is still running.
class CliResults : public CliFixture {
  protected:
    void SetUp() override {
        web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = RequestTarget(req);
            {
                std::lock_guard lock(mutex);
                requests[target] = std::chrono::steady_clock::now();
            }
            if (target == kSecondPage) {
                web.Pause(std::chrono::seconds(30));
                res.set_content(ResultPage({"http://www.too-late.com/"}), "text/html");
                return;
            }
            res.set_content(ResultPage({"http://www.lapsed-one.com/", "http://old-two.net/"}),
                            "text/html");
        });
        web.Start();
        cli.SetEnv("http_proxy=" + web.Url(""));
        Ok({"engines", "MSN", "--query", "http://engine.test/search?q=!K", "--query-next",
            "http://engine.test/search?q=!K&first=!X", "--xstart", "11", "--xstep", "10"});
    }

    // How long ago the second page was asked for (negative: not yet).
    double SecondPageAskedSeconds() {
        std::lock_guard lock(mutex);
        const auto it = requests.find(kSecondPage);
        if (it == requests.end()) {
            return -1;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second).count();
    }

    std::vector<std::string> Temp() {
        return SqlRows(Database(), "SELECT URL FROM Temp ORDER BY URL");
    }

    const std::vector<std::string> kFind{"find", "--keyword", "cars", "--engines",
                                         "MSN",  "--pages",   "2"};
    const std::vector<std::string> kFirstPageHosts{"old-two.net", "www.lapsed-one.com"};
    static constexpr const char* kSecondPage = "engine.test/search?q=cars&first=11";

    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> requests;
    FakeServer web{8};
};

TEST_F(CliResults, ASignalStopsTheFindAndWhatItFoundIsWritten) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Ok({"clear"});
        {
            std::lock_guard lock(mutex);
            requests.clear();
        }
        const CliResult run = cli.RunAndSignal(
            kFind, [this] { return SecondPageAskedSeconds() >= 0; }, signal);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_NE(run.err.find("\nkestrova-cli: stopped\n"), std::string::npos) << run.err;
        EXPECT_EQ(Temp(), kFirstPageHosts);
    }
}

TEST_F(CliResults, ALongFindWritesWhatItFoundEveryFewSeconds) {
    // Killed outright four seconds into the wait for the second page: the first page's hosts
    // were written while the batch ran, not only at its end.
    const CliResult run = cli.RunAndSignal(
        kFind, [this] { return SecondPageAskedSeconds() >= 4; }, SIGKILL);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << Describe(run);
    EXPECT_EQ(Temp(), kFirstPageHosts);
}

TEST_F(CliResults, ADatabaseAnotherProgramHoldsIsWaitedForThenReported) {
    { std::ofstream(dir.file("in.txt")) << "www.a.com\nwww.b.com\n"; }
    Ok({"import-file", dir.file("in.txt")});
    Ok({"move-to-monitoring", "www.b.com"});
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"clear"}, "cannot clear Temp: database is locked"},
        {{"move-to-monitoring", "--all"}, "cannot move the domains to Main: database is locked"},
        {{"delete", "--table", "Temp", "www.a.com"},
         "cannot delete the domains from Temp: database is locked"},
        {{"return-up", "www.b.com"}, "cannot move the domains to Temp: database is locked"},
        {{"import-file", dir.file("in.txt")},
         "the import of " + dir.file("in.txt") + " failed: database is locked"},
    };
    WriteLock other(Database());
    for (const Case& c : cases) {
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "kestrova-cli: " + c.line + "\n");
    }
    // The filter's rule pass, before its network tests.
    const CliResult filter = cli.Run({"filter", "--remove-start", "www"});
    EXPECT_EQ(filter.exitCode, 1) << Describe(filter);
    EXPECT_NE(filter.err.find("kestrova-cli: the filter's rules stopped at a database error: "
                              "database is locked\n"),
              std::string::npos)
        << filter.err;
    // A find's results that cannot be written before the program ends are reported lost.
    const CliResult find = cli.Run({"find", "--keyword", "cars", "--engines", "MSN"});
    EXPECT_EQ(find.exitCode, 1) << Describe(find);
    EXPECT_NE(find.err.find("\nkestrova-cli: 2 results could not be written to Vexmoor.mdb and "
                            "are lost: database is locked\n"),
              std::string::npos)
        << find.err;
    other.Release();
    // Nothing changed while the file was held.
    EXPECT_EQ(Temp(), std::vector<std::string>{"www.a.com"});
    EXPECT_EQ(SqlRows(Database(), "SELECT URL FROM Main"), std::vector<std::string>{"www.b.com"});
}
