// Fetching a published list: conditional GET, a resumed transfer, errors, Stop; then the
// import of what came, as `signals import URL` does it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "FakeServer.h"
#include "FileText.h"
#include "TempDir.h"
#include "TestServices.h"
#include "app/SignalsImportRun.h"
#include "app/SignalsUpdate.h"
#include "jobs/GzipData.h"
#include "jobs/RateLimiter.h"
#include "jobs/SignalsDownload.h"
#include "jobs/WebGraphRelease.h"

namespace {

// Builds an uncompressed web-graph ranks list: the header line, then rows 1..rows where row i has
// harmonic and PageRank position i and reversed host "com.siteI". For example, RanksText(2) is the
// header plus "1\t1.5E3\t1\t0.001\tcom.site1\t1" and the same for 2. That is why a 20000-row
// import answers ccRank 777 for site777.com.
std::string RanksText(int rows) {
    std::string text = "#harmonicc_pos\t#harmonicc_val\t#pr_pos\t#pr_val\t#host_rev\t#n_hosts\n";
    for (int i = 1; i <= rows; ++i)
        text += std::to_string(i) + "\t1.5E3\t" + std::to_string(i) + "\t0.001\tcom.site" +
                std::to_string(i) + "\t1\n";
    return text;
}

// A list server: one file with an ETag and a date, ranges, If-None-Match; it logs the
// conditional and range headers of each request.
class ListServer {
  public:
    // Routes are registered before Start. The handler's logs are shared with the test thread,
    // which reads copies through Ranges and Conditions under the same mutex.
    explicit ListServer(std::string body) : m_body(std::move(body)) {
        m_server.Get("/graph/cc-main-x-domain-ranks.txt.gz",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         {
                             std::lock_guard lock(m_mutex);
                             // An absent header is logged as an empty string, so a request with no
                             // Range or no If-None-Match adds "" rather than skipping the entry;
                             // each request adds one entry to each log, in arrival order.
                             m_ranges.push_back(req.get_header_value("Range"));
                             m_conditions.push_back(req.get_header_value("If-None-Match"));
                         }
                         // Only the exact quoted tag earns a 304 with no body and no headers. Any
                         // other value, or none, gets the full response below.
                         if (req.get_header_value("If-None-Match") == kTag) {
                             res.status = 304;
                             return;
                         }
                         res.set_header("ETag", kTag);
                         res.set_header("Last-Modified", "Tue, 04 Mar 2025 10:00:00 GMT");
                         // The whole compressed body is the content. A Range request is answered
                         // from it by the server library, which is what lets a stopped transfer
                         // resume.
                         res.set_content(m_body, "application/octet-stream");
                     });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        m_server.Start();
    }
    std::string Url() const { return m_server.Url("/graph/cc-main-x-domain-ranks.txt.gz"); }
    std::string Missing() const { return m_server.Url("/missing"); }
    std::vector<std::string> Ranges() {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }
    std::vector<std::string> Conditions() {
        std::lock_guard lock(m_mutex);
        return m_conditions;
    }

    // The tag keeps its double quotes, as an ETag value does on the wire. The tests expect the
    // stored record's etag and the later If-None-Match to carry those quotes too.
    static constexpr const char* kTag = "\"v1-abc\"";

  private:
    std::string m_body;
    FakeServer m_server;
    std::mutex m_mutex;
    // One entry per request, in arrival order, so index 0 is the first transfer and back() is the
    // latest.
    std::vector<std::string> m_ranges, m_conditions;
};

}  // namespace

