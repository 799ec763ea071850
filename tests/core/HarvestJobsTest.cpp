// Keyword searches, crawls and page tests run for real against a fake web on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "JobsFixture.h"
#include "RawReplyServer.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"

namespace {

std::unique_ptr<StHarvestJob> KeywordRequest(const std::string& keyword,
                                             std::vector<std::string> engines, int pageCount) {
    auto request = std::make_unique<StHarvestJob>();
    request->strStartAddress = "www.";
    request->strKeyword = keyword;
    request->pStrEngines = std::move(engines);
    request->nPages = pageCount - 1;
    return request;
}

// Same offset as for keyword jobs: a pageCount of 2 stores 1, which crawls the start page and then
// the hosts found on it, as the crawl tests below show.
std::unique_ptr<StHarvestJob> CrawlRequest(const std::string& address, int pageCount) {
    auto request = std::make_unique<StHarvestJob>();
    request->strStartAddress = address;
    request->nPages = pageCount - 1;
    return request;
}

// Reads the whole file as raw bytes through the stream buffer; used to inspect the log the jobs
// write.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// rfind(prefix, 0) can match only at position 0, so this counts the items that start with the
// prefix.
int CountIf(const std::vector<std::string>& items, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        items.begin(), items.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

}  // namespace

class HarvestJobs : public JobsFixture {
  protected:
    // The base fixture's setup must run first, because the engine rows edited here live in its
    // database.
    void SetUp() override {
        JobsFixture::SetUp();
        // Points MSN at the fake web with paging: !K takes the keyword and !X the page start,
        // which begins at 11 and rises by 10, giving the first=11, first=21 and first=31 addresses
        // served below.
        Sql("UPDATE [Engines] SET Site='engine-one.test', "
            "Query='http://engine-one.test/search?q=!K', "
            "QueryNext='http://engine-one.test/search?q=!K&first=!X', Xstart=11, Xstep=10 "
            "WHERE Name='MSN'");
        // An empty QueryNext leaves this engine with its first page only.
        Sql("UPDATE [Engines] SET Site='engine-two.test', "
            "Query='http://engine-two.test/find?p=!K', QueryNext='' WHERE Name='Yahoo'");
        // The edited rows take effect only once the engines are loaded again.
        ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    }
};

TEST_F(HarvestJobs, KeywordSearchPagesThroughResultsOnEveryEngine) {
    Page("engine-one.test", "/search?q=old+cars%26vans",
         ResultPage({"http://www.alpha-one.com/page.html", "https://www.gamma.net/",
                     "http://engine-one.test/more", "http://www.google.com/x",
                     "http://beta-two.org/a?b", "http://www.alpha-one.com/again"}));
    Page("engine-one.test", "/search?q=old+cars%26vans&first=11",
         ResultPage({"http://www.delta.com/"}));
    // This empty page ends the paging, so the first=31 page and its host are never reached.
    Page("engine-one.test", "/search?q=old+cars%26vans&first=21", ResultPage({}));
    Page("engine-one.test", "/search?q=old+cars%26vans&first=31",
         ResultPage({"http://www.never-reached.com/"}));
    Page("engine-two.test", "/find?p=old+cars%26vans", ResultPage({"http://www.epsilon.org/"}));

    // Five pages asked for on the first engine, one on the second; the result list joins the hosts
    // of both.
    doc->StartFindDomains(KeywordRequest("old cars&vans", {"MSN", "Yahoo"}, 5));
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(FlushAndList(),
              (std::vector<std::string>{"beta-two.org", "www.alpha-one.com", "www.delta.com",
                                        "www.epsilon.org", "www.gamma.net"}));
    // Three pages of the first engine: the third had no links, so paging stopped there.
    EXPECT_EQ(CountIf(Requests(), "engine-one.test/"), 3);
    EXPECT_EQ(CountIf(Requests(), "engine-two.test/"), 1);
    // Once the batch is done the progress shows zero again.
    EXPECT_EQ(doc->ProgressText(), " Progress: 0 %");
    // The front end was asked at least once to flush what the jobs queued.
    EXPECT_GE(frontEnd.flushRequests.load(), 1);
    // A second search while none runs starts at once.
    doc->StartFindDomains(KeywordRequest("old cars&vans", {"Yahoo"}, 1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CountIf(Requests(), "engine-two.test/"), 2);
}

TEST_F(HarvestJobs, PageIncludingKeepsOnlyHostsWhosePagesContainTheText) {
    Page("engine-one.test", "/search?q=cars",
         ResultPage({"http://www.match.com/", "http://www.nomatch.com/", "http://www.scripted.com/",
                     "http://www.missing.com/"}));
    // The page bodies are the raw text the job fetches; only hosts whose body holds "vintage" are
    // kept.
    Page("www.match.com", "/", "<html><body><p>We sell vintage cars</p></body></html>");
    Page("www.nomatch.com", "/", "<html><body><p>Nothing old here</p></body></html>");
    // The text inside a script still counts, so the match is on the markup as fetched, not on what
    // a browser would show.
    Page("www.scripted.com", "/",
         "<html><body><script>document.write('Only vintage stock');</script></body></html>");
    // www.missing.com answers 404 "not here": fetched, but without the text.

    auto request = KeywordRequest("cars", {"MSN"}, 1);
    request->strPageIncluding = "vintage";
    doc->StartFindDomains(std::move(request));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{"www.match.com", "www.scripted.com"}));
    // The rows shown to the front end are the same hosts as those written.
    EXPECT_EQ(frontEnd.Rows(), (std::vector<std::string>{"www.match.com", "www.scripted.com"}));
}

