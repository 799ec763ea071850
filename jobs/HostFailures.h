#pragma once
// What went wrong with the outside world during one batch, host by host: which hosts failed,
// why and how often, so that the end of the batch can say so, and which hosts could not be
// resolved at all, so that the batch stops asking them. Shared by every job of the batch;
// every call may come from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "jobs/CInternetSession.h"

// Why a request failed, in words ("could not resolve host", "HTTP 501", ...); empty when it
// did not fail. A stopped request and an answer below 500 (other than 429) are no failures.
std::string FailureReason(const PageResult& page);

// True when trying the same request again may succeed: a time-out, a dropped or reset
// connection, an answer that broke off, a 5xx or 429 answer. A name that does not resolve or
// a host that refuses connections will answer the same the next time.
bool RetryMaySucceed(const PageResult& page);

class HostFailures {
  public:
    // The outcome of one request to `url`.
    void Note(std::string_view url, const PageResult& page);
    // True when the host of `url` could not be resolved earlier in this batch: the request
    // is not sent, and counts as one more failed request of that host.
    bool Skip(std::string_view url);

    // One line per failed host, most failed requests first:
    // "bing.com: could not resolve host, 90 requests".
    std::vector<std::string> Lines() const;
    std::int64_t Failed() const;
    std::int64_t Succeeded() const;
    // True when requests were made and every one failed.
    bool AllFailed() const;

  private:
    struct Tally {
        std::string reason;  // the last reason seen
        std::int64_t requests = 0;
    };
    mutable std::mutex m_cs;
    std::map<std::string, Tally, std::less<>> m_hosts;
    std::unordered_set<std::string> m_unresolved;
    std::int64_t m_nFailed = 0;
    std::int64_t m_nSucceeded = 0;
};
