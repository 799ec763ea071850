#pragma once
// A DNS server on 127.0.0.1 (UDP, a port of the system's choice) that answers NS queries by a
// rule over the name: delegated (two NS records), NXDOMAIN, SERVFAIL, an empty answer, or no
// answer at all. It counts the queries it received.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class FakeDnsServer {
  public:
    enum class Reply { kDelegated, kNxDomain, kServFail, kEmpty, kSilent };
    using Rule = std::function<Reply(const std::string& name)>;

    explicit FakeDnsServer(Rule rule);
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    // "127.0.0.1:port", as DnsServers= takes it.
    std::string Address() const;
    int queries() const { return queries_.load(); }

  private:
    void Serve();

    Rule rule_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};
