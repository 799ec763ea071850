/*
 * Turns the outcome of each request into a failure reason and a retry verdict, and keeps per-batch
 * tallies under one mutex. Note counts successes and per-host failures and remembers hosts whose
 * names did not resolve. Skip then refuses further requests to those hosts while still counting
 * them as failures, and Lines, Failed, Succeeded and AllFailed read the totals.
 */
#include "jobs/HostFailures.h"

#include <algorithm>

#include "jobs/DomainName.h"

std::string FailureReason(const PageResult& page) {
    if (page.stopped) {
        return {};
    }
    if (!page.opened) {
        switch (page.errorCode) {
            case kErrNameNotResolved:
                return "could not resolve host";
            case kErrCannotConnect:
                return "connection refused";
            case kErrConnectionReset:
                return "connection reset";
            default:
                return page.error.empty() ? "the page could not be opened" : page.error;
        }
    }
    // The status is checked before readFailed, so a 503 answer that also broke off reports "HTTP
    // 503".
    if (page.status >= 500 || page.status == 429) {
        return "HTTP " + std::to_string(page.status);
    }
    if (page.readFailed) {
        return "the answer broke off";
    }
    return {};
}

bool RetryMaySucceed(const PageResult& page) {
    if (page.stopped) {
        return false;
    }
    if (!page.opened) {
        // Any other error of a request that did not open, such as a reset connection, may pass on
        // a second try.
        return page.errorCode != kErrNameNotResolved && page.errorCode != kErrCannotConnect;
    }
    return page.readFailed || page.status >= 500 || page.status == 429;
}

void HostFailures::Note(std::string_view url, const PageResult& page) {
    if (page.stopped) {
        return;
    }
    const std::string reason = FailureReason(page);
    std::lock_guard lock(m_cs);
    // A request with no failure reason counts as a success; a stopped one returned earlier and
    // counts as neither.
    if (reason.empty()) {
        ++m_nSucceeded;
        return;
    }
    ++m_nFailed;
    const std::string host(HostOf(url));
    Tally& tally = m_hosts[host];
    // The reason is overwritten, so a host's line shows only its latest failure.
    tally.reason = reason;
    ++tally.requests;
    if (!page.opened && page.errorCode == kErrNameNotResolved) {
        m_unresolved.insert(host);
    }
}

bool HostFailures::Skip(std::string_view url) {
    const std::string host(HostOf(url));
    std::lock_guard lock(m_cs);
    if (!m_unresolved.contains(host)) {
        return false;
    }
    ++m_nFailed;
    ++m_hosts[host].requests;
    return true;
}

std::vector<std::string> HostFailures::Lines() const {
    std::vector<std::pair<std::string, Tally>> hosts;
    {
        std::lock_guard lock(m_cs);
        // The tallies are copied under the lock, so the sort and the string building run without
        // holding it.
        hosts.assign(m_hosts.begin(), m_hosts.end());
    }
    // The stable sort keeps the map's alphabetical order among equal counts: a.com 3, b.com 3,
    // c.com 5 lists c.com, then a.com, then b.com.
    std::stable_sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) {
        return a.second.requests > b.second.requests;
    });
    std::vector<std::string> lines;
    lines.reserve(hosts.size());
    for (const auto& [host, tally] : hosts) {
        lines.push_back(host + ": " + tally.reason + ", " + std::to_string(tally.requests) +
                        (tally.requests == 1 ? " request" : " requests"));
    }
    return lines;
}

std::int64_t HostFailures::Failed() const {
    std::lock_guard lock(m_cs);
    return m_nFailed;
}

std::int64_t HostFailures::Succeeded() const {
    std::lock_guard lock(m_cs);
    return m_nSucceeded;
}

// Skipped requests count in m_nFailed, so a batch whose only requests were skips also reads as all
// failed.
bool HostFailures::AllFailed() const {
    std::lock_guard lock(m_cs);
    return m_nFailed > 0 && m_nSucceeded == 0;
}
