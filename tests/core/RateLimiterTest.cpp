// The shared rate limiter: pacing per host across threads, Retry-After windows that hold every
// thread back, Stop ending a wait, and polite retries against a server on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "jobs/PoliteFetch.h"
#include "jobs/RateLimiter.h"
#include "support/FakeServer.h"

namespace {

// The test servers listen on 127.0.0.1, which a session reaches only when allowed to.
SessionOptions LoopbackOptions() {
    SessionOptions options;
    options.allowPrivateAddresses = true;
    return options;
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Uses the steady clock, so changes to the wall clock cannot stretch or shrink a measured wait.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// A server whose path "/n" answers with the replies given in order (then 200), logging when
// each request arrived.
class ScriptedServer {
  public:
    struct Reply {
        int status;
        std::string retryAfter;  // empty: no header
    };
    // The handler runs on server threads, hence the lock. Request n gets replies_[n-1], and once
    // the script runs out every request gets a plain 200 with no header.
    explicit ScriptedServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
        server_.Get("/n", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            arrivals_.push_back(Clock::now());
            // The index is taken under the same lock as the push, so two requests that arrive at
            // once never get the same reply.
            const std::size_t i = arrivals_.size() - 1;
            const Reply reply = i < replies_.size() ? replies_[i] : Reply{200, ""};
            res.status = reply.status;
            if (!reply.retryAfter.empty()) {
                res.set_header("Retry-After", reply.retryAfter);
            }
            // Every reply, error or not, carries the same small RDAP-typed body.
            res.set_content("{}", "application/rdap+json");
        });
        server_.Start();
    }
    std::string Url() const { return server_.Url("/n"); }
    // Returns a copy taken under the lock, so a test can read the arrivals while handlers may
    // still be appending.
    std::vector<Clock::time_point> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

  private:
    std::vector<Reply> replies_;
    std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
    // Declared last, so server_ is destroyed first, while replies_, mutex_ and arrivals_ that its
    // handler uses still exist.
    FakeServer server_;
};

class RateLimiterTest : public ::testing::Test {
  protected:
    // Shared() is one limiter for the whole process, so Reset on both sides keeps rates and
    // windows from leaking into the next test.
    void SetUp() override { RateLimiter::Shared().Reset(); }
    void TearDown() override { RateLimiter::Shared().Reset(); }
};

}  // namespace

// HostKey lowercases the host and keeps its port, dropping scheme, user, path and query. A bare
// name comes back unchanged.
TEST(RateLimiterRules, HostKeysAndBackoff) {
    EXPECT_EQ(RateLimiter::HostKey("https://User@Rdap.Example:8443/domain/x?y"),
              "rdap.example:8443");
    EXPECT_EQ(RateLimiter::HostKey("http://127.0.0.1:9/"), "127.0.0.1:9");
    EXPECT_EQ(RateLimiter::HostKey("rdap.example"), "rdap.example");
    // The full delay doubles from the base per attempt, up to the cap, and the result lies between
    // half of it and all of it. For example, attempt 4 gives 100<<3 = 800, so 400..800 ms; attempt
    // 6 gives 3200, capped to 2000, so 1000..2000 ms.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        const auto delay = BackoffDelay(attempt, milliseconds(100), milliseconds(2000));
        const long long full = std::min<long long>(2000, 100LL << (attempt - 1));
        EXPECT_GE(delay.count(), full / 2) << attempt;
        EXPECT_LE(delay.count(), full) << attempt;
    }
}

