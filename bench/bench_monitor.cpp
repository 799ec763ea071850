// Monitoring of 10,000 rows of Main with 100 threads against a local engine that answers at
// once: the rows measured per second from the start to the end of the batch, the flush of the
// 10,000 update commands it queues, and the peak memory of the process.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "BenchServer.h"
#include "BenchSupport.h"
#include "ScratchInstallFolder.h"
#include "app/CVexmoorDoc.h"
#include "jobs/CInternetSession.h"

namespace {

// Measures how fast the document's monitoring pass fills 10,000 Main rows using 100 threads
// against an in-process HTTP server. main creates a scratch install folder, starts the server and
// a new document, and points the MSN engine's link query at the server. It then inserts rows
// d0.com to d9999.com with Monitoring set and publishes the document through g_doc. The benchmark
// starts monitoring and polls until the document is idle. It then times Handle1124 separately and
// checks that each row's MSN equals the number in its URL.
constexpr int kRows = 10000;
constexpr int kThreads = 100;

// The engine's link-query page: the count is the row's number ("d<number>.com").
class QuickEngine {
  public:
    QuickEngine() {
        server_.set_keep_alive_max_count(1000000);
        server_.set_keep_alive_timeout(5);
        server_.Get("/link", [](const httplib::Request& req, httplib::Response& res) {
            std::string domain = req.get_param_value("q");
            // Strips the leading "d" and the trailing ".com": for q=d42.com, size 7 gives
            // substr(1, 2), which is "42", so the page reports 42 results.
            const std::string number = domain.substr(1, domain.size() - 5);
            res.set_content(
                "<html>\r\n<head><title>links</title></head>\r\n<body>\r\n<p>Results: " + number +
                    " pages</p>\r\n</body>\r\n</html>\r\n",
                "text/html");
        });
    }
    bool Start() { return server_.Start(); }
    const bench::BenchServer& Server() const { return server_; }

  private:
    // A hundred clients connecting at once, each keeping its connection.
    bench::BenchServer server_{kThreads + 16, 256};
};

using bench::PeakKilobytes;

using bench::Seconds;

CVexmoorDoc* g_doc = nullptr;
long g_baselineKb = 0;

void BM_Monitor10000Rows(benchmark::State& state) {
    CDomainDatabase& db = *g_doc->DomainDB();
    double flushSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        g_doc->StartMonitoring();
        // The batch counts as done only once the document is not busy and no job is live; the 500
        // µs poll adds up to about that much to the measured time.
        while (g_doc->IsBusy() || g_doc->LiveJobs() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        state.SetIterationTime(Seconds(start));

        const auto flushStart = std::chrono::steady_clock::now();
        // The queued update commands are flushed outside the iteration time, so rows/s excludes
        // them and flush_ms reports them on their own.
        g_doc->Handle1124();
        flushSeconds += Seconds(flushStart);
        // Mirrors the server's parsing: substr('d42.com', 2, 2) is '42', so a row counts only when
        // its MSN came from its own answer.
        const int measured =
            db.CountRows("Main", " WHERE MSN=CAST(substr(URL, 2, length(URL) - 5) AS INTEGER)");
        // Clearing MSN returns Main to its seeded state, so a later iteration must measure every
        // row again.
        db.ExecuteSQL("UPDATE [Main] SET MSN=0");
        if (measured != kRows) {
            state.SkipWithError("not every row was measured");
            break;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    // Rate counter: 10,000 rows per iteration divided by the manual iteration time.
    state.counters["rows/s"] = benchmark::Counter(kRows * iterations, benchmark::Counter::kIsRate);
    state.counters["flush_ms"] = flushSeconds * 1000 / iterations;
    state.counters["peak_MB"] = static_cast<double>(PeakKilobytes()) / 1024;
    state.counters["before_MB"] = static_cast<double>(g_baselineKb) / 1024;
}

BENCHMARK(BM_Monitor10000Rows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const bench::ScratchInstallFolder folder("monitor", kThreads);
    if (!folder.Error().empty()) {
        std::fprintf(stderr, "%s\n", folder.Error().c_str());
        return 1;
    }
    InitInternet();
    {
        QuickEngine engine;
        if (!engine.Start()) {
            std::fprintf(stderr, "cannot start the local server\n");
            return 1;
        }
        CVexmoorDoc doc(nullptr);
        ServicesConfig services;
        services.AllowPrivateAddresses = true;  // the engine listens on 127.0.0.1
        doc.SetServices(services);
        doc.OnNewDocument();
        CDomainDatabase& db = *doc.DomainDB();
        // SearchFor matches the server's "Results: " text, and the count is the number right after
        // it.
        db.ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + engine.Server().Origin() +
                      "/link?q=!K', SearchFor='Results: ', SearchForNum=1, LinkToResPos=0 "
                      "WHERE Name='MSN'");
        db.LoadEngines();
        db.ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kRows - 1) +
                      ") INSERT INTO [Main] (URL, MSN, Monitoring) "
                      "SELECT 'd' || i || '.com', 0, 1 FROM n");
        g_doc = &doc;
        // Taken after seeding, so before_MB is setup memory and peak_MB minus it approximates the
        // monitoring pass.
        g_baselineKb = PeakKilobytes();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_doc = nullptr;
    }
    return 0;
}
