/*
 * Wraps CInternetSession::GetRaw in a bounded retry loop. WorthRetrying decides whether an answer
 * earns another try. An answer with Retry-After is retried at once, while any other is followed by
 * a BackoffDelay sleep. That sleep runs in 20 ms slices, so the stop flag can cut it short.
 */
#include "jobs/PoliteFetch.h"

#include <thread>

#include "jobs/RateLimiter.h"

namespace {

// A null `stop` just sleeps the full delay. Otherwise the function returns false as soon as the
// flag is nonzero.
bool SleepFor(std::chrono::milliseconds delay, const std::atomic<int>* stop) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
    }
    return true;
}

}  // namespace

bool WorthRetrying(const PageResult& page) {
    if (page.stopped) {
        return false;
    }
    if (!page.opened) {
        // An unresolved name is final. Any other failure to open is retried.
        return page.errorCode != kErrNameNotResolved;
    }
    return page.readFailed || page.status == 429 || page.status >= 500;
}

PageResult GetPolitely(CInternetSession& session, const std::string& url,
                       const std::vector<std::string>& headers, const RetryPolicy& policy,
                       const std::atomic<int>* stop, std::size_t maxBytes, int* tries) {
    PageResult page;
    // Attempt 0 is the first try, so maxRetries 3 allows up to 4 GetRaw calls.
    for (int attempt = 0;; ++attempt) {
        page = session.GetRaw(url, headers, maxBytes);
        if (tries != nullptr) {
            ++*tries;
        }
        // `tries` is counted before this check, so it includes the try that is returned.
        if (attempt >= policy.maxRetries || !WorthRetrying(page)) {
            return page;
        }
        if (page.retryAfterSeconds > 0) {
            // The limiter holds every request to the host until the window ends; the next
            // try waits there.
            if (std::chrono::seconds(page.retryAfterSeconds) > policy.longestRetryAfter) {
                return page;
            }
            continue;
        }
        // The first retry uses BackoffDelay(1). With the default policy that is between 500 and
        // 1000 ms.
        if (!SleepFor(BackoffDelay(attempt + 1, policy.backoffBase, policy.backoffCap), stop)) {
            // A stop during the backoff returns the last answer, marked as stopped.
            page.stopped = true;
            return page;
        }
    }
}
