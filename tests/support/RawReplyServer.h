#pragma once
// A bare TCP server on 127.0.0.1 for answers no HTTP server library gives: it accepts
// connections one after another, reads each request up to its blank line, writes the given
// bytes as they are (nothing, half a page, an answer without a status line) and then closes
// the connection, normally or with a reset.

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

class RawReplyServer {
  public:
    enum class Ending { kClose, kReset };

    RawReplyServer(std::string reply, Ending ending);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(std::string_view path = "/") const;

  private:
    void Serve();

    std::string reply_;
    Ending ending_;
    int listener_ = -1;
    int port_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
