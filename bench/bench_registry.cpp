// The registry check against ten local RDAP servers, each answering after 20 ms and allowing
// 3,000 requests a minute: 2,000 domains through the real job with 20 threads, throughput
// against the 500 a second the limits allow, and the servers' arrival times checked for any
// request that came early. Then the DNS screen over 10,000 names against a DNS server on
// 127.0.0.1, against a plain UDP client that blasts the same queries at the same server.
//
//     build/bench/bench_registry

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchServer.h"
#include "BenchSupport.h"
#include "FakeDnsServer.h"
#include "ScratchInstallFolder.h"
#include "app/CVexmoorDoc.h"
#include "jobs/CInternetSession.h"
#include "jobs/DnsScreen.h"
#include "jobs/RateLimiter.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Seconds;

// Ten servers at 3,000 a minute each allow 10 × 3000 / 60 = 500 requests a second in all. That is
// the figure the measured rate is compared with.
constexpr int kServers = 10;
constexpr int kDomains = 2000;
constexpr int kThreads = 20;
constexpr int kPerMinute = 3000;
constexpr auto kLatency = std::chrono::milliseconds(20);
constexpr int kDnsNames = 10000;

// One local RDAP server and the times its handler saw each request. The handler appends to
// arrivals and the main thread reads it after the run, so the mutex guards every access.
struct RdapServer {
    std::unique_ptr<bench::BenchServer> server;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
};

// The smallest gap between two requests in a row at one server, and how many requests came
// early: beyond the allowance of the one-second window that ends at their arrival (50 for
// 3,000 a minute; the server's handler stamps the time, so its own scheduling adds noise).
void Gaps(std::vector<Clock::time_point> arrivals, double& smallestMs, int& early) {
    // Handlers stamp times in whatever order their threads run, so this copy is sorted before gaps
    // and windows are measured. The vector is taken by value, so the caller's list stays unsorted.
    std::sort(arrivals.begin(), arrivals.end());
    // 3000 / 60 = 50 requests is the most one server may see inside any one-second window.
    const std::size_t allowance = kPerMinute / 60;
    std::size_t first = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (i > 0) {
            // smallestMs and early are only ever lowered or raised, never reset. Called once per
            // server with the same variables, they end up covering all servers.
            smallestMs = std::min(
                smallestMs,
                std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
        }
        // first marks the oldest arrival still less than one second before arrivals[i]. It only
        // moves forward, so the pass is linear. Example: with 51 arrivals inside 0.9 s, at i = 50
        // first stays 0, the window holds 51 > 50, and one request counts as early.
        while (arrivals[i] - arrivals[first] >= std::chrono::seconds(1)) {
            ++first;
        }
        if (i - first + 1 > allowance) {
            ++early;
        }
    }
}

