/*
 * Keeps one HostState per host key in a mutex-guarded map that every thread reaches through
 * Shared(). SetRate, Acquire and Defer create entries on first use, and only Reset drops them.
 * Acquire loops: under the lock it decides whether to go, give up, or sleep until a time point. It
 * then sleeps without the lock and looks again, so a window or token taken meanwhile by another
 * thread is seen next round. BackoffDelay uses no shared state.
 */
#include "jobs/RateLimiter.h"

#include <algorithm>
#include <random>
#include <thread>

namespace {

// Each sleep slice is at most this long, so a set stop flag is noticed within about 20 ms.
constexpr auto kStopPoll = std::chrono::milliseconds(20);
constexpr auto kLongestWindow = std::chrono::hours(1);

// Sleeps until `until` or until the stop flag is set; false when stopped.
bool SleepUntil(RateLimiter::Clock::time_point until, const std::atomic<int>* stop) {
    while (true) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
            return false;
        }
        const auto now = RateLimiter::Clock::now();
        if (now >= until) {
            return true;
        }
        std::this_thread::sleep_for(std::min<RateLimiter::Clock::duration>(until - now, kStopPoll));
    }
}

}  // namespace

RateLimiter& RateLimiter::Shared() {
    // The function-local static is built on the first call, and that initialization is
    // thread-safe.
    static RateLimiter limiter;
    return limiter;
}

void RateLimiter::SetRate(std::string_view host, double perMinute) {
    std::lock_guard lock(m_cs);
    auto it = m_hosts.find(host);
    if (it == m_hosts.end()) {
        it = m_hosts.emplace(std::string(host), HostState()).first;
    }
    // A negative rate is stored as 0, which makes the host use the default rate.
    it->second.perMinute = std::max(0.0, perMinute);
}

void RateLimiter::SetDefaultRate(double perMinute) {
    std::lock_guard lock(m_cs);
    m_defaultPerMinute = std::max(0.0, perMinute);
}

void RateLimiter::Reset() {
    std::lock_guard lock(m_cs);
    m_hosts.clear();
    // Reset also drops every window and next-request time, because whole entries are removed.
    m_defaultPerMinute = 0;
}

RateLimiter::Wait RateLimiter::Acquire(std::string_view host, const std::atomic<int>* stop,
                                       std::chrono::milliseconds maxWindowWait) {
    while (true) {
        Clock::time_point until;
        {
            std::lock_guard lock(m_cs);
            auto it = m_hosts.find(host);
            if (it == m_hosts.end()) {
                it = m_hosts.emplace(std::string(host), HostState()).first;
            }
            HostState& state = it->second;
            const auto now = Clock::now();
            // The window is checked before the bucket, so no token is handed out while a window is
            // open.
            if (state.windowEnd > now) {
                // In this case the function returns at once without sleeping. For example, a
                // window 5 minutes ahead against the default 2-minute limit gives kTooLong.
                if (state.windowEnd - now > maxWindowWait) {
                    return Wait::kTooLong;
                }
                until = state.windowEnd;
            } else {
                // For example, a rate of 30 a minute gives an interval of 60/30 = 2 s, so `next`
                // becomes now + 2 s.
                const double rate = state.perMinute > 0 ? state.perMinute : m_defaultPerMinute;
                if (rate <= 0) {
                    // An unpaced host returns without setting `next`.
                    return Wait::kGo;
                }
                // The token is taken at the moment the request goes, never reserved ahead: a
                // thread that wakes late cannot squeeze the next request closer to its own.
                if (state.next <= now) {
                    state.next = now + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(60.0 / rate));
                    return Wait::kGo;
                }
                // After this sleep another thread may have taken the token, and the loop then
                // sleeps again.
                until = state.next;
            }
        }
        // Sleeping outside the lock keeps other threads and hosts from blocking on this wait.
        if (!SleepUntil(until, stop)) {
            return Wait::kStopped;
        }
    }
}

std::chrono::milliseconds RateLimiter::ReadyIn(std::string_view host) {
    std::lock_guard lock(m_cs);
    const auto it = m_hosts.find(host);
    if (it == m_hosts.end()) {
        return std::chrono::milliseconds(0);
    }
    const auto now = Clock::now();
    // The later of the window end and the next token decides. Rounding up means a wait of 0.4 ms
    // reports 1 ms, not 0.
    const auto ready = std::max(it->second.windowEnd, it->second.next);
    return ready <= now ? std::chrono::milliseconds(0)
                        : std::chrono::ceil<std::chrono::milliseconds>(ready - now);
}

void RateLimiter::Defer(std::string_view host, std::chrono::milliseconds delay) {
    // The cap is applied before adding to now, so a 3-hour delay becomes 1 hour.
    const auto capped = std::min<Clock::duration>(delay, kLongestWindow);
    std::lock_guard lock(m_cs);
    auto it = m_hosts.find(host);
    if (it == m_hosts.end()) {
        it = m_hosts.emplace(std::string(host), HostState()).first;
    }
    // The max keeps a longer window that is already set.
    it->second.windowEnd = std::max(it->second.windowEnd, Clock::now() + capped);
}

std::chrono::milliseconds RateLimiter::WindowLeft(std::string_view host) {
    std::lock_guard lock(m_cs);
    const auto it = m_hosts.find(host);
    const auto now = Clock::now();
    if (it == m_hosts.end() || it->second.windowEnd <= now) {
        return std::chrono::milliseconds(0);
    }
    return std::chrono::ceil<std::chrono::milliseconds>(it->second.windowEnd - now);
}

std::string RateLimiter::HostKey(std::string_view url) {
    // The scheme is removed only when "://" is present, so a bare "host/path" also gives "host".
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    // The path, query and fragment are cut before the '@' search, so an '@' in them is not taken
    // as user info. rfind takes the last '@'.
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = url.rfind('@'); at != std::string_view::npos) {
        url.remove_prefix(at + 1);
    }
    std::string key(url);
    // Only ASCII letters are lowered, and a port stays as written.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return key;
}

std::chrono::milliseconds BackoffDelay(int attempt, std::chrono::milliseconds base,
                                       std::chrono::milliseconds cap) {
    // Clamping keeps base << shift from overflowing on large attempts and treats attempt 0 like
    // attempt 1.
    const int shift = std::clamp(attempt - 1, 0, 20);
    const long long full = std::min<long long>(cap.count(), base.count() << shift);
    // There is one engine per thread, seeded once, so no locking is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    // For example, attempt 3 with base 1000 and cap 30000 gives full 4000 and a result of 2000
    // plus 0 to 2000 ms. The upper bound full - full/2 covers odd values.
    std::uniform_int_distribution<long long> jitter(0, std::max<long long>(0, full - full / 2));
    return std::chrono::milliseconds(full / 2 + jitter(random));
}
