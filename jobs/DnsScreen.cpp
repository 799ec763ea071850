/*
 * Resolves the NS records of many names at once through one c-ares channel and turns each answer
 * into a DnsVerdict. The constructor builds the channel, or records the reason in Error() and
 * leaves none. Screen keeps up to maxInFlight queries sent, polls the channel's sockets and passes
 * their readiness back to c-ares. Its callback OnAnswer writes one verdict and counts down the
 * pending queries, reaching Screen's locals through a Query.
 */
#include "jobs/DnsScreen.h"

#include <ares.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <poll.h>

#include <mutex>

namespace {

struct Query {
    std::vector<DnsVerdict>* verdicts;
    std::size_t index;
    std::size_t* pending;
};

// Only ARES_SUCCESS needs the reply parsed: NS names come back in h_aliases, and a first alias
// means delegated. A parsed reply without names counts as no answer, an unparsable one as failed.
DnsVerdict VerdictOf(int status, const unsigned char* answer, int length) {
    switch (status) {
        case ARES_SUCCESS: {
            hostent* host = nullptr;
            const int parsed = ares_parse_ns_reply(answer, length, &host);
            const bool named = parsed == ARES_SUCCESS && host != nullptr &&
                               host->h_aliases != nullptr && host->h_aliases[0] != nullptr;
            if (host != nullptr) {
                ares_free_hostent(host);
            }
            if (named) {
                return DnsVerdict::kDelegated;
            }
            return parsed == ARES_SUCCESS || parsed == ARES_ENODATA ? DnsVerdict::kNoAnswer
                                                                    : DnsVerdict::kFailed;
        }
        case ARES_ENODATA:
            return DnsVerdict::kNoAnswer;
        case ARES_ENOTFOUND:
            return DnsVerdict::kNoDomain;
        default:  // SERVFAIL, REFUSED, a time-out, a cancelled query...
            return DnsVerdict::kFailed;
    }
}

// Screen allocates each Query and this callback frees it. Its pointers stay valid because Screen
// does not return while any query is pending.
void OnAnswer(void* arg, int status, int, unsigned char* answer, int length) {
    auto* query = static_cast<Query*>(arg);
    (*query->verdicts)[query->index] = VerdictOf(status, answer, length);
    --*query->pending;
    delete query;
}

}  // namespace

struct DnsScreen::Impl {
    ares_channel channel = nullptr;
    std::string error;
    int maxInFlight = 256;
};

DnsScreen::DnsScreen(const DnsScreenOptions& options) : impl_(std::make_unique<Impl>()) {
    // ares_library_init runs once per process, however many screens are built.
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
    // Zero or negative options fall back to maxInFlight 1, a timeout of 2000 ms and 1 try.
    impl_->maxInFlight = options.maxInFlight > 0 ? options.maxInFlight : 1;
    ares_options opts{};
    opts.timeout = options.timeoutMs > 0 ? options.timeoutMs : 2000;
    opts.tries = options.tries > 0 ? options.tries : 1;
    const int rc = ares_init_options(&impl_->channel, &opts, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES);
    if (rc != ARES_SUCCESS) {
        impl_->channel = nullptr;
        impl_->error = std::string("the resolver could not be set up: ") + ares_strerror(rc);
        return;
    }
    std::string servers;
    // Blanks are stripped, so "a, b" reads as "a,b". An empty list keeps the system's resolver,
    // and a bad one destroys the channel so that Ready() is false.
    for (const char c : options.servers) {
        if (c != ' ' && c != '\t') {
            servers += c;
        }
    }
    if (!servers.empty()) {
        const int set = ares_set_servers_ports_csv(impl_->channel, servers.c_str());
        if (set != ARES_SUCCESS) {
            impl_->error = "DnsServers=" + options.servers + " is not a list of ip[:port]";
            ares_destroy(impl_->channel);
            impl_->channel = nullptr;
        }
    }
}

DnsScreen::~DnsScreen() {
    if (impl_->channel != nullptr) {
        ares_destroy(impl_->channel);
    }
}

bool DnsScreen::Ready() const {
    return impl_->channel != nullptr;
}

const std::string& DnsScreen::Error() const {
    return impl_->error;
}

std::vector<DnsVerdict> DnsScreen::Screen(const std::vector<std::string>& names,
                                          const std::atomic<int>* stop) {
    // Every slot starts as kFailed, so names never sent or cancelled keep that verdict.
    std::vector<DnsVerdict> verdicts(names.size(), DnsVerdict::kFailed);
    if (impl_->channel == nullptr) {
        return verdicts;
    }
    ares_channel channel = impl_->channel;
    std::size_t next = 0;
    std::size_t pending = 0;
    bool cancelled = false;
    while (next < names.size() || pending > 0) {
        // Stop is acted on once: no further names are sent, and ares_cancel ends the queries in
        // flight so that pending reaches 0.
        if (!cancelled && stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
            cancelled = true;
            next = names.size();
            ares_cancel(channel);  // every callback runs now, with ARES_ECANCELLED
            continue;
        }
        while (next < names.size() && pending < static_cast<std::size_t>(impl_->maxInFlight)) {
            // pending is raised before ares_query because the callback may run before ares_query
            // returns.
            ++pending;
            auto* query = new Query{&verdicts, next, &pending};
            ares_query(channel, names[next].c_str(), ns_c_in, ns_t_ns, &OnAnswer, query);
            ++next;
        }
        if (pending == 0) {
            break;
        }
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int mask = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
        pollfd fds[ARES_GETSOCK_MAXNUM];
        nfds_t count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            const bool readable = ARES_GETSOCK_READABLE(mask, i);
            const bool writable = ARES_GETSOCK_WRITABLE(mask, i);
            if (!readable && !writable) {
                continue;
            }
            fds[count].fd = sockets[i];
            fds[count].events =
                static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
            fds[count].revents = 0;
            ++count;
        }
        // ares_timeout gives the shorter of 50 ms and c-ares's next deadline: 50000 µs becomes
        // timeoutMs 50.
        timeval limit{0, 50000};  // at most 50 ms, so that Stop is seen
        timeval wait{};
        ares_timeout(channel, &limit, &wait);
        const int timeoutMs = static_cast<int>(wait.tv_sec * 1000 + wait.tv_usec / 1000);
        const int ready = poll(fds, count, timeoutMs);
        if (ready <= 0) {
            // On a poll time-out or error, processing with no socket lets c-ares expire the
            // queries whose time ran out.
            ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // Errors and hang-ups are passed as readable, so c-ares reads the socket and meets the
            // failure.
            const ares_socket_t readFd =
                (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0 ? fds[i].fd : ARES_SOCKET_BAD;
            const ares_socket_t writeFd =
                (fds[i].revents & POLLOUT) != 0 ? fds[i].fd : ARES_SOCKET_BAD;
            if (readFd != ARES_SOCKET_BAD || writeFd != ARES_SOCKET_BAD) {
                ares_process_fd(channel, readFd, writeFd);
            }
        }
    }
    return verdicts;
}
