#include "support/FakeServer.h"

#include <gtest/gtest.h>

FakeServer::FakeServer(std::size_t threads) {
    // The library calls this factory for its task queue, so the worker pool's size comes from the
    // constructor argument.
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Idle keep-alive connections are dropped after a second, so that a client that keeps one
    // open delays the stop by at most that long; many requests may share one connection.
    server_.set_keep_alive_timeout(1);
    server_.set_keep_alive_max_count(1000);
    server_.set_tcp_nodelay(true);  // no answer waits for a delayed acknowledgement
    // Returning Unhandled lets routing go on to the registered handler. Distinct remote ports
    // stand for distinct connections, so repeat requests on one keep-alive connection add to
    // requests_ but not to client_ports_.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex_);
        ++requests_;
        client_ports_.insert(req.remote_port);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

FakeServer::~FakeServer() {
    {
        // Setting stopping_ under the mutex and notifying before stop() releases every handler
        // waiting in Pause, which then returns false at once.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_cv_.notify_all();
    if (thread_.joinable()) {
        // stop() before the listening loop runs would be lost and join() would hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server_.stop();
        thread_.join();
    }
}

FakeServer& FakeServer::Get(const std::string& pattern, httplib::Server::Handler handler) {
    server_.Get(pattern, std::move(handler));
    return *this;
}

FakeServer& FakeServer::Paced(const std::string& pattern, const std::string& contentType,
                              std::size_t pieces, std::size_t pieceBytes, char fill,
                              std::chrono::milliseconds every) {
    // The provider is called again with the count of bytes sent so far. With 3 pieces of 4 bytes,
    // offsets 0, 4 and 8 each wait and then write a piece, and offset 12 ends the body. A stop
    // during a wait also ends the body, with fewer pieces.
    return Get(pattern, [=, this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(contentType,
                                         [=, this](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset >= pieces * pieceBytes || !Pause(every)) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string piece(pieceBytes, fill);
                                             sink.write(piece.data(), piece.size());
                                             return true;
                                         });
    });
}

FakeServer& FakeServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
    server_.Post(pattern, std::move(handler));
    return *this;
}

void FakeServer::Start() {
    // The port the system chose, or a value not above zero on failure; a failure leaves the thread
    // unstarted.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        ADD_FAILURE() << "the fake server cannot bind a port on 127.0.0.1";
        return;
    }
    // The wider queue has to be set between the bind and listen_after_bind, before clients
    // connect.
    server_.WidenListenQueue();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_.is_running()) {
        ADD_FAILURE() << "the fake server did not start listening";
    }
}

std::string FakeServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int FakeServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(client_ports_.size());
}

bool FakeServer::Pause(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // With its predicate, wait_for returns true as soon as stopping_ is set, so Pause gives false
    // then, and true once `limit` passes with no stop.
    return !stopping_cv_.wait_for(lock, limit, [this] { return stopping_; });
}
