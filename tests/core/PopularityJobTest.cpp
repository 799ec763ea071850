// Link popularity run for real: the coordinator and its measuring threads against engines and
// directories served by a fake web on 127.0.0.1.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "JobsFixture.h"
#include "RawReplyServer.h"
#include "app/Settings.h"

namespace {

// Wraps the text in a page with a body tag. The job reads such a page for its count, while an
// answer without "<body" leaves the column alone.
std::string CountPage(const std::string& text) {
    return "<html><head><title>links</title></head><body>\n<p>" + text + "</p>\n</body></html>\n";
}

// A threshold of 0 turns deletion off, and nDeleteLess is then set to 1. A positive value turns it
// on, with that value as the bound.
std::unique_ptr<StPopularityJob> Popularity(std::vector<std::string> engines, int deleteBelow = 0) {
    auto record = std::make_unique<StPopularityJob>();
    record->pStrEngines = std::move(engines);
    record->bDeleteLess = deleteBelow > 0 ? 1 : 0;
    record->nDeleteLess = deleteBelow > 0 ? deleteBelow : 1;
    return record;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The request "host/path?q=domain" split into its host and domain.
struct Asked {
    std::string host;
    std::string domain;
};

Asked Parse(const std::string& target) {
    const auto slash = target.find('/');
    const auto q = target.find("?q=");
    return {target.substr(0, slash), q == std::string::npos ? "" : target.substr(q + 3)};
}

}  // namespace

class PopularityJobs : public JobsFixture {
  protected:
    // The "!K" in each template is where the domain goes, as the recorded requests show. The
    // second directory's search text begins with "!": a page counts as listed only when "No
    // results" is absent from it.
    void SetUp() override {
        JobsFixture::SetUp();
        Engine("MSN", "http://msn.test/links?q=!K", "Results ");
        Engine("Google", "http://google.test/links?q=!K", "of about ");
        Engine("AOL", "http://aol.test/links?q=!K", "Page ");
        Sql("UPDATE [Engines] SET QueryListed='http://yahoo.test/dir?q=!K', "
            "ListedSearchFor='Category:' WHERE Name='Yahoo'");
        Sql("UPDATE [Engines] SET QueryListed='http://dmoz.test/dir?q=!K', "
            "ListedSearchFor='!No results' WHERE Name='DMOZ'");
        // The engine rows were changed with raw SQL, so they are loaded again before any job reads
        // them.
        ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    }

    // The values are pasted into the SQL statement, so names and texts passed here must not
    // contain a quote.
    void Engine(const std::string& name, const std::string& linkTo, const std::string& searchFor) {
        Sql("UPDATE [Engines] SET QueryLinkTo='" + linkTo + "', SearchFor='" + searchFor +
            "', SearchForNum=1, LinkToResPos=0 WHERE Name='" + name + "'");
    }

    void Domains(const std::vector<std::string>& domains) {
        for (const std::string& domain : domains) {
            Sql("INSERT INTO [Temp] (URL) VALUES ('" + domain + "')");
        }
    }

    // Runs a start to its end and writes what it queued.
    void Run(std::unique_ptr<StPopularityJob> record,
             PopularityScope scope = PopularityScope::All) {
        doc->StartPopularity(std::move(record), scope);
        ASSERT_TRUE(WaitIdle());
        doc->Handle1124();
    }

    // The stored values of a row's columns, read directly from the file.
    std::vector<long long> Values(const std::string& domain, const std::string& columns) {
        std::vector<long long> values;
        sqlite3* handle = nullptr;
        sqlite3_open_v2(doc->DomainDB()->DatabasePath().c_str(), &handle, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT " + columns + " FROM Temp WHERE URL=?1";
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, domain.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    values.push_back(sqlite3_column_int64(statement, c));
                }
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return values;
    }

