#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace bench {

// An HTTP server on 127.0.0.1 for the benchmarks. Routes and keep-alive settings go through
// the server's own interface before Start(); Start() binds a free port, widens the listen
// queue and serves from a thread of its own, which the destructor stops and joins. Answers go
// out without waiting for the client's delayed acknowledgement (TCP_NODELAY): headers and body
// leave in separate writes.
class BenchServer : public httplib::Server {
  public:
    // workers: the threads answering requests; a kept-alive connection holds one for as long as
    // it stays open. backlog: the listen queue; the library's own is 5, and a crowd of clients
    // connecting at once would overflow it, each dropped connect costing a one-second retry.
    BenchServer(int workers, int backlog);
    ~BenchServer() override;
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // False when no port could be bound or the server did not come up within five seconds.
    bool Start();
    // The bound port; -1 before a successful Start().
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Origin() const;

  private:
    int backlog_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace bench
