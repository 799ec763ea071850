// Link scan of engine result pages: 1 MB with 5,000 links and 2 MB with 10,000 links, as
// ScanResultPage (scan plus all candidate checks) and as ScanLinks alone. The links mix
// "http://", "https://" and bare "www." forms, with some excluded hosts and some repeats. The
// "NoWww" pages hold no "www." at all: a scan that looked for it again after every link would
// read the rest of the page each time and fall far behind the other figures.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "jobs/Extraction.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr int kLinksPerMegabyte = 5000;
constexpr std::string_view kBlockEnd = "</p></div>\n";

// Snippet words of a result; none holds "http" or "www.".
constexpr const char* kWords[] = {"cheap",  "holiday", "rentals", "the",     "with",     "where",
                                  "which",  "house",   "harbour", "weather", "shipping", "hotels",
                                  "review", "history", "widget",  "phone",   "&amp;",    "2024",
                                  "-",      "offers",  "best",    "for",     "you",      "new"};

// One result page of about `megabytes` MB with 5,000 links per MB, ending with the body.
std::string MakeResultPage(int megabytes, bool withWww) {
    const int links = kLinksPerMegabyte * megabytes;
    const std::size_t target = kMegabyte * static_cast<std::size_t>(megabytes);
    // The page ends with a footer without links, as result pages do: the scan's pass bound
    // (passes against the text left) then never cuts off the last results.
    std::string footer = "<div id=\"footer\"><script>var pageState = {};</script>";
    while (footer.size() < 16384) {
        footer += "<p class=\"legal\">terms of use, privacy, help and feedback</p>";
    }
    footer += "</div>";
    const std::size_t perLink = (target - footer.size() - 256) / static_cast<std::size_t>(links);
    std::mt19937 random(20040307u + static_cast<unsigned>(megabytes));

    std::string page =
        "<html><head><title>results</title><link rel=\"stylesheet\" href=\"/s.css\"></head>"
        "<body><div id=\"results\">";
    for (int i = 0; i < links; ++i) {
        const std::size_t blockStart = page.size();
        // Every 20th link repeats a recent host, every 25th points to an excluded one.
        const int n = i % 20 == 19 ? i - 7 : i;
        const std::string id = std::to_string(n);
        page += "<div class=\"result\"><h3>";
        if (i % 25 == 24) {
            page += i % 2 == 0 ? (withWww ? "<a href=\"http://www.google.com/search?q=cached+"
                                          : "<a href=\"http://google.com/search?q=cached+")
                               : "<a href=\"https://ad.doubleclick.net/click;id=";
            page += id + "\">";
        } else {
            switch (n % 4) {
                case 0:
                    page += withWww ? "<a href=\"http://www.site" : "<a href=\"http://site";
                    page += id + ".com/page/" + id + ".html\">";
                    break;
                case 1:
                    page +=
                        "<a href=\"https://shop" + id + ".example-net.org/item?id=" + id + "\">";
                    break;
                case 2:
                    // A bare address in the text, no anchor.
                    page += withWww ? "<span><cite>www.blog" : "<span><cite>http://blog";
                    page += id + ".net/archive/2004</cite>";
                    break;
                default:
                    page += "<a href=\"https://news" + id + ".info/\">";
                    break;
            }
        }
        page += "Result title " + id + (n % 4 == 2 && i % 25 != 24 ? "</span>" : "</a>") +
                "</h3><p class=\"snippet\">";
        for (;;) {
            const char* word = kWords[random() % std::size(kWords)];
            if (page.size() - blockStart + std::strlen(word) + 1 + kBlockEnd.size() > perLink) {
                break;
            }
            page.append(word).push_back(' ');
        }
        if (page.size() - blockStart + kBlockEnd.size() < perLink) {
            page.append(perLink - kBlockEnd.size() - (page.size() - blockStart), ' ');
        }
        page += kBlockEnd;
    }
    page += "</div>" + footer + "</body></html>";
    return page;
}

const std::string& Page(int megabytes, bool withWww) {
    static std::map<std::pair<int, bool>, std::string> pages;
    auto [it, added] = pages.try_emplace({megabytes, withWww});
    if (added) {
        it->second = MakeResultPage(megabytes, withWww);
    }
    return it->second;
}

void BM_ScanResultPage(benchmark::State& state, bool withWww) {
    const std::string& page = Page(static_cast<int>(state.range(0)), withWww);
    const HarvestFilters filters;
    PageScan scan;
    for (auto _ : state) {
        scan = ScanResultPage(page, "engine.test", filters);
        benchmark::DoNotOptimize(scan);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
    state.counters["links"] = scan.linkCount;
    state.counters["accepted"] = static_cast<double>(scan.hosts.size());
}

void BM_ScanLinks(benchmark::State& state, bool withWww) {
    const std::string& page = Page(static_cast<int>(state.range(0)), withWww);
    const std::size_t body = FindBody(page);
    int links = 0;
    std::size_t hostBytes = 0;
    for (auto _ : state) {
        links = ScanLinks(page, body, [&](std::string_view host) { hostBytes += host.size(); });
        benchmark::DoNotOptimize(hostBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
    state.counters["links"] = links;
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

BENCHMARK_CAPTURE(BM_ScanResultPage, Mixed, true)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScanLinks, Mixed, true)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScanResultPage, NoWww, false)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScanLinks, NoWww, false)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
