// Link popularity of 1,000 domains on 3 engines, against a local engine server whose every
// answer takes 20 ms, with 20 threads: the whole start (coordinator, measuring threads, a new
// session per domain, the result-count rule, the queued commands) until its batch ends. With 20
// requests in flight and 20 ms each, the ideal is 1,000 requests a second, 3 s for the 3,000.
// The same 3,000 addresses are then fetched by the curl command line tool with 20 parallel
// transfers in the same run, as a reference for what the client side reaches.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "jobs/CInternetSession.h"

namespace {

constexpr int kDomains = 1000;
constexpr int kEngines = 3;
constexpr int kThreads = 20;
constexpr auto kAnswerDelay = std::chrono::milliseconds(20);
constexpr const char* kEngineNames[kEngines] = {"MSN", "Google", "AOL"};

// The server library listens with a backlog of 5; twenty clients connecting at once would
// overflow it. Listening again on the bound socket raises the backlog.
class WideServer : public httplib::Server {
  public:
    int BindLoopback() {
        const int port = bind_to_any_port("127.0.0.1");
        if (port > 0) {
            ::listen(svr_sock_, 128);
        }
        return port;
    }
};

// Three engines on one host, each answering its link query with a count after 20 ms.
class EngineSite {
  public:
    EngineSite() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.set_keep_alive_max_count(100000);
        server_.set_keep_alive_timeout(5);
        server_.set_tcp_nodelay(true);
        const std::string page =
            "<html>\r\n<head><title>links</title></head>\r\n<body>\r\n"
            "<p>Results 1,234 pages link here</p>\r\n</body>\r\n</html>\r\n";
        server_.Get("/e(\\d)", [page](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(kAnswerDelay);
            res.set_content(page, "text/html");
        });
        port_ = server_.BindLoopback();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~EngineSite() {
        server_.stop();
        thread_.join();
    }
    std::string Template(int engine) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/e" + std::to_string(engine) +
               "?q=!K";
    }
    std::string Url(int engine, const std::string& domain) const {
        std::string url = Template(engine);
        return url.replace(url.find("!K"), 2, domain);
    }

  private:
    WideServer server_;
    std::thread thread_;
    int port_ = -1;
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
        auto record = std::make_unique<StJob>();
        record->pStrEngines.assign(std::begin(kEngineNames), std::end(kEngineNames));
        record->nEngines = kEngines;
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
    const bench::CurlParallelRun curl(urls, kThreads);
    if (!curl.Error().empty()) {
        state.SkipWithError(curl.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool fetched = curl.Run();
        g_curlSeconds.push_back(Seconds(start));
        if (!fetched) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.counters["requests/s"] = benchmark::Counter(
        static_cast<double>(kDomains) * kEngines * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// One batch per run; runs are repeated and the two kinds interleaved (main), so that a change
// in the machine's load falls on both.
BENCHMARK(BM_PopularityJob)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlParallel)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

using bench::Median;

// An install folder of its own with one database: the three engines pointed at the site, the
// domains in Temp, 20 threads.
bool PrepareDocument(const std::string& folder, CVexmoorDoc& doc, const EngineSite& site) {
    std::string error;
    if (!PrepareInstallFolder(folder, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    g_strInstallPath = folder;
    SetSettingThreads(kThreads);
    SetSettingTimeout(10);
    doc.OnNewDocument();
    CDomainDatabase& db = *doc.DomainDB();
    for (int engine = 1; engine <= kEngines; ++engine) {
        db.ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + site.Template(engine) +
                      "', SearchFor='Results ', SearchForNum=1, LinkToResPos=0 WHERE Name='" +
                      kEngineNames[engine - 1] + "'");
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
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    char folderTemplate[] = "/tmp/kestrova-bench-popularity-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    int rc = 0;
    {
        EngineSite site;
        g_site = &site;
        CVexmoorDoc doc(nullptr);
        g_doc = &doc;
        if (PrepareDocument(folder, doc, site)) {
            benchmark::RunSpecifiedBenchmarks();
        } else {
            std::fprintf(stderr, "cannot prepare the database\n");
            rc = 1;
        }
        g_doc = nullptr;
        g_site = nullptr;
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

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
