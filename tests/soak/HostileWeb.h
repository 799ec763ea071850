#pragma once
// A web on 127.0.0.1 for every host name (clients reach it through http_proxy) that misbehaves
// on purpose. For each request a seeded generator picks a proper page or a fault: a slow
// trickle, a stall, a reset in the middle of the page, a server error, a redirect loop, a huge
// page, binary data or broken HTML. A thread per connection; clients may vanish at any time.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "SoakPages.h"

enum class WebFault {
    kNone,
    kSlow,
    kStall,
    kReset,
    kServerError,
    kRedirectLoop,
    kHuge,
    kBinary,
    kMalformed,
};
inline constexpr int kWebFaultKinds = 9;
const char* WebFaultName(WebFault fault);

// What a fault leaves the client with: a page that never opened, or one that broke off while
// it was read (both are logged by most jobs).
enum class FaultEffect { kNone, kOpenFails, kReadFails };

class HostileWeb {
  public:
    HostileWeb(std::uint32_t seed, SoakPages& pages);
    ~HostileWeb();
    HostileWeb(const HostileWeb&) = delete;
    HostileWeb& operator=(const HostileWeb&) = delete;

    // Listens on a free port of 127.0.0.1; false when it cannot.
    bool Start();
    // Ends every connection and waits for their threads.
    void Shutdown();
    std::string ProxyUrl() const;

    // A tag the driver sets for what is running now; the tallies below are kept per tag.
    void SetPhase(int phase) { phase_ = phase; }
    // How long a stalled answer waits at most for its client to give up.
    static constexpr int kStallCapMs = 4000;

    std::uint64_t Requests() const { return requests_; }
    std::array<std::uint64_t, kWebFaultKinds> Faults() const;
    // Requests per (phase, route).
    std::uint64_t RouteRequests(int phase, WebRoute route) const;
    // Faults of one kind with the given effect per (phase, route).
    std::uint64_t Count(int phase, WebRoute route, WebFault fault, FaultEffect effect) const;
    // Faults of one kind with the given effect, over every phase and route.
    std::uint64_t Count(WebFault fault, FaultEffect effect) const;

  private:
    struct Plan {
        WebFault fault = WebFault::kNone;
        bool early = false;  // stall or reset before any byte of the answer
        WebPage page;
        std::string location;  // redirect target
        int chunkBytes = 0;    // slow answers: bytes per chunk
        int chunkDelayMs = 0;
    };

    void AcceptLoop();
    void Serve(int fd);
    Plan Choose(std::string_view host, std::string_view pathAndQuery, WebRoute route);
    void Tally(int phase, WebRoute route, const Plan& plan);
    bool ReadHead(int fd, std::string& head);
    bool SendAll(int fd, std::string_view data);
    // Waits `ms`, or until the client closes (false then) or the web shuts down.
    bool Linger(int fd, int ms);
    void CloseConnection(int fd, bool reset);
    std::string BinaryBody(std::mt19937& rng) const;
    std::string MalformedBody(std::mt19937& rng);

    SoakPages& pages_;
    std::mutex rngMutex_;
    std::mt19937 rng_;
    std::string hugePage_;

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::mutex connMutex_;
    std::condition_variable connDone_;
    std::set<int> open_;
    int handlers_ = 0;

    std::atomic<int> phase_{0};
    std::atomic<std::uint64_t> requests_{0};
    mutable std::mutex tallyMutex_;
    std::array<std::uint64_t, kWebFaultKinds> faults_{};
    std::map<std::pair<int, int>, std::uint64_t> routeRequests_;
    // (phase, route, fault, effect) -> count
    std::map<std::tuple<int, int, int, int>, std::uint64_t> effects_;
};
