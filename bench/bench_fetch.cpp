// Page fetching against a local server whose every answer takes 20 ms, the way a distant site
// would: 20 threads, each with its own session, fetch 2,000 pages. The same 2,000 addresses
// are then fetched by the curl command line tool with 20 parallel transfers, as a reference for
// what the client side can reach; the ratio of the two times is printed at the end.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchServer.h"
#include "BenchSupport.h"
#include "jobs/CInternetSession.h"

namespace {

constexpr int kPages = 2000;
constexpr int kThreads = 20;
constexpr auto kAnswerDelay = std::chrono::milliseconds(20);

class SlowSite {
  public:
    SlowSite() {
        server_.set_keep_alive_max_count(100000);
        server_.set_keep_alive_timeout(5);
        std::string page = "<html>\r\n<head><title>A small page</title></head>\r\n<body>\r\n";
        for (int i = 0; i < 8; ++i) {
            page +=
                "<p><a href=\"http://www.example-" + std::to_string(i) + ".com/\">link</a></p>\r\n";
        }
        page += "</body>\r\n</html>\r\n";
        server_.Get("/p/(\\d+)", [page](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(kAnswerDelay);
            res.set_content(page, "text/html");
        });
        // The same page at once: what the client side costs per page.
        server_.Get("/now/(\\d+)", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
    }
    bool Start() { return server_.Start(); }
    // kind: "p" (answered after kAnswerDelay) or "now".
    std::string Url(const char* kind, int page) const {
        return server_.Origin() + "/" + kind + "/" + std::to_string(page);
    }

  private:
    // Every client connection stays open and holds a worker for the whole run; twenty of them
    // connect at once.
    bench::BenchServer server_{64, 128};
};

SlowSite* g_site = nullptr;
std::vector<double> g_sessionSeconds;
std::vector<double> g_curlSeconds;

using bench::Seconds;

// kThreads threads, each with its own session, share `pages` pages; returns the failures.
int FetchWithSessions(const char* kind, int pages) {
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            SessionOptions options;
            options.allowPrivateAddresses = true;  // the yardstick's server is on 127.0.0.1
            CInternetSession session(options);
            for (int page = next++; page < pages; page = next++) {
                const PageResult result = session.ReadPage(g_site->Url(kind, page));
                if (!result.opened || result.status != 200 || result.text.empty()) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return failed;
}

void BM_FetchSessions(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int failed = FetchWithSessions("p", kPages);
        g_sessionSeconds.push_back(Seconds(start));
        if (failed > 0) {
            state.SkipWithError("some pages were not fetched");
            break;
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(kPages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_FetchSessionsInstantAnswers(benchmark::State& state) {
    constexpr int kInstantPages = 20000;
    for (auto _ : state) {
        if (FetchWithSessions("now", kInstantPages) > 0) {
            state.SkipWithError("some pages were not fetched");
            break;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(kInstantPages) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_CurlParallel(benchmark::State& state) {
    std::vector<std::string> urls;
    for (int page = 0; page < kPages; ++page) {
        urls.push_back(g_site->Url("p", page));
    }
    bench::TimeCurlRuns(state, urls, kThreads, "pages/s", g_curlSeconds);
}

// One batch per run; runs are repeated and the two kinds interleaved (main), so that a change
// in the machine's load falls on both.
BENCHMARK(BM_FetchSessions)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlParallel)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSessionsInstantAnswers)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

using bench::Median;

}  // namespace

int main(int argc, char** argv) {
    InitInternet();
    if (!bench::InitializeRepeatedInterleaved(argc, argv)) {
        return 1;
    }
    SlowSite site;
    if (!site.Start()) {
        std::fprintf(stderr, "cannot start the local server\n");
        return 1;
    }
    g_site = &site;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_site = nullptr;

    if (!g_sessionSeconds.empty() && !g_curlSeconds.empty()) {
        const double ours = Median(g_sessionSeconds);
        const double curl = Median(g_curlSeconds);
        std::printf(
            "\n%d pages, %d threads, %lld ms per answer (medians of %zu and %zu runs):\n"
            "  sessions: %.3f s, %.0f pages/s\n"
            "  curl --parallel --parallel-max %d: %.3f s, %.0f pages/s\n"
            "  sessions / curl time: %.3f\n",
            kPages, kThreads, static_cast<long long>(kAnswerDelay.count()), g_sessionSeconds.size(),
            g_curlSeconds.size(), ours, kPages / ours, kThreads, curl, kPages / curl, ours / curl);
    }
    return 0;
}
