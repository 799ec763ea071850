#pragma once
// An HTTP server on 127.0.0.1 for tests, on a port of the system's choice, run by the test
// process itself. Register handlers, Start(), point the code under test at Url(); the server
// stops (and waits for its threads) when the object goes away.
//
//     FakeServer server;
//     server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
//         res.set_content("<html>...</html>", "text/html");
//     });
//     server.Start();
//     session.ReadPage(server.Url("/page"));

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

class FakeServer {
  public:
    // `threads`: the worker pool; each open keep-alive connection holds one worker.
    explicit FakeServer(std::size_t threads = 8);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Handlers are registered before Start(). The pattern is a regular expression matched
    // against the whole path.
    FakeServer& Get(const std::string& pattern, httplib::Server::Handler handler);
    FakeServer& Post(const std::string& pattern, httplib::Server::Handler handler);
    // A slow body for `pattern`: `pieces` pieces of `pieceBytes` bytes of `fill`, sent chunked,
    // one after each wait of `every` (cut short when the server stops).
    FakeServer& Paced(const std::string& pattern, const std::string& contentType,
                      std::size_t pieces, std::size_t pieceBytes, char fill,
                      std::chrono::milliseconds every);
    // Anything else (error handler, time-outs...). The pre-routing handler is this class's own.
    httplib::Server& server() { return server_; }

    // Binds a free port on 127.0.0.1 and returns once the server accepts connections; fails
    // the current test (and leaves the server stopped) when it cannot.
    void Start();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(std::string_view path = "/") const;

    // Requests that reached routing, counted before their handler runs.
    int requestCount() const;
    // Distinct client connections those requests came on.
    int connectionCount() const;

    // For handlers that must be slow: waits up to `limit` and returns true, or returns false
    // as soon as the server is being stopped (a handler that still sleeps would hold up the
    // stop).
    bool Pause(std::chrono::milliseconds limit);

  private:
    // The library listens with a queue of 5; twenty jobs connecting at once would overflow it
    // and each refused connect would cost a retry.
    class Server : public httplib::Server {
      public:
        void WidenListenQueue() { ::listen(svr_sock_, 128); }
    };
    Server server_;
    std::thread thread_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable stopping_cv_;
    bool stopping_ = false;
    int requests_ = 0;
    std::set<int> client_ports_;
};