TEST_F(RateLimiterTest, RequestsToAHostAreSpacedAcrossThreads) {
    RateLimiter& limiter = RateLimiter::Shared();
    // A rate of 600 per minute is one request every 100 ms.
    limiter.SetRate("paced.test", 600);  // one every 100 ms
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::vector<std::thread> threads;
    const auto begin = Clock::now();
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                // Three threads each take two grants, so the six grants must come out one spacing
                // apart whatever thread asks.
                ASSERT_EQ(limiter.Acquire("paced.test", nullptr), RateLimiter::Wait::kGo);
                std::lock_guard lock(mutex);
                starts.push_back(Clock::now());
            }
        });
    }
    // Another host is not held up by the paced one.
    const auto other = Clock::now();
    // free.test has no rate set, so its grant comes at once, even while the paced host's threads
    // wait.
    EXPECT_EQ(limiter.Acquire("free.test", nullptr), RateLimiter::Wait::kGo);
    EXPECT_LT(MsSince(other), 50);
    for (auto& thread : threads) {
        thread.join();
    }
    std::sort(starts.begin(), starts.end());
    ASSERT_EQ(starts.size(), 6u);
    // Each time is taken after its grant, perhaps late on a busy machine, so the i-th earliest
    // of them is no earlier than the i-th grant: i spacings after the first.
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // Using 95 ms rather than 100 leaves slack for clock rounding. The fifth later start, for
        // example, must be at least 475 ms after begin.
        EXPECT_GE(std::chrono::duration_cast<milliseconds>(starts[i] - begin).count(),
                  95 * static_cast<long>(i))
            << i;
    }
}

TEST_F(RateLimiterTest, WindowsHoldEveryThreadAndStopEndsTheWait) {
    RateLimiter& limiter = RateLimiter::Shared();
    limiter.Defer("busy.test", milliseconds(300));
    limiter.Defer("busy.test", milliseconds(100));  // a shorter window does not shorten it
    // Right after both calls, more than 200 of the 300 ms are still left, which shows the longer
    // window stands.
    EXPECT_GT(limiter.WindowLeft("busy.test").count(), 200);
    const auto start = Clock::now();
    EXPECT_EQ(limiter.Acquire("busy.test", nullptr), RateLimiter::Wait::kGo);
    // Acquire sleeps through the remaining window. 290 ms allows for the time already spent before
    // start.
    EXPECT_GE(MsSince(start), 290);

    // A 30 s window means only the stop flag can end the next wait within the test's limit.
    limiter.Defer("busy.test", std::chrono::seconds(30));
    std::atomic<int> stop{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stop = 1;
    });
    const auto waited = Clock::now();
    // Acquire watches the flag while it waits and returns kStopped soon after it turns 1, not when
    // the window ends.
    EXPECT_EQ(limiter.Acquire("busy.test", &stop), RateLimiter::Wait::kStopped);
    EXPECT_LT(MsSince(waited), 1000);
    stopper.join();
    // The nearly 30 s left in the window exceeds the 1000 ms cap, so Acquire answers kTooLong
    // instead of waiting.
    EXPECT_EQ(limiter.Acquire("busy.test", nullptr, milliseconds(1000)),
              RateLimiter::Wait::kTooLong);
}

TEST_F(RateLimiterTest, RetryAfterIsHonouredByEveryThread) {
    // The first request gets 429 with Retry-After of 2 seconds. Every later request gets 200.
    ScriptedServer server({{429, "2"}});
    CInternetSession session{LoopbackOptions()};
    // A second session shares nothing with the first but the limiter, so its wait can come only
    // from the host's window.
    CInternetSession other{LoopbackOptions()};
    RetryPolicy policy;
    // A 10 ms backoff base means any delay near 2 s must come from Retry-After, not from backoff.
    policy.backoffBase = milliseconds(10);
    int tries = 0;
    std::thread second;
    PageResult page;
    {
        const auto start = Clock::now();
        // A second thread asks while the window is open: it must wait for it too.
        second = std::thread([&] {
            // Polls until the 429 has opened the window, giving up after 2 s. The GetRaw that
            // follows must then be held by that same window.
            while (RateLimiter::Shared().WindowLeft(RateLimiter::HostKey(server.Url())).count() ==
                       0 &&
                   MsSince(start) < 2000) {
                std::this_thread::sleep_for(milliseconds(5));
            }
            other.GetRaw(server.Url(), {});
        });
        page = GetPolitely(session, server.Url(), {}, policy, nullptr, 1 << 20, &tries);
    }
    second.join();
    EXPECT_EQ(page.status, 200);
    // Two tries: the 429, then the 200 after the window.
    EXPECT_EQ(tries, 2);
    const auto arrivals = server.Arrivals();
    // Three arrivals: the 429, the retry and the other session's request.
    ASSERT_EQ(arrivals.size(), 3u);
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        // Both later requests must land at least 1950 ms after the first, which is the 2 s window
        // less 50 ms of slack.
        EXPECT_GE(std::chrono::duration_cast<milliseconds>(arrivals[i] - arrivals[0]).count(), 1950)
            << "request " << i << " came inside the Retry-After window";
    }
}