    void ClearRequests() {
        // The fake web's handlers append to requests on their own side, so clearing it takes the
        // same lock.
        std::lock_guard lock(webMutex);
        requests.clear();
    }
};

// For alpha, "1,234" reads as 1234 and "nothing found" has a body but no count, so it is 0. "Page
// 12" gives 120, and "Category:" present lists it in the first directory. "No results" absent
// lists it in the second. The total is 1234 + 0 + 120 = 1354.
TEST_F(PopularityJobs, CountsAndListingsGoIntoTheEngineColumns) {
    Domains({"www.alpha.com", "shop.beta.net"});
    Page("msn.test", "/links?q=www.alpha.com", CountPage("Results 1,234 for alpha"));
    Page("google.test", "/links?q=www.alpha.com", CountPage("nothing found"));
    Page("aol.test", "/links?q=www.alpha.com", CountPage("Page 12 of many"));
    Page("yahoo.test", "/dir?q=www.alpha.com", CountPage("Category: Cars"));
    Page("dmoz.test", "/dir?q=alpha.com", CountPage("Cars &gt; Vintage"));
    Page("msn.test", "/links?q=shop.beta.net", CountPage("Results 7 for beta"));
    Page("google.test", "/links?q=shop.beta.net", CountPage("of about 3,000,000 pages"));
    Page("aol.test", "/links?q=shop.beta.net", "an answer without a body tag");
    Page("yahoo.test", "/dir?q=shop.beta.net", CountPage("No category"));
    // "No results" is present, so shop.beta.net counts as not listed there: 0.
    Page("dmoz.test", "/dir?q=shop.beta.net", CountPage("No results"));

    Run(Popularity({"MSN", "Google", "AOL", "Yahoo", "DMOZ"}));

    const std::string columns = "MSN,Google,AOL,Yahoo,DMOZ,Total";
    // Commas dropped; no count in a page with a body is 0; "Page" counts pages of ten. The
    // database sums the measured engine columns into Total; one never measured adds nothing.
    EXPECT_EQ(Values("www.alpha.com", columns),
              (std::vector<long long>{1234, 0, 120, 1, 1, 1234 + 0 + 120}));
    // A page without a body leaves its column alone; the directories add nothing to Total.
    EXPECT_EQ(Values("shop.beta.net", columns),
              (std::vector<long long>{7, 3000000, -1, 0, 0, 7 + 3000000}));
    const auto requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "dmoz.test/dir?q=alpha.com"), 1);
    // Five engines times two domains gives 10 requests, each asked exactly once.
    EXPECT_EQ(requests.size(), 10u);
}

// Eight domains and three counting engines. One thread asks the 2nd, 3rd and 1st engines in that
// order. With two threads the second begins at the 3rd engine, so each domain's host order shows
// which thread measured it.
TEST_F(PopularityJobs, EachThreadStartsOneEngineFurtherAndEveryDomainIsMeasuredOnce) {
    std::vector<std::string> domains;
    for (int i = 0; i < 8; ++i) {
        domains.push_back("www.d" + std::to_string(i) + ".com");
    }
    Domains(domains);
    for (const std::string& domain : domains) {
        for (const char* engine : {"msn.test", "google.test", "aol.test"}) {
            Page(engine, "/links?q=" + domain, CountPage("Results 1"));
        }
    }
    // Slow answers, so that the second thread is running before the first is through.
    web.server().set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::vector<std::string> first{"google.test", "aol.test", "msn.test"};
    const std::vector<std::string> second{"aol.test", "msn.test", "google.test"};
    // Groups the recorded targets by domain and keeps each domain's hosts in the order the
    // requests arrived.
    const auto orders = [this] {
        std::map<std::string, std::vector<std::string>> byDomain;
        for (const std::string& target : Requests()) {
            const Asked asked = Parse(target);
            byDomain[asked.domain].push_back(asked.host);
        }
        return byDomain;
    };

    // One thread: the record's engines 2nd, 3rd, 1st, for every domain.
    SetSettingThreads(1);
    Run(Popularity({"MSN", "Google", "AOL"}));
    auto byDomain = orders();
    ASSERT_EQ(byDomain.size(), domains.size());
    for (const auto& [domain, hosts] : byDomain) {
        EXPECT_EQ(hosts, first) << domain;
    }

    // Two threads: the second starts at the 3rd engine; each domain still goes to one thread.
    ClearRequests();
    SetSettingThreads(2);
    Run(Popularity({"MSN", "Google", "AOL"}));
    byDomain = orders();
    ASSERT_EQ(byDomain.size(), domains.size());
    std::set<std::vector<std::string>> seen;
    for (const auto& [domain, hosts] : byDomain) {
        EXPECT_TRUE(hosts == first || hosts == second) << domain;
        seen.insert(hosts);
    }
    // Both orders appear, so both threads took domains, and no domain mixes the two orders.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PopularityJobs, NotAnalyzedYetGoesByTheFirstEngineOnly) {
    Sql("INSERT INTO [Temp] (URL, MSN, Google) VALUES ('www.fresh.com', -1, -1)");
    Sql("INSERT INTO [Temp] (URL, MSN, Google) VALUES ('www.msn-done.com', 5, -1)");
    Sql("INSERT INTO [Temp] (URL, MSN, Google) VALUES ('www.google-done.com', -1, 7)");
    for (const char* domain : {"www.fresh.com", "www.msn-done.com", "www.google-done.com"}) {
        Page("msn.test", std::string("/links?q=") + domain, CountPage("Results 40"));
        Page("google.test", std::string("/links?q=") + domain, CountPage("of about 50"));
    }
    Run(Popularity({"MSN", "Google"}), PopularityScope::NotAnalyzed);
    EXPECT_EQ(Values("www.fresh.com", "MSN,Google"), (std::vector<long long>{40, 50}));
    EXPECT_EQ(Values("www.google-done.com", "MSN,Google"), (std::vector<long long>{40, 50}));
    EXPECT_EQ(Values("www.msn-done.com", "MSN,Google"), (std::vector<long long>{5, -1}));
    for (const std::string& target : Requests()) {
        EXPECT_EQ(target.find("msn-done"), std::string::npos) << target;
    }
    // With no engine there is nothing to go by: nothing starts.
    Run(Popularity({}), PopularityScope::NotAnalyzed);
    // The empty run sent no request. The count stays at the first run's two domains times two
    // engines.
    EXPECT_EQ(Requests().size(), 4u);
}