// Three runs on one store: a download stopped by its progress callback, a resumed one that
// imports, and a conditional one that finds nothing new.
TEST(SignalsDownload, UrlImportIsConditionalAndResumable) {
    TempDir dir;
    const std::string body = GzipData(RanksText(20000));
    ListServer server(body);
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    std::string error;
    ASSERT_TRUE(store.Open(error));

    // A transfer stopped part way keeps its bytes...
    SignalsUpdateRequest request;
    request.source = server.Url();
    // Without this flag the download refuses loopback addresses, as the last refusal test shows.
    request.allowPrivateAddresses = true;  // the test's server listens on 127.0.0.1
    // Returning false asks the update to stop. Phases other than "download" always go on, and the
    // download stops once 1000 bytes have arrived. The 20000-row gzip body is expected to be
    // larger than that, so the first run cannot finish.
    request.progress = [](const char* phase, std::uint64_t done, std::uint64_t) {
        return std::string(phase) != "download" || done < 1000;
    };
    SignalsUpdateResult result = UpdateSignals(store, request);
    EXPECT_TRUE(result.stopped);
    // A stopped transfer imports nothing; its bytes stay only as a partial file for the next run.
    EXPECT_FALSE(store.ImportOf(SignalKind::CcDomain));

    // ...and the next one asks only for the rest, of the same file.
    request.progress = nullptr;
    // With no callback the run goes to the end, continuing the partial file of the same URL.
    result = UpdateSignals(store, request);
    ASSERT_TRUE(result.ok) << result.error;
    // Exactly two requests so far. The first asked for the whole file, and the second asked for
    // "bytes=N-" with N above zero, so it did not start over.
    ASSERT_EQ(server.Ranges().size(), 2u);
    EXPECT_EQ(server.Ranges()[0], "");
    EXPECT_EQ(server.Ranges()[1].rfind("bytes=", 0), 0u) << server.Ranges()[1];
    EXPECT_NE(server.Ranges()[1], "bytes=0-");
    EXPECT_EQ(result.record.rows, 20000u);
    EXPECT_EQ(result.record.source, server.Url());
    // The Last-Modified header "Tue, 04 Mar 2025 10:00:00 GMT" is stored as the ISO form of the
    // same instant.
    EXPECT_EQ(result.record.published, "2025-03-04T10:00:00Z");
    EXPECT_EQ(result.record.etag, ListServer::kTag);
    EXPECT_EQ(store.Lookup("site777.com").ccRank, 777u);

    // The same URL again: the server says nothing changed, and nothing does.
    result = UpdateSignals(store, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.notModified);
    EXPECT_EQ(server.Conditions().back(), ListServer::kTag);
    EXPECT_EQ(store.ImportOf(SignalKind::CcDomain)->rows, 20000u);
    // Neither the completed nor the not-modified run may leave a ".part" file in the store's
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(store.Folder()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// Each failing source must yield ok == false, an error naming what failed, and no import record at
// all.
TEST(SignalsDownload, FailuresSayWhatWentWrong) {
    TempDir dir;
    ListServer server(GzipData(RanksText(10)));
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    std::string error;
    ASSERT_TRUE(store.Open(error));
    struct Case {
        std::string url, error;
    };
    const Case cases[] = {
        {server.Missing(), "404"},
        {"http://127.0.0.1:1/cc-main-x-domain-ranks.txt.gz", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        SignalsUpdateRequest request;
        request.source = c.url;
        // The kind is given, so the failure comes from the transfer and not from guessing a kind
        // from the URL.
        request.kind = SignalKind::Tranco;
        request.allowPrivateAddresses = true;
        const SignalsUpdateResult result = UpdateSignals(store, request);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_TRUE(store.Imports().empty());
    }
}

// A 429 with Retry-After pauses the host in the process-wide limiter. A short pause is waited out
// and the request retried; a pause past what the download will wait fails at once, with one
// request.
TEST(SignalsDownload, WaitsOutRetryAfterAtTheSharedLimiter) {
    struct Case {
        std::string retryAfter;
        SignalsDownloadResult::Outcome outcome;
        std::size_t requests;
    };
    const Case cases[] = {
        {"1", SignalsDownloadResult::Outcome::Complete, 2},
        {"3600", SignalsDownloadResult::Outcome::Failed, 1},  // longer than it waits for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retryAfter);
        // The limiter is shared by the whole process, so a pause left by an earlier case or test
        // would delay or fail this one.
        RateLimiter::Shared().Reset();
        TempDir dir;
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> arrivals;
        FakeServer server;
        server.Get("/top-1m.csv", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            arrivals.push_back(std::chrono::steady_clock::now());
            // Only the first arrival is refused; every later request gets the one-line list.
            if (arrivals.size() == 1) {
                res.status = 429;
                res.set_header("Retry-After", c.retryAfter);
                res.set_content("slow down", "text/plain");
                return;
            }
            res.set_content("1,example.com\n", "text/csv");
        });
        server.Start();
        SignalsDownloadRequest request;
        request.url = server.Url("/top-1m.csv");
        request.partPath = dir.file("list.part");
        request.allowPrivateAddresses = true;
        const SignalsDownloadResult result = DownloadSignalsFile(request);
        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        std::lock_guard lock(mutex);
        ASSERT_EQ(arrivals.size(), c.requests);
        if (c.requests == 2) {
            // The retry must come about one second later; 950 ms leaves room for timer rounding.
            EXPECT_GE(arrivals[1] - arrivals[0], std::chrono::milliseconds(950));
            // The part file holds only the second response's body, so the 429's text was not
            // written into it.
            EXPECT_EQ(ReadFile(request.partPath), "1,example.com\n");  // not the 429's text
        } else {
            // The error quotes the server's 3600 seconds.
            EXPECT_NE(result.error.find("3600"), std::string::npos) << result.error;
            // Every request to the host waits for the pause, a later transfer too.
            EXPECT_GT(RateLimiter::Shared().WindowLeft(RateLimiter::HostKey(request.url)),
                      std::chrono::minutes(59));
        }
    }
    RateLimiter::Shared().Reset();
}

TEST(SignalsDownload, ATrickleEndsAtTheDeadlineAndAFairPaceGoesOn) {
    using namespace std::chrono_literals;
    // The limiter is cleared first so a pause left by the Retry-After test cannot hold these
    // transfers back.
    RateLimiter::Shared().Reset();
    // 64 << 10 is 65536 bytes, one 64 KiB piece.
    constexpr std::size_t kPiece = 64 << 10;
    FakeServer server;
    // A byte every 200 ms: never a stall, and the file would take 40 s.
    server.Paced("/trickle.txt", "text/plain", 200, 1, 'x', 200ms);
    // 25 pieces of 64 KiB, one every 100 ms: 2.5 s, past the limit but at a fair pace.
    server.Paced("/steady.txt", "text/plain", 25, kPiece, 'z', 100ms);
    server.Start();
    TempDir dir;
    SignalsDownloadRequest request;
    request.partPath = dir.file("list.part");
    request.allowPrivateAddresses = true;
    // The whole-transfer limit is 1.5 s. The trickle's 200 bytes at one per 200 ms would need 40
    // s, while each single wait stays short of a stall.
    request.totalTimeoutMs = 1500;
    request.url = server.Url("/trickle.txt");
    const auto start = std::chrono::steady_clock::now();
    const SignalsDownloadResult trickle = DownloadSignalsFile(request);
    // The trickle must end near the deadline, far under its 40 s length; 20 s bounds a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(trickle.outcome, SignalsDownloadResult::Outcome::Failed);
    // The error names the 1500 ms limit in its text.
    EXPECT_NE(trickle.error.find("longer than 1500 ms"), std::string::npos) << trickle.error;

    // The trickle's partial bytes are removed so the steady file starts from zero and is not
    // resumed from them.
    std::filesystem::remove(request.partPath);
    request.url = server.Url("/steady.txt");
    const SignalsDownloadResult steady = DownloadSignalsFile(request);
    EXPECT_EQ(steady.outcome, SignalsDownloadResult::Outcome::Complete) << steady.error;
    // 25 × 65536 = 1,638,400 bytes. The steady transfer runs about 2.5 s, past the 1500 ms limit,
    // yet completes because its pace is fair.
    EXPECT_EQ(std::filesystem::file_size(request.partPath), 25 * kPiece);
    RateLimiter::Shared().Reset();
}

// Off by default: neither an address literal nor a name that resolves to the user's own
// machine is asked, and the server hears nothing.
TEST(SignalsDownload, TheUsersOwnNetworkIsRefusedUnlessAllowed) {
    // The limiter is cleared here so that only the address check can fail these downloads.
    RateLimiter::Shared().Reset();
    std::atomic<int> requests{0};
    FakeServer server;
    server.Get("/list.csv", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content("1,example.com\n", "text/csv");
    });
    server.Start();
    TempDir dir;
    const std::string literal = server.Url("/list.csv");
    std::string byName = literal;
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    for (const std::string& url : {literal, byName}) {
        SCOPED_TRACE(url);
        SignalsDownloadRequest request;
        request.url = url;
        // allowPrivateAddresses is left at its default, so both URLs must be refused before any
        // request is sent.
        request.partPath = dir.file("list.part");
        const SignalsDownloadResult result = DownloadSignalsFile(request);
        EXPECT_EQ(result.outcome, SignalsDownloadResult::Outcome::Failed);
        EXPECT_NE(result.error.find("Refused: "), std::string::npos) << result.error;
        // A refused download creates no part file.
        EXPECT_FALSE(std::filesystem::exists(request.partPath));
    }
    // The server's counter proves that neither URL sent a request.
    EXPECT_EQ(requests.load(), 0);
    RateLimiter::Shared().Reset();
}

// Release choice from the graph info JSON: the release with the latest crawl wins, whatever the
// array order. An empty expected error matches any text, so the success cases check only the id.
TEST(SignalsDownload, NewestWebGraphReleaseFromThePublishedList) {
    const std::string published =
        ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/graphinfo.json");
    struct Case {
        std::string json, id, error;
    };
    const Case cases[] = {
        {published, "cc-main-2024-25-dec-jan-feb", ""},
        // Not in order: the latest crawl decides; a name that is no plain id is passed over.
        {R"([{"id":"old","crawls":["CC-MAIN-2020-05"]},{"id":"new","crawls":["CC-MAIN-2021-04"]},
             {"id":"../../etc","crawls":["CC-MAIN-2030-01"]},{"id":7},"x"])",
         "new", ""},
        {"[]", "", "names no release"},
        {R"({"id":"cc-main-x"})", "", "not a JSON array"},
        {"<html>busy</html>", "", "not a JSON array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 40));
        std::string error;
        const auto release = NewestWebGraphRelease(c.json, error);
        EXPECT_EQ(release ? release->id : "", c.id);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The base may end with a slash or not. The flag picks the "host" folder and suffix instead of
    // "domain", and the release id appears in both the folder and the file name.
    EXPECT_EQ(WebGraphRanksUrl("http://h/g", "r-1", false),
              "http://h/g/r-1/domain/r-1-domain-ranks.txt.gz");
    EXPECT_EQ(WebGraphRanksUrl("http://h/g/", "r-1", true),
              "http://h/g/r-1/host/r-1-host-ranks.txt.gz");
}

// With no source, the update reads the release list from webGraphInfoUrl and downloads that
// release's domain ranks under webGraphDataUrl.
TEST(SignalsDownload, ImportWithoutASourceTakesTheNewestRelease) {
    TempDir dir;
    FakeServer server;
    const std::string release = "cc-main-2024-25-dec-jan-feb";
    server.Get("/graphinfo.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/graphinfo.json"),
            "application/json");
    });
    const std::string body = GzipData(RanksText(30));
    // This route is the path WebGraphRanksUrl would build for the release's domain file under the
    // "/hyperlinkgraph" base.
    server.Get("/hyperlinkgraph/" + release + "/domain/" + release + "-domain-ranks.txt.gz",
               [&](const httplib::Request&, httplib::Response& res) {
                   res.set_content(body, "application/octet-stream");
               });
    server.Start();
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    std::string error;
    ASSERT_TRUE(store.Open(error));
    SignalsUpdateRequest request;
    request.webGraphInfoUrl = server.Url("/graphinfo.json");
    request.webGraphDataUrl = server.Url("/hyperlinkgraph");
    request.allowPrivateAddresses = true;  // the fake server is on 127.0.0.1
    const SignalsUpdateResult result = UpdateSignals(store, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.release, release);
    EXPECT_EQ(result.record.kind, SignalKind::CcDomain);
    EXPECT_EQ(result.record.rows, 30u);
    EXPECT_EQ(store.Lookup("site7.com").ccRank, 7u);

    // The host ranks of the same release are not on the server; lists are no web graph.
    request.kind = SignalKind::CcHost;
    // The host kind builds the host path of the same release, which has no route here, so the
    // error carries the 404.
    EXPECT_NE(UpdateSignals(store, request).error.find("404"), std::string::npos);
    request.kind = SignalKind::Tranco;
    // Tranco with no source fails with a message, since only the web graph has a release list to
    // resolve.
    EXPECT_NE(UpdateSignals(store, request).error.find("only the web graph"), std::string::npos);
}

