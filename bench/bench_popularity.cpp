// Link popularity of 1,000 domains on 3 engines, against a local engine server whose every
// answer takes 20 ms, with 20 threads: the whole start (coordinator, measuring threads, a new
// session per domain, the result-count rule, the queued commands) until its batch ends. With 20
// requests in flight and 20 ms each, the ideal is 1,000 requests a second, 3 s for the 3,000.
// The same 3,000 addresses are then fetched by the curl command line tool with 20 parallel
// transfers in the same run, as a reference for what the client side reaches.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchServer.h"
#include "BenchSupport.h"
#include "ScratchInstallFolder.h"
#include "app/CVexmoorDoc.h"
#include "jobs/CInternetSession.h"

namespace {

constexpr int kDomains = 1000;
constexpr int kEngines = 3;
constexpr int kThreads = 20;
constexpr auto kAnswerDelay = std::chrono::milliseconds(20);
constexpr const char* kMeasuredEngines[kEngines] = {"MSN", "Google", "AOL"};

// Three engines on one host, each answering its link query with a count after 20 ms.
class EngineSite {
  public:
    EngineSite() {
        server_.set_keep_alive_max_count(100000);
        server_.set_keep_alive_timeout(5);
        const std::string page =
            "<html>\r\n<head><title>links</title></head>\r\n<body>\r\n"
            "<p>Results 1,234 pages link here</p>\r\n</body>\r\n</html>\r\n";
        server_.Get("/e(\\d)", [page](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(kAnswerDelay);
            res.set_content(page, "text/html");
        });
    }
    bool Start() { return server_.Start(); }
    std::string Template(int engine) const {
        return server_.Origin() + "/e" + std::to_string(engine) + "?q=!K";
    }
    std::string Url(int engine, const std::string& domain) const {
        std::string url = Template(engine);
        return url.replace(url.find("!K"), 2, domain);
    }

  private:
    // Every client connection stays open and holds a worker for the whole run; twenty of them
    // connect at once.
    bench::BenchServer server_{64, 128};
};

std::string Domain(int i) {
    return "www.bench-domain-" + std::to_string(i) + ".com";
}

EngineSite* g_site = nullptr;
CVexmoorDoc* g_doc = nullptr;
std::vector<double> g_jobSeconds;
std::vector<double> g_curlSeconds;

using bench::Seconds;

void BM_PopularityJob(benchmark::State& state) {
    for (auto _ : state) {
        auto record = std::make_unique<StPopularityJob>();
        record->pStrEngines.assign(std::begin(kMeasuredEngines), std::end(kMeasuredEngines));
        const auto start = std::chrono::steady_clock::now();
        g_doc->StartPopularity(std::move(record), PopularityScope::All);
        while (g_doc->IsBusy() || g_doc->LiveJobs() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        g_jobSeconds.push_back(Seconds(start));

        // Outside the timing: the commands are written, and every domain must hold its counts.
        state.PauseTiming();
        g_doc->Handle1124();
        const int measured =
            g_doc->DomainDB()->CountRows("Temp", " WHERE MSN=1234 AND Google=1234 AND AOL=1234");
        g_doc->DomainDB()->ExecuteSQL("UPDATE [Temp] SET MSN=-1, Google=-1, AOL=-1, Total=-1");
        state.ResumeTiming();
        if (measured != kDomains) {
            state.SkipWithError("not every domain was measured");
            break;
        }
    }
    state.counters["requests/s"] = benchmark::Counter(
        static_cast<double>(kDomains) * kEngines * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_CurlParallel(benchmark::State& state) {
    std::vector<std::string> urls;
    for (int i = 0; i < kDomains; ++i) {
        for (int engine = 1; engine <= kEngines; ++engine) {
            urls.push_back(g_site->Url(engine, Domain(i)));
        }
    }
    bench::TimeCurlRuns(state, urls, kThreads, "requests/s", g_curlSeconds);
}

// One batch per run; runs are repeated and the two kinds interleaved (main), so that a change
// in the machine's load falls on both.
BENCHMARK(BM_PopularityJob)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlParallel)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

using bench::Median;

// A new document in the install folder: the three engines pointed at the site, the domains in
// Temp.
bool PrepareDocument(CVexmoorDoc& doc, const EngineSite& site) {
    doc.OnNewDocument();
    CDomainDatabase& db = *doc.DomainDB();
    for (int engine = 1; engine <= kEngines; ++engine) {
        db.ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + site.Template(engine) +
                      "', SearchFor='Results ', SearchForNum=1, LinkToResPos=0 WHERE Name='" +
                      kMeasuredEngines[engine - 1] + "'");
    }
    db.LoadEngines();
    std::string insert = "INSERT INTO [Temp] (URL) VALUES ";
    for (int i = 0; i < kDomains; ++i) {
        insert += (i == 0 ? "('" : ",('") + Domain(i) + "')";
    }
    return db.ExecuteSQL(insert) == DBR_OK && db.CountRows("Temp") == kDomains;
}

}  // namespace

int main(int argc, char** argv) {
    // The engines are reached directly, whatever proxy the environment names.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    InitInternet();
    if (!bench::InitializeRepeatedInterleaved(argc, argv)) {
        return 1;
    }

    int rc = 0;
    {
        const bench::ScratchInstallFolder folder("popularity", kThreads);
        EngineSite site;
        CVexmoorDoc doc(nullptr);
        ServicesConfig services;
        services.AllowPrivateAddresses = true;  // the engine listens on 127.0.0.1
        doc.SetServices(services);
        if (!folder.Error().empty()) {
            std::fprintf(stderr, "%s\n", folder.Error().c_str());
            rc = 1;
        } else if (!site.Start()) {
            std::fprintf(stderr, "cannot start the local server\n");
            rc = 1;
        } else if (!PrepareDocument(doc, site)) {
            std::fprintf(stderr, "cannot prepare the database\n");
            rc = 1;
        } else {
            g_site = &site;
            g_doc = &doc;
            benchmark::RunSpecifiedBenchmarks();
            g_doc = nullptr;
            g_site = nullptr;
        }
    }
    benchmark::Shutdown();

    if (!g_jobSeconds.empty() && !g_curlSeconds.empty()) {
        const double requests = static_cast<double>(kDomains) * kEngines;
        const double ideal = kThreads * 1000.0 / static_cast<double>(kAnswerDelay.count());
        const double ours = Median(g_jobSeconds);
        const double curl = Median(g_curlSeconds);
        std::printf(
            "\n%d domains x %d engines, %d threads, %lld ms per answer (medians of %zu and %zu "
            "runs):\n"
            "  popularity job: %.3f s, %.0f requests/s, %.1f %% of the ideal %.0f requests/s\n"
            "  curl --parallel --parallel-max %d: %.3f s, %.0f requests/s, %.1f %% of the ideal\n"
            "  job / curl time: %.3f\n",
            kDomains, kEngines, kThreads, static_cast<long long>(kAnswerDelay.count()),
            g_jobSeconds.size(), g_curlSeconds.size(), ours, requests / ours,
            100.0 * requests / ours / ideal, ideal, kThreads, curl, requests / curl,
            100.0 * requests / curl / ideal, ours / curl);
    }
    return rc;
}
