/*
 * Serves one connection at a time from a background thread. Each wait for a connection or for data
 * is split into 20 ms polls that also check the stop flag, so a stop is noticed within one poll.
 * For each client it reads until a blank line, the peer closes or 5 s pass, sends the fixed reply,
 * then closes normally or with a reset. If the listening socket cannot be set up, the constructor
 * fails the test and no thread starts.
 */
#include "support/RawReplyServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 20;

// Waits until `fd` is readable, the stop flag is set (false) or `rounds` polls have passed.
bool WaitReadable(int fd, const std::atomic<bool>& stop, int rounds) {
    // `rounds` counts polls: 5000 / 20 = 250 polls is the 5 s limit for a request head, and 1 is a
    // single 20 ms wait. A poll error returns false, as a time-out does.
    for (int i = 0; i < rounds && !stop; ++i) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, kPollMs);
        if (n > 0) {
            return true;
        }
        if (n < 0) {
            return false;
        }
    }
    return false;
}

}  // namespace

RawReplyServer::RawReplyServer(std::string reply, Ending ending)
    : reply_(std::move(reply)), ending_(ending) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads which one was bound.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "the raw test server cannot listen on 127.0.0.1";
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

RawReplyServer::~RawReplyServer() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::string RawReplyServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawReplyServer::Serve() {
    while (!stop_) {
        // Only one poll per loop, so stop_ is checked every 20 ms while no client connects.
        if (!WaitReadable(listener_, stop_, 1)) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // Read the request head (at most 5 s), then answer.
        std::string request;
        char buffer[4096];
        // Reading ends at the blank line, on a close or error from the peer, or after 5 s without
        // data. The reply is sent in every case, even after an incomplete request.
        while (request.find("\r\n\r\n") == std::string::npos &&
               WaitReadable(client, stop_, 5000 / kPollMs)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        while (sent < reply_.size()) {
            const ssize_t n =
                ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        if (ending_ == Ending::kReset) {
            // Give the client time to take what was sent: a reset may overtake unread data.
            if (sent > 0) {
                WaitReadable(client, stop_, 200 / kPollMs);
            }
            // Closing with a zero linger time sends RST instead of FIN.
            linger hard{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::close(client);
    }
}