// The run does its work on a thread of its own. The test reads its State through Now(), and
// destroying the run must stop the transfer and join the thread.
TEST(SignalsImportRun, RunsOnItsOwnThreadAndStopsWhenDestroyed) {
    TempDir dir;
    const std::string folder = SignalsStore::FolderIn(dir.path());
    const std::string body = GzipData(RanksText(500));
    FakeServer server;
    server.Get("/whole-domain-ranks.txt.gz",
               [&body](const httplib::Request&, httplib::Response& res) {
                   res.set_content(body, "application/octet-stream");
               });
    // A transfer that never ends by itself: a few bytes at a time until the client goes.
    server.Get("/slow-domain-ranks.txt.gz",
               [&server, &body](const httplib::Request&, httplib::Response& res) {
                   res.set_chunked_content_provider(
                       "application/octet-stream",
                       [&server, &body](std::size_t offset, httplib::DataSink& sink) {
                           // Every chunk after the first waits 20 ms on the server's Pause. A
                           // false from Pause ends the provider, and with it the response.
                           if (offset > 0 && !server.Pause(std::chrono::milliseconds(20))) {
                               return false;
                           }
                           // Eight bytes per chunk, stopping before the last eight, so this
                           // response never delivers the whole body.
                           return offset + 8 < body.size() && sink.write(body.data() + offset, 8);
                       });
               });
    server.Start();
    // Polls Now() up to 1000 times at 10 ms, about 10 s, and returns the final check so a timeout
    // fails the assertion.
    const auto waitFor = [](SignalsImportRun& run, auto done) {
        for (int i = 0; i < 1000 && !done(run.Now()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done(run.Now());
    };

    // Destroyed mid-transfer, the run stops and joins its thread; the store is as it was.
    auto run = std::make_unique<SignalsImportRun>(
        folder,
        MakeSignalsRequest(TestServices(), server.Url("/slow-domain-ranks.txt.gz"), std::nullopt));
    // Wait until bytes are flowing, so that the reset below lands mid-transfer and not before it.
    ASSERT_TRUE(waitFor(*run, [](const SignalsImportRun::State& s) {
        return s.phase == "download" && s.done > 0;
    }));
    EXPECT_FALSE(run->Now().finished);
    // Destroying the run here must stop the slow transfer and join its thread; the test would hang
    // if it did not.
    run.reset();
    SignalsStore store(folder);
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    // The cut-off transfer left no import in the folder.
    EXPECT_FALSE(store.HasAny());

    // A whole file: the result once finished.
    SignalsImportRun whole(
        folder,
        MakeSignalsRequest(TestServices(), server.Url("/whole-domain-ranks.txt.gz"), std::nullopt));
    // The whole file runs to finished, and Result() then holds its record.
    ASSERT_TRUE(waitFor(whole, [](const SignalsImportRun::State& s) { return s.finished; }));
    ASSERT_TRUE(whole.Result().ok) << whole.Result().error;
    EXPECT_EQ(whole.Result().record.rows, 500u);
    EXPECT_EQ(whole.Result().record.kind, SignalKind::CcDomain);
}
