/*
 * Runs a loopback HTTP responder that injects faults. Start binds a free port and starts an accept
 * thread, which hands each connection to a detached thread running Serve. Serve parses the request
 * line, answers redirect-loop hops itself, and otherwise gets a Plan from Choose, records it with
 * Tally and writes the answer the fault calls for. The open descriptors and handler count sit
 * under connMutex_, the generator under rngMutex_ and the tallies under tallyMutex_. Shutdown sets
 * stop_, which every polling loop checks, then shuts down open sockets and waits for the handlers
 * to finish.
 */
#include "HostileWeb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// Every blocking loop polls in slices this long, so each one notices stop_ within about 50 ms.
constexpr int kPollMs = 50;
// Total time a client gets to deliver the whole request head.
constexpr int kHeadWaitMs = 5000;
// A request head larger than 64 KiB is dropped.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that takes nothing for this long is given up.
constexpr int kSendStallMs = 20000;
constexpr int kHugeLines = 12500;

// Percent of requests per fault, in the order of WebFault.
constexpr std::array<int, kWebFaultKinds> kFaultWeights = {52, 6, 5, 8, 6, 5, 2, 6, 10};

// Both bounds are inclusive.
int Pick(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Only the statuses this server sends get a proper reason phrase.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// A negative length leaves out Content-Length, so the body ends only when the connection closes;
// every answer asks for the connection to close.
std::string Head(int status, std::string_view type, long long length, std::string_view location) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    head += "Content-Type: ";
    head += type;
    head += "\r\n";
    if (length >= 0) {
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    if (!location.empty()) {
        head += "Location: ";
        head += location;
        head += "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head;
}

// Milliseconds from `since` up to now on the monotonic clock.
long long Elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

}  // namespace

// Returns "?" for a value outside the enumerators.
const char* WebFaultName(WebFault fault) {
    switch (fault) {
        case WebFault::kNone:
            return "none";
        case WebFault::kSlow:
            return "slow";
        case WebFault::kStall:
            return "stall";
        case WebFault::kReset:
            return "reset";
        case WebFault::kServerError:
            return "http500";
        case WebFault::kRedirectLoop:
            return "redirect-loop";
        case WebFault::kHuge:
            return "huge";
        case WebFault::kBinary:
            return "binary";
        case WebFault::kMalformed:
            return "malformed";
    }
    return "?";
}

// The huge page is built once here and shared by every request that draws kHuge.
HostileWeb::HostileWeb(std::uint32_t seed, SoakPages& pages) : pages_(pages), rng_(seed) {
    // One huge page for every request that draws it: several MB, far more than 10000 lines.
    hugePage_ = "<html><head><title>huge</title></head>\n<body>\n";
    const std::string filler(300, 'x');
    for (int line = 0; line < kHugeLines; ++line) {
        hugePage_ += "<p>" + filler;
        if (line % 40 == 0) {
            hugePage_ += " <a href=\"http://www.huge" + std::to_string(line) + ".com/\">h</a>";
        }
        hugePage_ += "</p>\n";
    }
    hugePage_ += "</body></html>\n";
}

HostileWeb::~HostileWeb() {
    Shutdown();
}

bool HostileWeb::Start() {
    // SOCK_CLOEXEC keeps the descriptor from leaking into child processes.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return false;
    }
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from zero-initialisation, so the kernel picks a free one, which getsockname
    // reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 256) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // The thread starts only after listener_ and port_ are set.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void HostileWeb::Shutdown() {
    // Set first, so the accept loop and every handler loop exit within one poll slice.
    stop_ = true;
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    // The listener is closed only after the accept thread has been joined, so that thread never
    // polls a closed descriptor.
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
    std::unique_lock lock(connMutex_);
    // shutdown rather than close: handlers still own these descriptors and close them in
    // CloseConnection, while shutdown wakes their polls with end-of-file or hang-up.
    for (const int fd : open_) {
        ::shutdown(fd, SHUT_RDWR);
    }
    // Handlers are detached, so this waits on the count, which each handler lowers under the lock;
    // after 30 seconds it returns even if some are still running.
    connDone_.wait_for(lock, std::chrono::seconds(30), [this] { return handlers_ == 0; });
}

// Meaningful only after Start has succeeded.
std::string HostileWeb::ProxyUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void HostileWeb::AcceptLoop() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // A timeout or an error just loops again, so stop_ is rechecked.
        if (::poll(&p, 1, kPollMs) <= 0) {
            continue;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        {
            // Registered before the handler starts, so a Shutdown that runs meanwhile still finds
            // the descriptor.
            std::lock_guard lock(connMutex_);
            open_.insert(fd);
            ++handlers_;
        }
        // The thread decrements handlers_ and notifies under connMutex_ once Serve returns;
        // Shutdown's wait depends on that.
        std::thread([this, fd] {
            Serve(fd);
            std::lock_guard lock(connMutex_);
            --handlers_;
            connDone_.notify_all();
        }).detach();
    }
}