// The threshold is 100. low sums to 40 + 59 = 99 and is deleted, while high reaches exactly 100
// and stays. nocount is a known 0. half has one body-less page, but its 3 makes the sum known and
// below 100. unread has no count at all, so its sum is unknown and it keeps -1 in both columns.
TEST_F(PopularityJobs, LinksTotalsBelowDeletesOnAKnownSumOnly) {
    struct Case {
        std::string domain;
        std::string msn;
        std::string google;
        bool kept;
        std::vector<long long> values;  // MSN, Google when kept
    };
    const std::vector<Case> cases{
        {"www.low.com", CountPage("Results 40"), CountPage("of about 59"), false, {}},
        {"www.high.com", CountPage("Results 60"), CountPage("of about 40"), true, {60, 40}},
        // Pages read without a count: the sum is a known 0.
        {"www.nocount.com", CountPage("none"), CountPage("none"), false, {}},
        // One count read is enough to know the sum.
        {"www.half.com", "no body", CountPage("of about 3"), false, {}},
        // No count could be read at all: the sum is unknown and the domain stays.
        {"www.unread.com", "no body", "no body either", true, {-1, -1}},
    };
    for (const Case& c : cases) {
        Domains({c.domain});
        Page("msn.test", "/links?q=" + c.domain, c.msn);
        Page("google.test", "/links?q=" + c.domain, c.google);
    }
    Run(Popularity({"MSN", "Google"}, 100));
    const std::vector<std::string> left = FlushAndList();
    for (const Case& c : cases) {
        const bool kept = std::find(left.begin(), left.end(), c.domain) != left.end();
        EXPECT_EQ(kept, c.kept) << c.domain;
        if (c.kept) {
            EXPECT_EQ(Values(c.domain, "MSN,Google"), c.values) << c.domain;
        }
    }

    // Directories add nothing to the sum: with only a directory, every domain it answered for
    // is below any threshold.
    Page("yahoo.test", "/dir?q=www.high.com", CountPage("Category: Cars"));
    Page("yahoo.test", "/dir?q=www.unread.com", CountPage("none"));
    Run(Popularity({"Yahoo"}, 1));
    EXPECT_EQ(FlushAndList(), std::vector<std::string>{});
}

// Works on the stored Total alone, with no request. 4 is below 5, and the -1 of a row never
// measured is below it too. Only 5 stays, the front end reloads, and the document is not busy
// afterwards.
TEST_F(PopularityJobs, DeleteBelowTotalDeletesStoredTotalsAtOnce) {
    Sql("INSERT INTO [Temp] (URL, Total) VALUES ('www.four.com', 4)");
    Sql("INSERT INTO [Temp] (URL, Total) VALUES ('www.five.com', 5)");
    Sql("INSERT INTO [Temp] (URL) VALUES ('www.never.com')");  // Total -1
    const int reloads = frontEnd.reloads;
    doc->DeleteBelowTotal(5);
    EXPECT_EQ(FlushAndList(), std::vector<std::string>{"www.five.com"});
    EXPECT_GT(frontEnd.reloads, reloads);
    EXPECT_FALSE(doc->IsBusy());
}

