// A crawl that queues 10,000 sub-jobs: one start page linking 10,000 hosts, crawled to depth 1
// through a local server that every host name reaches as a proxy. Reports the time, the most
// job threads alive at once (the cap is the thread setting, 20) and the peak memory.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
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

constexpr int kHosts = 10000;
constexpr int kCap = 20;

std::string HubPage() {
    std::string page = "<html><head><title>hub</title></head>\n<body>\n";
    for (int i = 0; i < kHosts; ++i) {
        // Ten links a line: a page is read to at most 10,000 lines.
        page += "<a href=\"http://www.host" + std::to_string(i) + ".test/\">site</a>";
        page += i % 10 == 9 ? "\n" : " ";
    }
    return page + "</body></html>\n";
}

// Answers every request, whatever host it names: the hub for www.hub.test, a small page
// without links for every other host.
class Web {
  public:
    Web() : hub_(HubPage()) {
        server_.set_keep_alive_timeout(1);
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            if (req.target.find("www.hub.test") != std::string::npos) {
                res.set_content(hub_, "text/html");
            } else {
                res.set_content("<html><body><p>nothing here</p></body></html>", "text/html");
            }
        });
    }
    bool Start() { return server_.Start(); }
    const bench::BenchServer& Server() const { return server_; }
    std::atomic<int> requests{0};

  private:
    std::string hub_;
    // Last: stopped before what its answers use goes.
    bench::BenchServer server_{kCap + 8, 256};
};

using bench::PeakKilobytes;

CVexmoorDoc* g_doc = nullptr;
Web* g_web = nullptr;

void BM_Crawl10000SubJobs(benchmark::State& state) {
    int peakThreads = 0;
    for (auto _ : state) {
        g_web->requests = 0;
        const auto start = std::chrono::steady_clock::now();
        auto request = std::make_unique<StHarvestJob>();
        request->strStartAddress = "www.hub.test";
        request->nPages = 1;  // the start page and the hosts it links
        g_doc->StartFindDomains(std::move(request));
        while (g_doc->IsBusy() || g_doc->LiveJobs() > 0) {
            peakThreads = std::max(peakThreads, g_doc->LiveJobs());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        g_doc->Handle1124();
        if (g_web->requests != kHosts + 1 || g_doc->DomainDB()->CountRows("Temp") != kHosts) {
            state.SkipWithError("the crawl did not visit every host once");
        }
        g_doc->ClearEvaluation();
    }
    state.counters["crawls/s"] = benchmark::Counter(
        static_cast<double>(kHosts) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_threads"] = peakThreads;
    state.counters["cap"] = kCap;
    state.counters["peak_MB"] = static_cast<double>(PeakKilobytes()) / 1024;
}

BENCHMARK(BM_Crawl10000SubJobs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const bench::ScratchInstallFolder folder("crawl", kCap);
    if (!folder.Error().empty()) {
        std::fprintf(stderr, "%s\n", folder.Error().c_str());
        return 1;
    }
    InitInternet();
    {
        Web web;
        if (!web.Start()) {
            std::fprintf(stderr, "cannot start the local server\n");
            return 1;
        }
        setenv("http_proxy", web.Server().Origin().c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        CVexmoorDoc doc(nullptr);
        doc.OnNewDocument();
        g_doc = &doc;
        g_web = &web;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_doc = nullptr;
        g_web = nullptr;
    }
    return 0;
}
