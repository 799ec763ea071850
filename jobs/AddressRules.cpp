/*
 * Decides whether an address literal or a socket address lies in a range the program refuses, and
 * reads or joins URLs through libcurl's URL API. Text is first stripped of brackets and any zone
 * index, then parsed by inet_pton as IPv4 and, failing that, as IPv6. IPv6 addresses that embed an
 * IPv4 address (IPv4-mapped, and the 64:ff9b::/96 prefix) are judged by that IPv4 part. Socket
 * addresses are copied into their family's struct and judged the same way. Each URL helper frees
 * its CURLU handle and returned text on every path after the handle exists.
 */
#include "jobs/AddressRules.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

namespace {

bool InternalV4(std::uint32_t a) {  // host byte order
    const auto in = [a](std::uint32_t net, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (a & mask) == net;
    };
    return in(0x00000000, 8)      // "this" network, 0.0.0.0
           || in(0x0A000000, 8)   // 10/8
           || in(0x64400000, 10)  // 100.64/10, carrier-grade NAT
           || in(0x7F000000, 8)   // loopback
           || in(0xA9FE0000, 16)  // link-local
           || in(0xAC100000, 12)  // 172.16/12
           || in(0xC0A80000, 16)  // 192.168/16
           || in(0xC6120000, 15)  // 198.18/15, benchmarking
           || in(0xE0000000, 3);  // multicast, reserved and broadcast
}

bool InternalV6(const unsigned char* b) {
    static const unsigned char zero[16] = {};
    // The first 15 bytes are zero, so only the last byte tells :: (0) from ::1 (1).
    if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) {
        return true;  // :: and ::1
    }
    const bool mapped = std::memcmp(b, zero, 10) == 0 && b[10] == 0xFF && b[11] == 0xFF;
    const bool nat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B &&
                       std::memcmp(b + 4, zero, 8) == 0;
    if (mapped || nat64) {
        return InternalV4(static_cast<std::uint32_t>(b[12]) << 24 |
                          static_cast<std::uint32_t>(b[13]) << 16 |
                          static_cast<std::uint32_t>(b[14]) << 8 | b[15]);
    }
    // Masking with 0xFE makes fc and fd both match the /7.
    return (b[0] & 0xFE) == 0xFC                       // unique local fc00::/7
           || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)  // link-local fe80::/10
           || (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0)  // site-local fec0::/10
           || b[0] == 0xFF;                            // multicast
}

std::string Unbracketed(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    // A zone index ("fe80::1%eth0") belongs to a link-local address whatever it names.
    const std::size_t zone = text.find('%');
    // With no '%', find gives npos and substr keeps the whole text.
    return std::string(text.substr(0, zone));
}

}  // namespace

bool IsAddressLiteral(std::string_view text) {
    const std::string bare = Unbracketed(text);
    unsigned char buffer[16];
    return inet_pton(AF_INET, bare.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, bare.c_str(), buffer) == 1;
}

bool IsInternalAddress(std::string_view text) {
    const std::string bare = Unbracketed(text);
    in_addr v4{};
    if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
        return InternalV4(ntohl(v4.s_addr));
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
        return InternalV6(v6.s6_addr);
    }
    return false;
}

bool IsInternalSocketAddress(const sockaddr* address) {
    if (address == nullptr) {
        // A missing address is refused rather than connected to.
        return true;
    }
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        // Copying into a local struct avoids reading through a differently typed pointer. It needs
        // `address` to point at a full sockaddr_in or sockaddr_in6.
        std::memcpy(&v4, address, sizeof v4);
        return InternalV4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        return InternalV6(v6.sin6_addr.s6_addr);
    }
    return true;
}

std::string ResolveUrl(const std::string& base, const std::string& reference) {
    CURLU* handle = curl_url();
    if (handle == nullptr) {
        return {};
    }
    std::string joined;
    // This lets URLs whose scheme libcurl does not support still be parsed and joined.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    char* text = nullptr;
    // Setting a second URL on the same handle resolves a relative reference against the base
    // already held; an absolute reference replaces it.
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), flags) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, reference.c_str(), flags) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr) {
        joined = text;
    }
    // `text` stays null when any step failed, and curl_free accepts null.
    curl_free(text);
    curl_url_cleanup(handle);
    return joined;
}

std::string UrlHost(const std::string& url) {
    CURLU* handle = curl_url();
    if (handle == nullptr) {
        return {};
    }
    std::string host;
    char* part = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
        // libcurl returns an IPv6 host in brackets; Unbracketed removes them, and any zone index,
        // to match IsInternalAddress's input.
        host = Unbracketed(part);
    }
    curl_free(part);
    curl_url_cleanup(handle);
    return host;
}