TEST_F(HarvestJobs, CrawlFollowsNewHostsToItsDepthOnce) {
    Page("www.start.test", "/",
         ResultPage({"http://www.aaa-one.com/", "http://www.bbb-two.com/",
                     "http://blog.start.test/", "http://www.aaa-one.com/other"}));
    Page("www.aaa-one.com", "/",
         ResultPage({"http://www.ccc-three.com/", "http://www.bbb-two.com/"}));
    Page("www.bbb-two.com", "/", ResultPage({"http://www.aaa-one.com/"}));
    Page("www.ccc-three.com", "/", ResultPage({"http://www.ddd-four.com/"}));

    doc->StartFindDomains(CrawlRequest("www.start.test", 2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{"www.aaa-one.com", "www.bbb-two.com",
                                                        "www.ccc-three.com"}));
    const auto requests = Requests();
    EXPECT_EQ(CountIf(requests, "www.start.test/"), 1);
    EXPECT_EQ(CountIf(requests, "www.aaa-one.com/"), 1);  // each host crawled once per batch
    EXPECT_EQ(CountIf(requests, "www.bbb-two.com/"), 1);
    EXPECT_EQ(CountIf(requests, "www.ccc-three.com/"), 0);  // found at the last level, not crawled
}

TEST_F(HarvestJobs, CrawlSubJobsNeverRunAboveTheThreadCap) {
    // At most two fetches may run at once during this batch.
    SetSettingThreads(2);
    std::vector<std::string> links;
    for (int i = 0; i < 12; ++i) {
        links.push_back("http://www.crawl-host" + std::to_string(i) + ".com/");
    }
    // The hub links twelve hosts, each of which a crawl at depth 2 fetches once.
    Page("www.hub.test", "/", ResultPage(links));
    std::atomic<int> inFlight{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 12; ++i) {
        Page("www.crawl-host" + std::to_string(i) + ".com", "/", ResultPage({}));
    }
    // Slow hosts, so that the crawls overlap unless the cap holds them back.
    web.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
        // Counts the requests running now; peak keeps the highest count ever seen.
        const int now = ++inFlight;
        int seen = peak.load();
        // On failure compare_exchange_weak reloads seen with the current peak, so the loop ends
        // once the peak stored is at least now.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        --inFlight;
        // Unhandled lets the normal routes serve the page after the wait.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    doc->StartFindDomains(CrawlRequest("www.hub.test", 2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FlushAndList().size(), 12u);
    // The hub's own request counts too; any overlap beyond two fetches would push the peak above
    // 2.
    EXPECT_LE(peak.load(), 2);
}

TEST_F(HarvestJobs, StopEndsTheBatchAtOnceAndALateJobDoesNotEndTheNextBatch) {
    web.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
        // Only the slow search is held back, long past the end of this test's checks.
        if (req.target.find("slow") != std::string::npos) {
            web.Pause(std::chrono::seconds(10));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Page("engine-one.test", "/search?q=slow", ResultPage({"http://www.late.com/"}));
    Page("engine-two.test", "/find?p=quick", ResultPage({"http://www.quick.com/"}));

    doc->StartFindDomains(KeywordRequest("slow", {"MSN"}, 1));
    // Time for the job to be inside its transfer before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Stop returns with the batch ended, while the held request is still waiting.
    doc->Stop();
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_EQ(doc->ProgressText(), " Progress: stoped ");

    // A new batch starts at once; the stopped job, aborted in its transfer, counts for nothing.
    doc->StartFindDomains(KeywordRequest("quick", {"Yahoo"}, 1));
    // The limit is shorter than the held answer, so this batch must end on its own job alone.
    ASSERT_TRUE(WaitIdle(std::chrono::seconds(5)));
    EXPECT_EQ(FlushAndList(), std::vector<std::string>{"www.quick.com"});
}

TEST_F(HarvestJobs, AConnectionDroppedMidPageKeepsWhatCameAndLogsTheRead) {
    // The reply claims 100000 bytes but sends a few, then resets: one whole link, then a cut-off
    // one.
    RawReplyServer broken(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
        "<html><body>\n<a href=\"http://www.before-cut.com/\">x</a>\n<a href=\"http://www.",
        RawReplyServer::Ending::kReset);
    // The raw server is reached directly, not through a proxy named in the environment.
    unsetenv("http_proxy");
    // The query points at the raw server, and the engines are loaded again so the change is used.
    Sql("UPDATE [Engines] SET Query='" + broken.Url("/s?q=!K") + "' WHERE Name='MSN'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);

    doc->StartFindDomains(KeywordRequest("x", {"MSN"}, 1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FlushAndList(), std::vector<std::string>{"www.before-cut.com"});
    const std::string log = ReadFile(dir.file("log.dat"));
    // The log must start with the read's exception line; rfind with position 0 tests the start
    // only.
    EXPECT_EQ(log.rfind(" Exception in ReadString of CSearchDomains   ", 0), 0u) << log;
}

TEST_F(HarvestJobs, LeavingTheDatabaseStopsTheBatchAndDropsItsResults) {
    web.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
        if (req.target.find("slow") != std::string::npos) {
            // Holds the search's answer so that the database is changed while the job still runs.
            web.Pause(std::chrono::milliseconds(300));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Page("engine-one.test", "/search?q=slow", ResultPage({"http://www.old-db.com/"}));
    doc->StartFindDomains(KeywordRequest("slow", {"MSN"}, 1));
    // Time for the job to start before the database is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string other = dir.file("DB/Other.mdb");
    std::filesystem::copy_file(dir.file("Vexmoor.md"), other);
    ASSERT_TRUE(doc->OnOpenDocument(other));
    // Opening another file leaves no job running and nothing queued from the old batch.
    EXPECT_EQ(doc->LiveJobs(), 0);
    EXPECT_TRUE(FlushAndList().empty());
}