TEST_F(PopularityJobs, AnEngineThatRefusesIsNotTriedAgainAndAReadErrorKeepsThePart) {
    int closedPort = 0;
    {
        // The server is destroyed at the end of this block, so its port refuses connections from
        // then on.
        RawReplyServer gone("", RawReplyServer::Ending::kClose);
        closedPort = gone.port();
    }
    // Content-Length promises 100000 bytes, but the server sends part of a body and then resets
    // the connection. The count text lies inside that part.
    RawReplyServer cut(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
        "<html><head></head><body>\n<p>of about 42 pages</p>\n<p>and then",
        RawReplyServer::Ending::kReset);
    setenv("no_proxy", "127.0.0.1", 1);
    Sql("UPDATE [Engines] SET QueryLinkTo='http://127.0.0.1:" + std::to_string(closedPort) +
        "/links?q=!K' WHERE Name='MSN'");
    Sql("UPDATE [Engines] SET QueryLinkTo='" + cut.Url("/links?q=!K") + "' WHERE Name='Google'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    Domains({"www.gone.com", "www.also-gone.com"});

    // With a threshold of 5 and every request refused, neither domain is measured, so neither is
    // deleted.
    Run(Popularity({"MSN"}, 5));
    unsetenv("no_proxy");
    // A refused connection answers the same the next time: one attempt per domain.
    const std::string log = ReadFile(dir.file("log.dat"));
    for (const std::string domain : {"www.gone.com", "www.also-gone.com"}) {
        EXPECT_NE(log.find(domain + " attempt 0"), std::string::npos) << log;
        EXPECT_EQ(log.find(domain + " attempt 1"), std::string::npos) << log;
    }
    // Never measured: not deleted, and its column keeps its value.
    EXPECT_EQ(Values("www.gone.com", "MSN"), std::vector<long long>{-1});
    // The end of the batch names the host, why and how often, and that nothing succeeded.
    const BatchOutcome outcome = doc->TakeBatchOutcome();
    // The refused host is reported once, with one request per domain: 2.
    EXPECT_EQ(outcome.failures,
              std::vector<std::string>{"127.0.0.1: connection refused, 2 requests"});
    EXPECT_TRUE(outcome.allFailed);
    EXPECT_NE(outcome.text.find("Every request failed."), std::string::npos) << outcome.text;

    setenv("no_proxy", "127.0.0.1", 1);
    // The reply is cut mid-body, but the part read already holds "of about 42". That count is
    // stored, and the read error is logged with the domain.
    Run(Popularity({"Google"}));
    unsetenv("no_proxy");
    EXPECT_EQ(Values("www.gone.com", "Google"), std::vector<long long>{42});
    EXPECT_NE(ReadFile(dir.file("log.dat"))
                  .find("www.gone.com Exception in ReadString of CLinksPopular "),
              std::string::npos);
}

// One thread asks the second, third and first engines. The third template has no "!K", so reaching
// it ends the domain's engines. The first engine is never asked, leaving -1, 8, -1 and a single
// request.
TEST_F(PopularityJobs, ATemplateWithoutKeywordEndsTheEnginesOfTheDomain) {
    SetSettingThreads(1);  // engines in the order 2nd, 3rd, 1st
    Sql("UPDATE [Engines] SET QueryLinkTo='http://aol.test/links' WHERE Name='AOL'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    Domains({"www.alpha.com"});
    Page("msn.test", "/links?q=www.alpha.com", CountPage("Results 9"));
    Page("google.test", "/links?q=www.alpha.com", CountPage("of about 8"));
    Run(Popularity({"MSN", "Google", "AOL"}));
    EXPECT_EQ(Values("www.alpha.com", "MSN,Google,AOL"), (std::vector<long long>{-1, 8, -1}));
    EXPECT_EQ(Requests(), std::vector<std::string>{"google.test/links?q=www.alpha.com"});
}

// 99999999999 is clamped to 2147483647. The SQL text after "7," is not taken as part of the count
// and no row is deleted, so all 3 remain. The doubled quote in the SQL literal stores o'hara, and
// the request encodes the quote as %27.
TEST_F(PopularityJobs, ACountIsStoredAsAClampedNumberAndNoPageTextReachesTheStatement) {
    Domains({"www.huge.com", "www.sql.com", "www.o''hara.com"});
    Page("msn.test", "/links?q=www.huge.com", CountPage("Results 99999999999 links"));
    Page("msn.test", "/links?q=www.sql.com", CountPage("Results 7,MSN=1;DELETE FROM Temp;--"));
    Page("msn.test", "/links?q=www.o%27hara.com", CountPage("Results 12 links"));  // encoded
    Run(Popularity({"MSN"}));
    EXPECT_EQ(Values("www.huge.com", "MSN"), std::vector<long long>{2147483647});
    EXPECT_EQ(Values("www.sql.com", "MSN"), std::vector<long long>{7});
    EXPECT_EQ(Values("www.o'hara.com", "MSN"), std::vector<long long>{12});
    EXPECT_EQ(FlushAndList().size(), 3u);
}
