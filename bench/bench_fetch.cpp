// Page fetching against a local server whose every answer takes 20 ms, the way a distant site
// would: 20 threads, each with its own session, fetch 2,000 pages. The same 2,000 addresses
// are then fetched by the curl command line tool with 20 parallel transfers, as a reference for
// what the client side can reach; the ratio of the two times is printed at the end.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "jobs/CInternetSession.h"

namespace {

constexpr int kPages = 2000;
constexpr int kThreads = 20;
constexpr auto kAnswerDelay = std::chrono::milliseconds(20);

// The server library listens with a backlog of 5: twenty clients connecting at once overflow
// it, and each dropped connection attempt costs a one-second retransmission. Listening again
// on the bound socket raises the backlog.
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

class SlowSite {
  public:
    SlowSite() {
        // Every client connection stays open and holds a worker for the whole run.
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.set_keep_alive_max_count(100000);
        server_.set_keep_alive_timeout(5);
        // Headers and body leave in separate writes; without this each answer waits for the
        // client's delayed acknowledgement.
        server_.set_tcp_nodelay(true);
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
        port_ = server_.BindLoopback();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~SlowSite() {
        server_.stop();
        thread_.join();
    }
    // kind: "p" (answered after kAnswerDelay) or "now".
    std::string Url(const char* kind, int page) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + kind + "/" +
               std::to_string(page);
    }

  private:
    WideServer server_;
    std::thread thread_;
    int port_ = -1;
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
            CInternetSession session({});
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
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(kPages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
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
    // Defaults that the command line can override (a later flag wins).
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
    SlowSite site;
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