// Starts the servers, writes a bootstrap file that maps one suffix to each, and loads kDomains
// names into Temp. It then runs the check until the document is idle. It returns 0 only when each
// name caused one request, every row ended available and no server saw an early request.
int RdapRun(const std::string& folder) {
    std::vector<std::unique_ptr<RdapServer>> servers;
    std::string bootstrap = "{\"services\":[";
    for (int k = 0; k < kServers; ++k) {
        auto entry = std::make_unique<RdapServer>();
        entry->server = std::make_unique<bench::BenchServer>(32, 128);
        // self points into the heap-allocated entry, which stays at the same address when the
        // unique_ptr is moved into servers. The handler can therefore use it while servers lives.
        RdapServer* self = entry.get();
        entry->server->Get("/domain/(.+)", [self](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(self->mutex);
                self->arrivals.push_back(Clock::now());
            }
            // The 20 ms latency is slept outside the lock, so concurrent requests at one server
            // are not serialised by the mutex.
            std::this_thread::sleep_for(kLatency);
            // The run passes only when each of these 404 answers ends as RegAvailable=1 in Temp.
            res.status = 404;
            res.set_content("{\"errorCode\":404}", "application/rdap+json");
        });
        if (!entry->server->Start()) {
            std::fprintf(stderr, "cannot start a local RDAP server\n");
            return 1;
        }
        // Server k serves the suffix tk. For k = 1 the entry is [["t1"],["<origin>/"]], and a
        // comma precedes every entry after the first.
        bootstrap += std::string(k > 0 ? "," : "") + "[[\"t" + std::to_string(k) + "\"],[\"" +
                     entry->server->Origin() + "/\"]]";
        servers.push_back(std::move(entry));
    }
    bootstrap += "]}";
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before SetServices is given its path.
    std::ofstream(folder + "/bench-bootstrap.json") << bootstrap;

    CVexmoorDoc doc(nullptr);
    doc.OnNewDocument();
    ServicesConfig services;
    services.RdapBootstrap = folder + "/bench-bootstrap.json";
    services.RdapPerMinute = kPerMinute;
    doc.SetServices(services);
    // The recursive CTE counts i from 0 to kDomains - 1 and inserts 'name' || i || '.t' || (i %
    // kServers). For example, i = 1234 gives name1234.t4, so each of the ten servers gets 200
    // names.
    doc.DomainDB()->ExecuteSQL(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kDomains - 1) +
        ") INSERT INTO [Temp] (URL) SELECT 'name' || i || '.t' || (i % " +
        std::to_string(kServers) + ") FROM n");

    RegistryCheckRequest request;
    request.dnsScreen = false;  // every name goes to its RDAP server
    std::string error;
    // The clock starts after all setup, so only the check itself is timed.
    const auto start = Clock::now();
    // Any count other than kDomains means not every name was taken up, and the run stops with the
    // error text.
    if (doc.StartRegistryCheck(request, error) != kDomains) {
        std::fprintf(stderr, "the check did not start: %s\n", error.c_str());
        return 1;
    }
    while (doc.IsBusy() || doc.LiveJobs() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = Seconds(start);
    // This runs after the timer has stopped, so its cost is not part of the measured rate.
    doc.Handle1124();
    const int available = doc.DomainDB()->CountRows("Temp", " WHERE RegAvailable=1");

    std::size_t requests = 0;
    double smallestMs = 1e9;
    int early = 0;
    for (auto& entry : servers) {
        std::lock_guard lock(entry->mutex);
        requests += entry->arrivals.size();
        Gaps(entry->arrivals, smallestMs, early);
    }
    const double allowed = kServers * kPerMinute / 60.0;
    const double rate = kDomains / seconds;
    std::printf("RDAP: %d domains, %d servers (%d ms, %d/min each), %d threads\n", kDomains,
                kServers, static_cast<int>(kLatency.count()), kPerMinute, kThreads);
    std::printf("  %.2f s, %.0f domains/s = %.1f %% of the %.0f/s the limits allow\n", seconds,
                rate, 100.0 * rate / allowed, allowed);
    std::printf(
        "  requests %zu, available %d, smallest gap at a server %.2f ms (pace %.1f ms), "
        "early (beyond %d in one second at a server) %d\n",
        requests, available, smallestMs, 60000.0 / kPerMinute, kPerMinute / 60, early);
    // Exactly one request per domain is required: a retry or a name that was skipped fails the run
    // just as an early request does.
    return requests == kDomains && available == kDomains && early == 0 ? 0 : 1;
}