TEST_F(RateLimiterTest, RetryAfterAsADate) {
    // An HTTP date two seconds ahead (whole seconds: the window is 1 to 2 s long).
    char date[64];
    const std::time_t later = std::time(nullptr) + 2;
    std::tm tm{};
    // gmtime_r is the POSIX thread-safe form, filling tm in UTC as an HTTP date needs.
    gmtime_r(&later, &tm);
    // In the default C locale, %a and %b give the English day and month names that an HTTP date
    // uses.
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    ScriptedServer server({{503, date}});
    CInternetSession session{LoopbackOptions()};
    const PageResult page = GetPolitely(session, server.Url(), {}, RetryPolicy(), nullptr);
    EXPECT_EQ(page.status, 200);
    const auto arrivals = server.Arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    // 950 ms is just under the shortest window (1 s) that the whole-second date allows.
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(arrivals[1] - arrivals[0]).count(), 950);
}

TEST_F(RateLimiterTest, BackoffRetriesAreBounded) {
    struct Case {
        std::vector<ScriptedServer::Reply> replies;
        int status;
        int tries;
    } cases[] = {
        {{{503, ""}}, 200, 2},                                   // 503 then 200
        {{{500, ""}, {502, ""}, {429, ""}}, 200, 4},             // three failures, then 200
        {{{500, ""}, {500, ""}, {500, ""}, {500, ""}}, 500, 4},  // gives up after 3 retries
        {{{404, ""}}, 404, 1},                                   // an answer, not a failure
    };
    // tries counts every request, the first included. Up to three retries follow a 5xx or 429,
    // while a 404 ends at once.
    for (const Case& c : cases) {
        ScriptedServer server(c.replies);
        CInternetSession session{LoopbackOptions()};
        RetryPolicy policy;
        // A 20 ms base keeps the four-try case short: at most 20 + 40 + 80 ms of backoff.
        policy.backoffBase = milliseconds(20);
        int tries = 0;
        const PageResult page =
            GetPolitely(session, server.Url(), {}, policy, nullptr, 1 << 20, &tries);
        EXPECT_EQ(page.status, c.status);
        EXPECT_EQ(tries, c.tries);
        // The server saw exactly as many requests as tries reports, so no request goes uncounted.
        EXPECT_EQ(server.Arrivals().size(), static_cast<std::size_t>(c.tries));
    }
}

TEST_F(RateLimiterTest, StopEndsABackoff) {
    ScriptedServer server({{500, ""}, {500, ""}});
    CInternetSession session{LoopbackOptions()};
    RetryPolicy policy;
    // With a 20 s base, the first retry's backoff is at least 10 s, so only the stop flag at 200
    // ms can end the call within 3 s.
    policy.backoffBase = std::chrono::seconds(20);
    std::atomic<int> stop{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(200));
        stop = 1;
    });
    const auto start = Clock::now();
    const PageResult page = GetPolitely(session, server.Url(), {}, policy, &stop);
    stopper.join();
    // A stopped call reports stopped rather than the last status it saw.
    EXPECT_TRUE(page.stopped);
    EXPECT_LT(MsSince(start), 3000);
}
