#pragma once
// One place that paces every request the program sends: a token bucket per host, and a window
// after a 429 or 503 answer with Retry-After in which no thread sends to that host at all.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Wait {
        kGo,       // the request may go now
        kStopped,  // the stop flag was set while waiting
        kTooLong,  // the host's Retry-After window ends later than the caller will wait
    };

    // The limiter every session shares.
    static RateLimiter& Shared();

    // Requests a minute to `host` (as HostKey gives it); 0 or less: no bucket for it (the
    // default then applies).
    void SetRate(std::string_view host, double perMinute);
    // Requests a minute to hosts without a rate of their own; 0: not paced.
    void SetDefaultRate(double perMinute);
    // Forgets every rate and window (tests and a new configuration).
    void Reset();

    // Waits for the host's turn: the end of its Retry-After window, then a token of its
    // bucket (depth one: requests to a host are at least 60/perMinute s apart, whichever
    // threads send them; the token is taken when the request goes). A set `stop` ends the wait
    // within about 20 ms. A window that ends more than `maxWindowWait` from now is not waited
    // for.
    Wait Acquire(std::string_view host, const std::atomic<int>* stop,
                 std::chrono::milliseconds maxWindowWait = std::chrono::minutes(2));

    // No request to `host` before now + delay; an earlier end of a window already set does not
    // shorten it. The delay is capped at an hour.
    void Defer(std::string_view host, std::chrono::milliseconds delay);

    // How long until a request to the host could go (its window and its bucket), without
    // taking anything: a thread with several hosts to ask picks the one ready first.
    std::chrono::milliseconds ReadyIn(std::string_view host);

    // How long until the host's window ends (0 when there is none).
    std::chrono::milliseconds WindowLeft(std::string_view host);

    // "host" or "host:port" in lower case from a URL ("https://User@Rdap.Example:8443/x" gives
    // "rdap.example:8443").
    static std::string HostKey(std::string_view url);

  private:
    struct HostState {
        double perMinute = 0;      // 0: the default rate
        Clock::time_point next{};  // the earliest start of the next request
        Clock::time_point windowEnd{};
    };

    std::mutex m_cs;
    std::map<std::string, HostState, std::less<>> m_hosts;
    double m_defaultPerMinute = 0;
};

// Backoff before retry number `attempt` (1, 2, ...): half of base * 2^(attempt-1), capped at
// `cap`, plus a random part up to the other half, so that threads that failed together do not
// come back together.
std::chrono::milliseconds BackoffDelay(int attempt, std::chrono::milliseconds base,
                                       std::chrono::milliseconds cap);
