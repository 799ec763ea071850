/*
 * Runs a DNS responder on a loopback UDP port in a background thread. Each well-formed query's
 * name goes to the rule, whose reply decides whether to stay silent or answer with a response
 * code; a delegation also gets two answers naming ns1 and ns2 under fake-dns.test. The constructor
 * binds the socket and then starts the thread, and the destructor stops the loop and joins it
 * before closing the socket. queries_ counts every parsed query, silent ones included.
 */
#include "FakeDnsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The query name in dotted form, and where the question ends; false for a malformed query.
bool ReadQuestion(const unsigned char* data, std::size_t size, std::string& name,
                  std::size_t& end) {
    // Labels start after the 12-byte header. For the bytes 1 a 2 b c 0 at offset 12, the name is
    // a.bc, the loop stops at the zero at 17, and end is 22. A length over 63, such as a
    // compression pointer, or a label that runs past the datagram is refused.
    std::size_t pos = 12;
    name.clear();
    while (pos < size && data[pos] != 0) {
        const std::size_t length = data[pos];
        if (length > 63 || pos + 1 + length > size) {
            return false;
        }
        if (!name.empty()) {
            name += '.';
        }
        name.append(reinterpret_cast<const char*>(data + pos + 1), length);
        pos += 1 + length;
    }
    end = pos + 1 + 4;  // the zero label, QTYPE and QCLASS
    // A question cut short, or a name that never meets its zero byte, ends past the datagram and
    // is refused.
    return end <= size;
}

// Writes a dotted name as length-prefixed labels closed by a zero byte: "a.bc" becomes 1 a 2 b c
// 0, and an empty name becomes the zero byte alone.
void PutName(std::vector<unsigned char>& out, std::string_view name) {
    while (!name.empty()) {
        const auto dot = name.find('.');
        const std::string_view label = name.substr(0, dot);
        out.push_back(static_cast<unsigned char>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
        name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    }
    out.push_back(0);
}

}  // namespace

FakeDnsServer::FakeDnsServer(Rule rule) : rule_(std::move(rule)) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the system choose a free port, which is read back below through getsockname.
    address.sin_port = 0;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Asks for a 4 MiB receive buffer for bursts of queries.
    int buffer = 4 << 20;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the socket and port are set.
    thread_ = std::thread([this] { Serve(); });
}

FakeDnsServer::~FakeDnsServer() {
    stop_ = true;
    thread_.join();
    ::close(socket_);
}

std::string FakeDnsServer::Address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeDnsServer::Serve() {
    unsigned char data[1500];
    std::vector<unsigned char> out;
    while (!stop_) {
        pollfd fd{socket_, POLLIN, 0};
        // The 20 ms poll bounds how long it takes for the destructor's stop_ to be seen.
        if (::poll(&fd, 1, 20) <= 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(socket_, data, sizeof data, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        std::string name;
        std::size_t questionEnd = 0;
        if (got < 12 || !ReadQuestion(data, static_cast<std::size_t>(got), name, questionEnd)) {
            continue;
        }
        ++queries_;
        const Reply reply = rule_(name);
        // A silent reply sends nothing back.
        if (reply == Reply::kSilent) {
            continue;
        }
        // The reply reuses the query's header and question, so its ID matches the query's. Any
        // bytes after the question are dropped.
        out.assign(data, data + questionEnd);
        out[2] = static_cast<unsigned char>(0x80 | (data[2] & 0x01));  // QR, the RD bit kept
        const int rcode = reply == Reply::kNxDomain ? 3 : reply == Reply::kServFail ? 2 : 0;
        out[3] = static_cast<unsigned char>(0x80 | rcode);  // RA
        out[4] = 0;
        out[5] = 1;  // one question
        const int answers = reply == Reply::kDelegated ? 2 : 0;
        out[6] = 0;
        out[7] = static_cast<unsigned char>(answers);
        for (int i = 8; i < 12; ++i) {
            out[i] = 0;
        }
        for (int i = 0; i < answers; ++i) {
            std::vector<unsigned char> target;
            PutName(target, "ns" + std::to_string(i + 1) + ".fake-dns.test");
            // Each answer is this fixed part followed by the encoded target name; the fixed part's
            // last two bytes give that name's length.
            const unsigned char head[] = {0xC0,
                                          0x0C,
                                          0,
                                          2,
                                          0,
                                          1,
                                          0,
                                          0,
                                          0x0E,
                                          0x10,
                                          static_cast<unsigned char>(target.size() >> 8),
                                          static_cast<unsigned char>(target.size() & 0xFF)};
            out.insert(out.end(), std::begin(head), std::end(head));
            out.insert(out.end(), target.begin(), target.end());
        }
        ::sendto(socket_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from),
                 fromLength);
    }
}