// Appends to `head` until the blank line that ends the headers; any bytes after it may land in
// `head` too. Returns false on shutdown, an oversized head, more than 5 seconds, a poll error or a
// peer close.
bool HostileWeb::ReadHead(int fd, std::string& head) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // The size is checked before each read, so `head` can exceed kMaxHead by up to one buffer
        // before it is rejected.
        if (stop_ || head.size() > kMaxHead || Elapsed(start) > kHeadWaitMs) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        // EINTR counts as a timeout and the loop goes on.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the client closed before finishing its head.
        if (n <= 0) {
            return false;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The time limit counts from the last byte the kernel accepted, so a slow client that keeps
// reading never times out.
bool HostileWeb::SendAll(int fd, std::string_view data) {
    auto lastProgress = std::chrono::steady_clock::now();
    while (!data.empty()) {
        if (stop_ || Elapsed(lastProgress) > kSendStallMs) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        // An error or hang-up on the socket means the client is gone.
        if ((p.revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
        // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE, and MSG_DONTWAIT keeps send
        // from blocking past what poll reported.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return false;  // the client went away
        }
        // A partial send moves the view forward and restarts the stall clock.
        data.remove_prefix(static_cast<std::size_t>(n));
        lastProgress = std::chrono::steady_clock::now();
    }
    return true;
}

// Reads and discards anything the client sends while waiting; only a full wait returns true.
bool HostileWeb::Linger(int fd, int ms) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[512];
    while (Elapsed(start) < ms) {
        if (stop_) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // n == 0 is an orderly close by the client.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return false;  // the client gave up
            }
        }
    }
    return true;
}

