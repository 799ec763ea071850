#pragma once
// A GET that retries politely: after a 429 or 503 it waits the server's Retry-After (the
// session has closed the host to every thread for that long), after a failure or another 5xx
// it backs off exponentially with jitter, and it gives up after a bounded number of retries.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "jobs/CInternetSession.h"

struct RetryPolicy {
    int maxRetries = 3;
    std::chrono::milliseconds backoffBase{1000};
    std::chrono::milliseconds backoffCap{30000};
    // A Retry-After longer than this is not waited for: the last answer is returned.
    std::chrono::seconds longestRetryAfter{120};
};

// The answer of the last try. `tries` (when given) counts the tries.
PageResult GetPolitely(CInternetSession& session, const std::string& url,
                       const std::vector<std::string>& headers, const RetryPolicy& policy,
                       const std::atomic<int>* stop, std::size_t maxBytes = 4u << 20,
                       int* tries = nullptr);

// Whether an answer is worth another try: no connection or a broken read (not an unknown
// host), 429, or a 5xx.
bool WorthRetrying(const PageResult& page);