// The yardstick: a plain UDP client that keeps `window` queries in flight and counts replies.
double RawQueries(const std::string& address, const std::vector<std::string>& names, int window) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1))));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const auto start = Clock::now();
    std::size_t sent = 0;
    std::size_t received = 0;
    unsigned char buffer[1500];
    while (received < names.size()) {
        // Queries are sent until window of them are unanswered, so at most window are in flight,
        // matching the screen's maxInFlight.
        while (sent < names.size() && sent - received < static_cast<std::size_t>(window)) {
            // The 12-byte DNS header: the query index as the 16-bit ID, high byte first, then
            // flags 0x0100 asking for recursion. It declares one question and no answer, authority
            // or additional records.
            std::vector<unsigned char> query = {static_cast<unsigned char>(sent >> 8),
                                                static_cast<unsigned char>(sent),
                                                1,
                                                0,
                                                0,
                                                1,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0};
            std::string_view name = names[sent];
            // Each dot-separated label goes out as its length byte followed by its bytes. For
            // example, n3-3.example becomes 4 n3-3 7 example.
            while (!name.empty()) {
                const auto dot = name.find('.');
                const std::string_view label = name.substr(0, dot);
                query.push_back(static_cast<unsigned char>(label.size()));
                query.insert(query.end(), label.begin(), label.end());
                name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
            }
            // The zero byte ends the name, then QTYPE 2 (NS) and QCLASS 1 (IN) follow as
            // big-endian 16-bit values.
            query.insert(query.end(), {0, 0, 2, 0, 1});
            ::send(fd, query.data(), query.size(), 0);
            ++sent;
        }
        pollfd wait{fd, POLLIN, 0};
        // If nothing arrives within one second, the loop stops and the rate is taken from the
        // replies that came.
        if (::poll(&wait, 1, 1000) <= 0) {
            break;  // a reply lost: count what came
        }
        if (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            ++received;
        }
    }
    const double seconds = Seconds(start);
    ::close(fd);
    return received / seconds;
}

// The fake server answers NXDOMAIN when the name's second character is '0' and a delegation
// otherwise. The names are n<i % 10>-<i>.example, so every tenth name is NXDOMAIN, and the run
// passes only when the other 9,000 come back delegated.
int DnsRun() {
    FakeDnsServer server([](const std::string& name) {
        return name[1] == '0' ? FakeDnsServer::Reply::kNxDomain : FakeDnsServer::Reply::kDelegated;
    });
    std::vector<std::string> names;
    for (int i = 0; i < kDnsNames; ++i) {
        names.push_back("n" + std::to_string(i % 10) + "-" + std::to_string(i) + ".example");
    }
    DnsScreenOptions options;
    options.servers = server.Address();
    DnsScreen screen(options);
    std::vector<double> screenRates;
    std::vector<double> rawRates;
    int delegated = 0;
    // Each round times the screen and then the raw client back to back, and the medians of three
    // rounds are compared. delegated keeps only the last round's count.
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        const auto verdicts = screen.Screen(names, nullptr);
        screenRates.push_back(kDnsNames / Seconds(start));
        delegated =
            static_cast<int>(std::count(verdicts.begin(), verdicts.end(), DnsVerdict::kDelegated));
        // The raw client gets the screen's own maxInFlight as its window, so the printed ratio
        // compares equal concurrency.
        rawRates.push_back(RawQueries(server.Address(), names, options.maxInFlight));
    }
    const double screenRate = bench::Median(screenRates);
    const double rawRate = bench::Median(rawRates);
    std::printf("DNS screen: %d names, %d in flight, median of 3\n", kDnsNames,
                options.maxInFlight);
    std::printf(
        "  %.0f names/s; raw UDP client on the same server %.0f/s (ratio %.2f); "
        "delegated %d of %d\n",
        screenRate, rawRate, screenRate / rawRate, delegated, kDnsNames);
    // kDnsNames * 9 / 10 = 9,000 of 10,000.
    return delegated == kDnsNames * 9 / 10 ? 0 : 1;
}

}  // namespace

// The scratch folder must exist before RdapRun writes its bootstrap file into it. Both runs are
// made even if the first fails, and the exit code is 1 when either one did.
int main() {
    const bench::ScratchInstallFolder folder("registry", kThreads);
    if (!folder.Error().empty()) {
        std::fprintf(stderr, "%s\n", folder.Error().c_str());
        return 1;
    }
    InitInternet();
    const int rdap = RdapRun(folder.Path());
    const int dns = DnsRun();
    return rdap != 0 || dns != 0 ? 1 : 0;
}
