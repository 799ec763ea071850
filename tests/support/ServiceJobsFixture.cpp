/*
 * Builds on JobsFixture by removing its proxy, so jobs reach the fake service directly, and by
 * emptying the shared rate limiter before and after each test. Answer serves the scripted queues
 * and records arrival times, all under one mutex.
 */
#include "ServiceJobsFixture.h"

#include <cstdlib>

#include "jobs/RateLimiter.h"

void ServiceJobsFixture::SetUp() {
    JobsFixture::SetUp();
    unsetenv("http_proxy");
    RateLimiter::Shared().Reset();
}

void ServiceJobsFixture::TearDown() {
    JobsFixture::TearDown();
    RateLimiter::Shared().Reset();
}

void ServiceJobsFixture::Reply(const std::string& key, std::vector<QueuedReply> queue) {
    std::lock_guard lock(mutex_);
    replies_[key] = std::move(queue);
}

std::vector<ServiceJobsFixture::Clock::time_point> ServiceJobsFixture::Arrivals(
    const std::string& key) {
    std::lock_guard lock(mutex_);
    return arrivals_[key];
}

QueuedReply ServiceJobsFixture::Answer(const std::string& key, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    arrivals_[key].push_back(Clock::now());
    QueuedReply reply = fallback_;
    auto& queue = replies_[key];
    // The front reply is removed only while others follow it, so the last one repeats: a queue of
    // 429 then 200 answers 429, 200, 200, and so on.
    if (!queue.empty()) {
        reply = queue.front();
        if (queue.size() > 1) {
            queue.erase(queue.begin());
        }
    }
    res.status = reply.status;
    if (!reply.retryAfter.empty()) {
        res.set_header("Retry-After", reply.retryAfter);
    }
    return reply;
}
