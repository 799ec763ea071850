/*
 * Runs an httplib server for benchmarks on a loopback port chosen by the system, answering
 * requests on a pool of the given number of worker threads.
 */
#include "BenchServer.h"

#include <sys/socket.h>

#include <chrono>

namespace bench {

BenchServer::BenchServer(int workers, int backlog) : backlog_(backlog) {
    // The library calls this factory for its request pool, so the pool gets `workers` threads.
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_tcp_nodelay(true);
}

BenchServer::~BenchServer() {
    if (thread_.joinable()) {
        stop();
        thread_.join();
    }
}

bool BenchServer::Start() {
    const int port = bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        return false;
    }
    // Listening again on the bound socket replaces the library's backlog with ours.
    ::listen(svr_sock_, backlog_);
    thread_ = std::thread([this] { listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Start returns only once the serving thread reports running, so requests sent afterwards find
    // it listening.
    while (!is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    port_ = port;
    return true;
}

std::string BenchServer::Origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace bench