void HostileWeb::CloseConnection(int fd, bool reset) {
    if (reset) {
        // A zero linger time makes close() send RST instead of FIN.
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    // Erasing and closing under the lock keeps Shutdown from calling shutdown on a descriptor
    // number that was closed and may already be reused.
    std::lock_guard lock(connMutex_);
    open_.erase(fd);
    ::close(fd);
}

// Bodies are 256 to 32768 bytes of random values, with a text fragment before about one byte in
// 201.
std::string HostileWeb::BinaryBody(std::mt19937& rng) const {
    std::string body;
    const int size = Pick(rng, 256, 32 * 1024);
    body.reserve(static_cast<std::size_t>(size) + 64);
    // The last pass can overshoot `size` by up to 12 bytes (a 12-character fragment plus one
    // byte), which the extra 64 reserved bytes cover.
    while (static_cast<int>(body.size()) < size) {
        if (Pick(rng, 0, 200) == 0) {
            // Fragments the link scan reacts to, amid bytes of every value (NUL included).
            body += Pick(rng, 0, 1) == 0 ? "<body " : " http://www.";
        }
        body += static_cast<char>(Pick(rng, 0, 255));
    }
    return body;
}

// Called only from Choose, so rng_ and pages_.Candidate are used while rngMutex_ is held.
std::string HostileWeb::MalformedBody(std::mt19937& rng) {
    static constexpr std::array<std::string_view, 22> kPieces = {"<a href=\"http://www.",
                                                                 "<a href='http://",
                                                                 "<<<<",
                                                                 "<body",
                                                                 "<BODY",
                                                                 "</script",
                                                                 "<script>document.location=\"",
                                                                 "\"",
                                                                 "'",
                                                                 "<!--",
                                                                 "-->",
                                                                 "<div class=\"open",
                                                                 "<p",
                                                                 ">>>",
                                                                 "&#;",
                                                                 "%",
                                                                 "http://",
                                                                 "www.",
                                                                 "Results: ",
                                                                 "value=\"",
                                                                 "\n",
                                                                 "<a href=\"http://www.x"};
    // One body in four lacks the opening "<html><body>".
    std::string body = Pick(rng, 0, 3) == 0 ? "" : "<html><body>";
    const int pieces = Pick(rng, 10, 400);
    for (int i = 0; i < pieces; ++i) {
        // Values 0–5 (6 in 10) add a fixed piece, 6–8 (3 in 10) add a candidate from pages_, and 9
        // adds a run of 1 to 40 '<'.
        const int what = Pick(rng, 0, 9);
        if (what < 6) {
            body += kPieces[static_cast<std::size_t>(Pick(rng, 0, kPieces.size() - 1))];
        } else if (what < 9) {
            body += pages_.Candidate(rng);
        } else {
            body += std::string(static_cast<std::size_t>(Pick(rng, 1, 40)), '<');
        }
    }
    return body;  // never closed: no end tags, quotes left open
}

// rngMutex_ is held for the whole draw, so the seed fixes the sequence of plans; which request
// receives which plan still depends on thread timing.
HostileWeb::Plan HostileWeb::Choose(std::string_view host, std::string_view pathAndQuery,
                                    WebRoute route) {
    Plan plan;
    std::lock_guard lock(rngMutex_);
    // The weights map to WebFault values by index; discrete_distribution normalises them.
    std::discrete_distribution<int> kinds(kFaultWeights.begin(), kFaultWeights.end());
    plan.fault = static_cast<WebFault>(kinds(rng_));
    // Drawn for every fault: Stall and Reset use it to send nothing at all, while None,
    // ServerError, Binary and Malformed use it to leave out Content-Length.
    plan.early = Pick(rng_, 0, 1) == 0;
    switch (plan.fault) {
        case WebFault::kNone:
        case WebFault::kSlow:
        case WebFault::kStall:
        case WebFault::kReset:
            plan.page = pages_.Make(route, host, pathAndQuery, rng_);
            break;
        case WebFault::kServerError:
            // A server error always carries a site page, whatever the route, with its status
            // replaced by 500.
            plan.page = pages_.Make(WebRoute::kSite, host, pathAndQuery, rng_);
            plan.page.status = 500;
            break;
        case WebFault::kRedirectLoop:
            // "-a" starts a two-page loop and "-self" points at itself; Serve answers each later
            // hop through the loop mark without drawing again.
            plan.page.status = 301;
            plan.location = "http://" + std::string(host) + "/" +
                            std::string(SoakPages::kLoopMark) +
                            (Pick(rng_, 0, 1) == 0 ? "-a" : "-self");
            break;
        // The body stays empty; Serve sends hugePage_ instead.
        case WebFault::kHuge:
            break;
        case WebFault::kBinary:
            plan.page.body = BinaryBody(rng_);
            plan.page.contentType = "application/octet-stream";
            break;
        case WebFault::kMalformed:
            plan.page.body = MalformedBody(rng_);
            break;
    }
    // The body goes out in about 40 chunks; for a 4000-byte body chunkBytes is 4000/40+1 = 101,
    // giving 40 chunks at 5–35 ms each, 0.2 to 1.4 seconds.
    if (plan.fault == WebFault::kSlow) {
        // The whole page arrives within about a second and a half, a few bytes at a time.
        plan.chunkDelayMs = Pick(rng_, 5, 35);
        // Never below 8 bytes, so a tiny body takes fewer chunks.
        plan.chunkBytes = std::max<int>(8, static_cast<int>(plan.page.body.size() / 40) + 1);
    }
    return plan;
}

// Stall and Reset fail the open when they come before any byte and fail the read otherwise; a
// redirect loop always fails the open; every other fault is tallied with no effect.
void HostileWeb::Tally(int phase, WebRoute route, const Plan& plan) {
    FaultEffect effect = FaultEffect::kNone;
    if (plan.fault == WebFault::kStall || plan.fault == WebFault::kReset) {
        effect = plan.early ? FaultEffect::kOpenFails : FaultEffect::kReadFails;
    } else if (plan.fault == WebFault::kRedirectLoop) {
        effect = FaultEffect::kOpenFails;
    }
    std::lock_guard lock(tallyMutex_);
    // faults_ counts across all phases and routes; the two maps keep the per-phase breakdown.
    ++faults_[static_cast<std::size_t>(plan.fault)];
    ++routeRequests_[{phase, static_cast<int>(route)}];
    ++effects_[{phase, static_cast<int>(route), static_cast<int>(plan.fault),
                static_cast<int>(effect)}];
}

void HostileWeb::Serve(int fd) {
    std::string head;
    // A head that never completes gets no answer and is not counted in requests_.
    if (!ReadHead(fd, head)) {
        CloseConnection(fd, false);
        return;
    }
    // "GET http://host/path?query HTTP/1.1" through the proxy; a direct request names only the
    // path, and its host comes from the Host header.
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t firstBlank = line.find(' ');
    const std::size_t lastBlank = line.rfind(' ');
    std::string target = firstBlank != std::string::npos && lastBlank > firstBlank
                             ? line.substr(firstBlank + 1, lastBlank - firstBlank - 1)
                             : std::string("/");
    std::string host;
    if (target.rfind("http://", 0) == 0) {
        target.erase(0, 7);
        const std::size_t slash = target.find('/');
        host = target.substr(0, slash);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    } else {
        const std::size_t at = head.find("\r\nHost: ");
        if (at != std::string::npos) {
            // Matches "Host: " case-sensitively with exactly one space; without it the host stays
            // empty.
            host = head.substr(at + 8, head.find("\r\n", at + 8) - at - 8);
        }
    }
    // Counts every request with a readable head, loop hops included, before any plan is drawn.
    ++requests_;

    // The hops of a redirect loop: a pair that point at each other, or a page at itself.
    if (const std::size_t mark = target.find(SoakPages::kLoopMark); mark != std::string::npos) {
        std::string next = target;
        if (target.find("-a", mark) != std::string::npos) {
            next = "/" + std::string(SoakPages::kLoopMark) + "-b";
        } else if (target.find("-b", mark) != std::string::npos) {
            next = "/" + std::string(SoakPages::kLoopMark) + "-a";
        }
        SendAll(fd, Head(301, "text/html", 0, "http://" + host + next));
        CloseConnection(fd, false);
        return;
    }

    // The route, the plan and its tally all use the phase in effect when this request arrived.
    const WebRoute route = pages_.RouteOf(host, target);
    const Plan plan = Choose(host, target, route);
    Tally(phase_, route, plan);
    const WebPage& page = plan.page;
    switch (plan.fault) {
        case WebFault::kNone:
        case WebFault::kServerError:
        case WebFault::kBinary:
        case WebFault::kMalformed: {
            // Now and then without a length: the answer ends when the connection does.
            const long long length = plan.early ? -1 : static_cast<long long>(page.body.size());
            SendAll(fd, Head(page.status, page.contentType, length, "") + page.body);
            CloseConnection(fd, false);
            return;
        }
        case WebFault::kSlow: {
            // The full length is announced up front, then the body trickles after it.
            if (!SendAll(fd, Head(page.status, page.contentType,
                                  static_cast<long long>(page.body.size()), ""))) {
                CloseConnection(fd, false);
                return;
            }
            std::string_view rest = page.body;
            while (!rest.empty()) {
                const std::size_t n =
                    std::min(rest.size(), static_cast<std::size_t>(plan.chunkBytes));
                // Stops as soon as a send fails or the client closes during the pause.
                if (!SendAll(fd, rest.substr(0, n)) || !Linger(fd, plan.chunkDelayMs)) {
                    break;
                }
                rest.remove_prefix(n);
            }
            CloseConnection(fd, false);
            return;
        }
        case WebFault::kStall:
            // A late stall announces 1000 bytes more than the body and sends half of it; an early
            // one sends nothing. Either way it waits up to kStallCapMs or until the client leaves,
            // then closes normally.
            if (!plan.early) {
                SendAll(fd, Head(page.status, page.contentType,
                                 static_cast<long long>(page.body.size()) + 1000, "") +
                                page.body.substr(0, page.body.size() / 2));
            }
            Linger(fd, kStallCapMs);
            CloseConnection(fd, false);
            return;
        case WebFault::kReset:
            // A late reset sends a third of the body under an inflated length before the
            // connection is reset.
            if (!plan.early) {
                SendAll(fd, Head(page.status, page.contentType,
                                 static_cast<long long>(page.body.size()) + 1000, "") +
                                page.body.substr(0, page.body.size() / 3));
                // Time for the client to take what came: a reset may overtake unread data.
                Linger(fd, 100);
            }
            CloseConnection(fd, true);
            return;
        case WebFault::kRedirectLoop:
            // First hop of the loop; every later hop is answered by the loop-mark branch above.
            SendAll(fd, Head(301, "text/html", 0, plan.location));
            CloseConnection(fd, false);
            return;
        case WebFault::kHuge:
            // The huge page goes out complete, with its exact length.
            SendAll(fd, Head(200, "text/html", static_cast<long long>(hugePage_.size()), "") +
                            hugePage_);
            CloseConnection(fd, false);
            return;
    }
    // Reached only for a fault value outside the enumerators.
    CloseConnection(fd, false);
}

// Returns a copy taken under the lock.
std::array<std::uint64_t, kWebFaultKinds> HostileWeb::Faults() const {
    std::lock_guard lock(tallyMutex_);
    return faults_;
}

// Zero for a pair that was never tallied.
std::uint64_t HostileWeb::RouteRequests(int phase, WebRoute route) const {
    std::lock_guard lock(tallyMutex_);
    const auto it = routeRequests_.find({phase, static_cast<int>(route)});
    return it == routeRequests_.end() ? 0 : it->second;
}

std::uint64_t HostileWeb::Count(int phase, WebRoute route, WebFault fault,
                                FaultEffect effect) const {
    std::lock_guard lock(tallyMutex_);
    const auto it = effects_.find(
        {phase, static_cast<int>(route), static_cast<int>(fault), static_cast<int>(effect)});
    return it == effects_.end() ? 0 : it->second;
}

// Scans every (phase, route) key and sums the entries that match the fault and effect.
std::uint64_t HostileWeb::Count(WebFault fault, FaultEffect effect) const {
    std::lock_guard lock(tallyMutex_);
    std::uint64_t total = 0;
    for (const auto& [key, count] : effects_) {
        if (std::get<2>(key) == static_cast<int>(fault) &&
            std::get<3>(key) == static_cast<int>(effect)) {
            total += count;
        }
    }
    return total;
}
