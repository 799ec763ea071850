#pragma once
// Jobs run end to end against a fake outside service on 127.0.0.1 that answers from scripted
// queues: each request takes the next reply of its key's queue (a domain, a query), the last
// reply repeats, and a key with no queue gets the fallback. The service is reached directly,
// not through the fake web's proxy, and the shared rate limiter starts and ends empty.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "JobsFixture.h"

struct QueuedReply {
    int status;
    std::string body;
    std::string retryAfter;
};

class ServiceJobsFixture : public JobsFixture {
  protected:
    using Clock = std::chrono::steady_clock;

    explicit ServiceJobsFixture(QueuedReply fallback) : fallback_(std::move(fallback)) {}

    void SetUp() override;
    void TearDown() override;

    void Reply(const std::string& key, std::vector<QueuedReply> queue);
    // When each request of `key` arrived.
    std::vector<Clock::time_point> Arrivals(const std::string& key);
    // Counts an arrival of `key` and sets the status and Retry-After of its next reply on
    // `res`; the body is the caller's to set, with its content type.
    QueuedReply Answer(const std::string& key, httplib::Response& res);

  private:
    QueuedReply fallback_;
    std::mutex mutex_;
    std::map<std::string, std::vector<QueuedReply>> replies_;
    std::map<std::string, std::vector<Clock::time_point>> arrivals_;
};
